#pragma once
// The conventions every particle element shares: declaring properties, reading them at a time,
// and the XML writing steps (standalone texts, embedded children, identity children).

#include <kcore/KtID.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <QDomDocument>
#include <QDomElement>

#include <boost/variant/get.hpp>

#include <functional>
#include <string>

namespace oxel::pyrel::detail {

using project::PropertyManager;
using project::PropertyValue;

// Declares a property; a refusal throws ProjectException with the manager's result as its code
// and an empty text.
void DeclareProperty(PropertyManager& manager, const char* name, const PropertyValue& value,
                     PropertyManager::Type type);
void DeclareSpatialProperty(PropertyManager& manager, const char* name, const PropertyValue& value,
                            PropertyManager::Type type);

// The value at a whole millisecond, with no expression engine and no composition; another kind
// than T throws boost::bad_get.
PropertyValue ValueAt(const PropertyManager& manager, const char* name, int time);
PropertyValue ValueAt(const PropertyManager& manager, const PropertyManager::PropertyID& id, int time);
template <typename T> T ValueAt(const PropertyManager& manager, const char* name, int time) {
    const PropertyValue value = ValueAt(manager, name, time);
    return boost::get<T>(value);
}
template <typename T>
T ValueAt(const PropertyManager& manager, const PropertyManager::PropertyID& id, int time) {
    const PropertyValue value = ValueAt(manager, id, time);
    return boost::get<T>(value);
}
template <typename T> T StaticValueOf(const PropertyManager& manager, const char* name) {
    return boost::get<T>(manager.StaticValue(name));
}

// --- XML ------------------------------------------------------------------------------------------
// Runs write on a new, empty document (the document itself as the parent) and returns the text,
// indented one space per level.
std::wstring StandaloneText(const std::function<void(QDomDocument&, QDomNode&)>& write);
// Parses a standalone text and appends its root element to parent, so that a child that writes
// itself as text becomes a child element of the holder.
void AppendFragment(QDomDocument& doc, QDomNode& parent, const std::wstring& text);
// Appends <tag Version="version"/> to parent and returns it.
QDomElement AppendVersionedElement(QDomDocument& doc, QDomNode& parent, const QString& tag, unsigned version);
// Appends "ID" and "ParentID" in their text form.
void WriteIdentity(QDomDocument& doc, QDomElement& element, const kcore::KtID& id,
                   const kcore::KtID& parentID);
// Appends the manager's "PropertyManager" element.
void WriteProperties(QDomDocument& doc, QDomElement& element, const PropertyManager& manager);

} // namespace oxel::pyrel::detail
