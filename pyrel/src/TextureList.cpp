#include <pyrel/TextureList.h>

#include "ElementReading.h"
#include "ElementSupport.h"

namespace oxel::pyrel {

using kcore::KtID;

const unsigned TextureList::SERIALIZE_VERSION = 0;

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

TextureList::TextureList(const TextureList& other) : record_(std::make_unique<Record>()) {
    record_->ParentID = other.record_->ParentID;
    for (const PyrelTexturePtr& texture : other.record_->Textures) {
        PyrelTexturePtr copy = PyrelTexture::Copy(texture);
        if (copy)
            copy->SetParentID(record_->ID);
        record_->Textures.Append(copy);
    }
}

TextureList& TextureList::operator=(TextureList other) {
    std::swap(record_, other.record_);
    other.record_.reset();
    return *this;
}

TextureList::~TextureList() = default;

const KtID& TextureList::ID() const {
    return record_->ID;
}
const KtID& TextureList::ParentID() const {
    return record_->ParentID;
}
void TextureList::SetParentID(const KtID& parentID) {
    record_->ParentID = parentID;
}
void TextureList::ClearParentID() {
    record_->ParentID.Clear();
}
PyrelTexturePtrList& TextureList::Textures() {
    return record_->Textures;
}
const PyrelTexturePtrList& TextureList::Textures() const {
    return record_->Textures;
}

void TextureList::Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "TextureList", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, record_->ID, record_->ParentID);
    QDomNode node = e;
    for (const PyrelTexturePtr& texture : record_->Textures)
        texture->Serialize(&d, &node, cache);
}

} // namespace oxel::pyrel
