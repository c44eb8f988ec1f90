#pragma once
// Comparing written XML: Qt writes attributes in hash order, so tests compare a canonical form.

#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace xmltest {

// A form of an element tree that ignores attribute order and indentation.
inline std::string Canonical(const QDomNode& node) {
    if (node.isText())
        return node.nodeValue().toStdString();
    if (!node.isElement())
        return {};
    const QDomElement element = node.toElement();
    std::vector<std::pair<std::string, std::string>> attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        attributes.emplace_back(a.name().toStdString(), a.value().toStdString());
    }
    std::sort(attributes.begin(), attributes.end());
    std::string out = "<" + element.tagName().toStdString();
    for (const auto& [name, value] : attributes)
        out += " " + name + "='" + value + "'";
    out += ">";
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        out += Canonical(child);
    return out + "</" + element.tagName().toStdString() + ">";
}

inline std::string Canonical(const std::string& text) {
    QDomDocument doc;
    oxel::project::xml::ParseDocument(doc, QString::fromUtf8(text.c_str()));
    EXPECT_FALSE(doc.documentElement().isNull()) << text;
    return Canonical(doc.documentElement());
}

} // namespace xmltest
