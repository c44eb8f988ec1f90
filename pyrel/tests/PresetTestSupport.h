#pragma once
// The friend through which the preset suites inspect a preset's inner effect.

#include <pyrel/Particle3DEffect.h>
#include <pyrel/Preset3DEffect.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <memory>
#include <string>

namespace oxel::pyrel {

struct PresetTestAccess {
    static Particle3DEffect& Inner(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->Inner();
    }
    static const project::Effect3DPtr& InnerEffect(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->inner_;
    }
};

} // namespace oxel::pyrel

namespace pyreltest {

// The preset element text with the static value of the user property key turned into a float, as a
// hand edit would leave it.
inline std::wstring WithStaticFloat(const std::wstring& text, const char* key) {
    QDomDocument doc;
    oxel::project::xml::ParseDocument(doc, QString::fromStdWString(text));
    QDomElement value = doc.documentElement()
                            .firstChildElement("PropertyManager")
                            .firstChildElement(key)
                            .firstChildElement("Static");
    while (value.hasChildNodes())
        value.removeChild(value.firstChild());
    QDomElement number = doc.createElement("float");
    number.appendChild(doc.createTextNode("1"));
    value.appendChild(number);
    return doc.toString(1).toStdWString();
}

} // namespace pyreltest
