#pragma once
// The XML element that carries one PropertyValue inside a container element (a keyframe's
// "Value", a property's "Default" and "Static"). The element is named by the value's kind.

#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace oxel::project::xml {

// The tag of each kind, in kind-index order.
PROJECT_API QString PropertyValueTag(int kindIndex);

// Appends the value's element as the parent's last child.
PROJECT_API void AppendPropertyValueElement(QDomDocument& doc, QDomNode& parent, const PropertyValue& value);

// Reads the first child element of container into value. A container without child elements, or
// whose first child element has none of the fourteen tags (compared exactly), leaves value as it
// was. Throws XmlParseException for a missing attribute of a compound kind,
// boost::bad_lexical_cast for a bool text other than "0" or "1", and std::runtime_error for an
// identifier text that is malformed; value is unchanged on every failure.
PROJECT_API void ReadPropertyValueElement(const QDomElement& container, PropertyValue& value);

// Appends a child element of that name holding the value in decimal.
PROJECT_API void AppendUIntElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                   unsigned int value);

} // namespace oxel::project::xml
