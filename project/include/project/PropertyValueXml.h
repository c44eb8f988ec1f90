#pragma once
// The XML element that carries one PropertyValue inside a container element (a keyframe's
// "Value", a property's "Default" and "Static"). The element is named by the value's kind.

#include <project/PropertyValue.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace oxel::project::xml {

// The tag of each kind, in kind-index order.
QString PropertyValueTag(int kindIndex);

// Appends the value's element as the parent's last child.
void AppendPropertyValueElement(QDomDocument& doc, QDomNode& parent, const PropertyValue& value);

// Reads the first child element of container into value. A container without child elements, or
// whose first child element has none of the fourteen tags (compared exactly), leaves value as it
// was. Throws XmlParseException for a missing attribute of a compound kind,
// boost::bad_lexical_cast for a bool text other than "0" or "1", and std::runtime_error for an
// identifier text that is malformed; value is unchanged on every failure.
void ReadPropertyValueElement(const QDomElement& container, PropertyValue& value);

// Appends a child element of that name holding the value in decimal.
void AppendUIntElement(QDomDocument& doc, QDomNode& parent, const QString& name, unsigned int value);

} // namespace oxel::project::xml
