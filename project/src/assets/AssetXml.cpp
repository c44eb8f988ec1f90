/*
 * Writes and reads an asset element's version, identifier, name and parent folder under the
 * caller's tag. AppendAssetElement returns the element so that more children, such as
 * AppendInstances' records, can follow; ReadAssetElement leaves those to others.
 */
#include "AssetXml.h"

#include <project/SerializeAssetInstances.h>

namespace oxel::project::assetxml {

namespace {
const QString kID = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kParentFolderID = QStringLiteral("ParentFolderID");
const QString kInstances = QStringLiteral("Instances");
constexpr unsigned kHighestVersion = 0;
} // namespace

// Text that does not parse gives a null element rather than a throw; the tag check in
// ReadAssetElement then refuses it.
Fragment::Fragment(const std::wstring& text) {
    xml::ParseDocument(doc, xml::ToQString(text));
    element = doc.documentElement();
}

QDomElement AppendAssetElement(void* doc, void* parent, const QString& tag, const kcore::KtID& id,
                               const std::wstring& name, const kcore::KtID& parentFolderID) {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(tag);
    // QDomElement is a shared handle, so children added after this still land in the tree.
    static_cast<QDomNode*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(document, element, kID, id);
    xml::WriteStringElement(document, element, kName, name);
    xml::WriteIDElement(document, element, kParentFolderID, parentFolderID);
    return element;
}

void AppendInstances(QDomDocument& doc, QDomElement& element, const AssetInstanceList& instances) {
    QDomElement records = doc.createElement(kInstances);
    element.appendChild(records);
    SerializeAssetInstances(doc, records, instances);
}

void ReadAssetElement(const QDomElement& element, const QString& tag, kcore::KtID& id, std::wstring& name,
                      kcore::KtID& parentFolderID) {
    xml::CheckTagName(element, tag);
    // With the highest version at 0, an element of version 1 throws here, before any output
    // changes.
    xml::ReadVersion(element, kHighestVersion);
    xml::ReadIDElement(element, kID, id);
    // A name of 5000 units comes back cut to at most 4096.
    xml::ReadNameElement(element, kName, name);
    xml::ReadIDElement(element, kParentFolderID, parentFolderID);
}

} // namespace oxel::project::assetxml
