#pragma once
// The ordered textures of one particle system (or preset effect). Every texture carries the list's
// identity as its holder. A particle system's list sits below it in the revision tree: its edits
// raise the system and the effect above it.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/Revision.h>
#include <pyrel/PyrelApi.h>
#include <pyrel/PyrelTexture.h>

#include <cstddef>
#include <memory>

namespace oxel::project {
class ProjectTextureImageCache;
}

namespace oxel::pyrel {

class TextureList;
using TextureListPtr = std::shared_ptr<TextureList>;
using PyrelTexturePtrList = kcore::KtList<PyrelTexturePtr>;

class PYREL_API TextureList : public project::Revisioned {
public:
    static const unsigned SERIALIZE_VERSION;

    // A fresh identity, no holder, no textures.
    static TextureListPtr Create();
    // A fresh identity and the source's holder, with a copy of each texture in order, each held by
    // the new list. An empty pointer gives an empty pointer.
    static TextureListPtr Copy(const TextureListPtr& source);
    // Reads a "TextureList" element (a const QDomElement*): its identity, then its "Texture" children
    // in document order, each keeping the ParentID its own element stores. Never returns an empty
    // pointer.
    static TextureListPtr CreateFromXmlElement(const void* element, project::ProjectTextureImageCache& cache);

    ~TextureList();

    const kcore::KtID& ID() const;
    const kcore::KtID& ParentID() const;
    void SetParentID(const kcore::KtID& parentID);
    void ClearParentID();
    const PyrelTexturePtrList& Textures() const;
    // The edits of the list, each raising it once; callers set the holder of a texture they put in.
    // Indices out of range throw std::out_of_range and change nothing.
    void AddTexture(const PyrelTexturePtr& texture);
    void InsertTexture(std::size_t index, const PyrelTexturePtr& texture);
    bool RemoveTexture(const PyrelTexturePtr& texture);
    PyrelTexturePtr RemoveTextureAt(std::size_t index);
    void MoveTexture(std::size_t from, std::size_t to);
    PyrelTexturePtr ReplaceTexture(std::size_t index, const PyrelTexturePtr& texture);
    void SetTextures(const PyrelTexturePtrList& textures);

    // Appends the "TextureList" element: ID, ParentID, then every texture in order. doc is a
    // QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const;

private:
    struct Record;
    TextureList();
    TextureList(const TextureList& other);
    TextureList& operator=(TextureList other);

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
