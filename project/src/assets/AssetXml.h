#pragma once
// The XML framing that every asset kind shares: the standalone text form, the element with its
// version, the identity children "ID", "Name" and "ParentFolderID", and the "Instances" records.

#include <project/AbstractAsset.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <string>

namespace oxel::project::assetxml {

// A fragment parsed into a document; element is null when the text is not well-formed XML, which
// the reader's tag check then refuses.
struct Fragment {
    explicit Fragment(const std::wstring& text);
    QDomDocument doc;
    QDomElement element;
};

// Runs write(doc, parent) with a fresh document as the parent, so that the element it appends is
// the document element, and returns the document's text (one space per level, no declaration).
template <typename Write> std::wstring StandaloneText(const Write& write) {
    QDomDocument doc;
    QDomNode* root = &doc;
    write(static_cast<void*>(&doc), static_cast<void*>(root));
    return xml::ToWString(xml::DocumentText(doc));
}

// Appends the element tag with "Version" 0 to parent (a QDomNode*) and writes "ID", "Name" and
// "ParentFolderID" into it.
QDomElement AppendAssetElement(void* doc, void* parent, const QString& tag, const kcore::KtID& id,
                               const std::wstring& name, const kcore::KtID& parentFolderID);
// Appends "Instances" with one record per live instance.
void AppendInstances(QDomDocument& doc, QDomElement& element, const AssetInstanceList& instances);

// Checks the tag and the version (0 is the highest) and reads "ID", "Name" and "ParentFolderID".
void ReadAssetElement(const QDomElement& element, const QString& tag, kcore::KtID& id, std::wstring& name,
                      kcore::KtID& parentFolderID);

} // namespace oxel::project::assetxml
