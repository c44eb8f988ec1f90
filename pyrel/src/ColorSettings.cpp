/*
 * Writes a group of colour and alpha settings as child elements of one versioned "ColorSettings"
 * element and reads them back. Both directions depend on the same child names, so a name changed
 * in one must change in the other. The document, parent and element arrive as void pointers and
 * are cast without a check, so callers must pass the Qt XML types named in the casts.
 */
#include <pyrel/ColorSettings.h>

#include "ElementReading.h"
#include "ElementSupport.h"

#include <project/XmlHelpers.h>

namespace oxel::pyrel {

const unsigned ColorSettings::SERIALIZE_VERSION = 0;

void ColorSettings::Serialize(void* doc, void* parent) const {
    namespace xml = project::xml;
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e = detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "ColorSettings",
                                                   SERIALIZE_VERSION);
    xml::AppendTextElement(d, e, "ColorType", QString::number(ColorType));
    xml::AppendTextElement(d, e, "AlphaType", QString::number(AlphaType));
    xml::AppendTextElement(d, e, "ColorMix", QString::number(ColorMix));
    xml::AppendTextElement(d, e, "AlphaMix", QString::number(AlphaMix));
    xml::AppendTextElement(d, e, "ColorLoops", QString::number(ColorLoops));
    xml::AppendTextElement(d, e, "AlphaLoops", QString::number(AlphaLoops));
    xml::AppendBoolElement(d, e, "ColorUseKey", ColorUseKey);
    xml::AppendBoolElement(d, e, "AlphaUseKey", AlphaUseKey);
}

void ColorSettings::Deserialize(const void* element) {
    namespace xml = project::xml;
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    detail::CheckElement(e, "ColorSettings", SERIALIZE_VERSION);
    const auto text = [&e](const char* name) {
        return xml::RequiredChild(e, QString::fromLatin1(name)).text();
    };
    // Values go into a local object first and are assigned in one step at the end, so an exception
    // from a missing or malformed child leaves this object's old settings whole.
    ColorSettings read;
    read.ColorType = xml::ParseInt(text("ColorType"));
    read.AlphaType = xml::ParseInt(text("AlphaType"));
    read.ColorMix = xml::ParseInt(text("ColorMix"));
    read.AlphaMix = xml::ParseInt(text("AlphaMix"));
    read.ColorLoops = xml::ParseUInt(text("ColorLoops"));
    read.AlphaLoops = xml::ParseUInt(text("AlphaLoops"));
    read.ColorUseKey = xml::ParseBool(text("ColorUseKey"));
    read.AlphaUseKey = xml::ParseBool(text("AlphaUseKey"));
    *this = read;
}

} // namespace oxel::pyrel
