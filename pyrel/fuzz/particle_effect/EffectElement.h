#pragma once
// The wrapping both the seed writer and the fuzzer give an effect's text before the factory reads it.

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <string>

namespace particlefuzz {

// The effect text inside an "Effect" element, as the project writer puts it; empty when the text
// holds no element.
inline std::wstring InEffectElement(const std::wstring& text) {
    QDomDocument item;
    oxel::project::xml::ParseDocument(item, QString::fromStdWString(text));
    if (item.documentElement().isNull())
        return std::wstring();
    QDomDocument doc;
    QDomElement wrapper = doc.createElement("Effect");
    doc.appendChild(wrapper);
    wrapper.appendChild(doc.importNode(item.documentElement(), true));
    return doc.toString(1).toStdWString();
}

} // namespace particlefuzz
