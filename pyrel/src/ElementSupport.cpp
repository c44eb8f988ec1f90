/*
 * Wraps the property manager and the DOM in the steps that particle elements share. Property
 * declarations turn a refusal into an exception, values are read without an expression engine, and
 * the XML helpers append to a parent the caller supplies.
 */
#include "ElementSupport.h"

#include <project/AbstractExpressionEngine.h>
#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/XmlHelpers.h>

namespace oxel::pyrel::detail {

namespace {
// An element that declares its properties while being constructed is abandoned at the first
// refusal, so none exists with only some of them.
void CheckDeclared(std::int32_t result) {
    if (result != PropertyManager::kCreated)
        throw project::ProjectException(result, "");
}
} // namespace

void DeclareProperty(PropertyManager& manager, const char* name, const PropertyValue& value,
                     PropertyManager::Type type) {
    CheckDeclared(manager.CreateProperty(name, value, type));
}

void DeclareSpatialProperty(PropertyManager& manager, const char* name, const PropertyValue& value,
                            PropertyManager::Type type) {
    CheckDeclared(manager.CreateSpatialProperty(name, value, type));
}

PropertyValue ValueAt(const PropertyManager& manager, const char* name, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    return manager.ValueAtTime(name, time, engine, nullptr);
}

PropertyValue ValueAt(const PropertyManager& manager, const PropertyManager::PropertyID& id, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    return manager.ValueAtTime(id, time, engine, nullptr);
}

std::wstring StandaloneText(const std::function<void(QDomDocument&, QDomNode&)>& write) {
    QDomDocument doc;
    // The document is passed twice because it is also the parent node: what write appends to it
    // becomes the root element.
    write(doc, doc);
    return project::xml::DocumentText(doc).toStdWString();
}

void AppendFragment(QDomDocument& doc, QDomNode& parent, const std::wstring& text) {
    QDomDocument fragment;
    project::xml::ParseDocument(fragment, QString::fromStdWString(text));
    // A DOM node belongs to the document that made it, so the root is copied into doc before it is
    // appended. The true asks for a deep copy; without it the children would be lost.
    parent.appendChild(doc.importNode(fragment.documentElement(), true));
}

QDomElement AppendVersionedElement(QDomDocument& doc, QDomNode& parent, const QString& tag,
                                   unsigned version) {
    QDomElement element = doc.createElement(tag);
    // QDomElement is a handle to shared data, so the version written next, and whatever the caller
    // adds to the returned element, lands in the tree.
    parent.appendChild(element);
    project::xml::WriteVersion(element, version);
    return element;
}

void WriteIdentity(QDomDocument& doc, QDomElement& element, const kcore::KtID& id,
                   const kcore::KtID& parentID) {
    project::xml::WriteIDElement(doc, element, "ID", id);
    project::xml::WriteIDElement(doc, element, "ParentID", parentID);
}

void WriteProperties(QDomDocument& doc, QDomElement& element, const PropertyManager& manager) {
    manager.Serialize(&doc, &element);
}

} // namespace oxel::pyrel::detail
