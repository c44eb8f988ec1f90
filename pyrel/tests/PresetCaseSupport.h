#pragma once
// Checks that every preset suite runs on its own preset: the declaration table, the preset element
// and the refusal of a required property that holds another value kind.

#include <project/Exceptions.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace oxel::pyrel::presetcase {

struct Declared {
    const char* key;
    project::PropertyValue value;
    project::PropertyManager::Type type;
    bool spatial = false;
};

// The keys are exactly the table's, declared in its order, with its defaults, types and spatial
// flags.
inline void ExpectDeclarations(const project::PropertyManager& p, const std::vector<Declared>& table) {
    ASSERT_EQ(p.PropertyCount(), table.size());
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        const Declared& d = table[i];
        SCOPED_TRACE(d.key);
        ASSERT_TRUE(p.HasProperty(d.key));
        EXPECT_EQ(p.GetPropertyID(d.key).Index, i);
        EXPECT_TRUE(p.StaticValue(d.key) == d.value);
        EXPECT_EQ(p.DefaultValue(d.key).which(), d.value.which());
        EXPECT_EQ(p.CanAnimate(d.key), d.type == project::PropertyManager::Animatable);
        EXPECT_EQ(p.IsSpatial(d.key), d.spatial);
    }
}

// The tag, the Version attribute and the tags of the root's child elements, in order.
struct ElementShape {
    QString tag;
    QString version;
    QStringList children;
};
inline ElementShape ShapeOf(const std::wstring& text) {
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(QString::fromStdWString(text))));
    const QDomElement e = doc.documentElement();
    ElementShape shape{e.tagName(), e.attribute("Version"), {}};
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        shape.children << c.tagName();
    return shape;
}

// read(text) must fail with ProjectException code 9 naming key.
inline void ExpectRefused(const std::function<void()>& read, const std::string& key) {
    try {
        read();
        ADD_FAILURE() << "read with " << key;
    } catch (const project::ProjectException& e) {
        EXPECT_EQ(e.Code(), 9);
        EXPECT_EQ(e.Detail(), key);
    }
}

} // namespace oxel::pyrel::presetcase
