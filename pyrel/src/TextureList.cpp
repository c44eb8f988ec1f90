/*
 * Keeps an ordered list of particle textures together with its own ID and its parent's, and reads
 * and writes it as XML. All data sits in a private record, which copying rebuilds with a fresh
 * identity and assignment swaps in whole. The editing methods change the record first and then
 * raise the revision.
 */
#include <pyrel/TextureList.h>

#include "ElementReading.h"
#include "ElementSupport.h"

#include <project/ListEdits.h>

namespace oxel::pyrel {

using kcore::KtID;

// Serialize writes this number and CreateFromXmlElement passes it to the element check, so both
// sides stay in step.
const unsigned TextureList::SERIALIZE_VERSION = 0;

// A new record starts with a generated ID, which loading replaces with the stored one.
struct TextureList::Record {
    KtID ID = KtID::Generate();
    KtID ParentID;
    PyrelTexturePtrList Textures;
};

TextureListPtr TextureList::Create() {
    return TextureListPtr(new TextureList());
}

TextureListPtr TextureList::Copy(const TextureListPtr& source) {
    if (!source)
        return nullptr;
    return TextureListPtr(new TextureList(*source));
}

TextureListPtr TextureList::CreateFromXmlElement(const void* element,
                                                 project::ProjectTextureImageCache& cache) {
    // The untyped pointer is cast unchecked, so the caller must pass the address of a QDomElement.
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    detail::CheckElement(e, "TextureList", SERIALIZE_VERSION);
    TextureListPtr list(new TextureList());
    list->record_->ID = detail::ReadID(e, "ID");
    list->record_->ParentID = detail::ReadID(e, "ParentID");
    for (QDomElement texture = e.firstChildElement(QStringLiteral("Texture")); !texture.isNull();
         texture = texture.nextSiblingElement(QStringLiteral("Texture")))
        list->record_->Textures.Append(PyrelTexture::CreateFromXmlElement(&texture, cache));
    return list;
}

TextureList::TextureList() : record_(std::make_unique<Record>()) {}

// The copy keeps the parent ID but not the list's own ID. Its textures are copied too and pointed
// at the new ID; a null result is still appended, so positions match the source.
TextureList::TextureList(const TextureList& other) : Revisioned(other), record_(std::make_unique<Record>()) {
    record_->ParentID = other.record_->ParentID;
    for (const PyrelTexturePtr& texture : other.record_->Textures) {
        PyrelTexturePtr copy = PyrelTexture::Copy(texture);
        if (copy)
            copy->SetParentID(record_->ID);
        record_->Textures.Append(copy);
    }
}

// The argument is taken by value, so assigning from a named list copies it first, self-assignment
// works, and this list ends up with the copy's new ID. The old record is freed at once, which
// invalidates references obtained earlier from ID, ParentID or Textures.
TextureList& TextureList::operator=(TextureList other) {
    std::swap(record_, other.record_);
    other.record_.reset();
    return *this;
}

// Defined here because the record type is complete only in this source, and unique_ptr needs the
// complete type to delete it.
TextureList::~TextureList() = default;

const KtID& TextureList::ID() const {
    return record_->ID;
}
const KtID& TextureList::ParentID() const {
    return record_->ParentID;
}
void TextureList::SetParentID(const KtID& parentID) {
    record_->ParentID = parentID;
    RaiseRevision();
}
void TextureList::ClearParentID() {
    record_->ParentID.Clear();
    RaiseRevision();
}
const PyrelTexturePtrList& TextureList::Textures() const {
    return record_->Textures;
}
void TextureList::AddTexture(const PyrelTexturePtr& texture) {
    // Appends by inserting at the end, which also raises the revision exactly once.
    InsertTexture(record_->Textures.Count(), texture);
}
void TextureList::InsertTexture(std::size_t index, const PyrelTexturePtr& texture) {
    project::edits::InsertAt(record_->Textures, index, texture);
    RaiseRevision();
}
bool TextureList::RemoveTexture(const PyrelTexturePtr& texture) {
    // A texture that is not in the list leaves the revision alone, so nothing is reported as
    // changed.
    if (!project::edits::RemoveItem(record_->Textures, texture))
        return false;
    RaiseRevision();
    return true;
}
PyrelTexturePtr TextureList::RemoveTextureAt(std::size_t index) {
    PyrelTexturePtr removed = project::edits::RemoveAt(record_->Textures, index);
    RaiseRevision();
    return removed;
}
void TextureList::MoveTexture(std::size_t from, std::size_t to) {
    project::edits::MoveItem(record_->Textures, from, to);
    RaiseRevision();
}
PyrelTexturePtr TextureList::ReplaceTexture(std::size_t index, const PyrelTexturePtr& texture) {
    PyrelTexturePtr old = project::edits::Replace(record_->Textures, index, texture);
    RaiseRevision();
    return old;
}
void TextureList::SetTextures(const PyrelTexturePtrList& textures) {
    record_->Textures = textures;
    RaiseRevision();
}

void TextureList::Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "TextureList", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, record_->ID, record_->ParentID);
    // QDomNode is a handle to shared data, so children appended through this copy land in the new
    // element. It also gives the textures a pointer to a plain QDomNode, the type this method
    // expects for its own parent.
    QDomNode node = e;
    for (const PyrelTexturePtr& texture : record_->Textures)
        texture->Serialize(&d, &node, cache);
}

} // namespace oxel::pyrel
