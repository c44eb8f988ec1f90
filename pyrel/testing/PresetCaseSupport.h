#pragma once
// Checks that every preset suite runs on its own preset: the declaration table, the preset element,
// the refusal of a required property that holds another value kind, and the read through the
// factory.

#include <pyrel/PyrelFactory.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>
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

// read() must fail with ProjectException of the code, its text naming key (code 9: the property that
// is missing or holds another kind).
inline void ExpectRefused(const std::function<void()>& read, const std::string& key, int code = 9) {
    try {
        read();
        ADD_FAILURE() << "read with " << key;
    } catch (const project::ProjectException& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(e.Detail(), key);
    }
}

// The effect element text read back through the factory, inside an "Effect" element as a project
// holds it.
inline project::Effect3DPtr ReadThroughFactory(const std::wstring& text,
                                               project::ProjectTextureImageCache& cache) {
    QDomDocument doc;
    QDomElement effect = doc.createElement("Effect");
    doc.appendChild(effect);
    QDomDocument child;
    child.setContent(QString::fromStdWString(text));
    effect.appendChild(doc.importNode(child.documentElement(), true));
    return PyrelFactory().CreateFromXml(&effect, cache);
}

} // namespace oxel::pyrel::presetcase
