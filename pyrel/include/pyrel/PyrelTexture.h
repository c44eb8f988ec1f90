#pragma once
// One particle texture: an image of the project's texture cache laid out as a horizontal strip of
// ElementCount equal frames. The image is shared with every texture and cache entry naming the
// same file. Textures are made only by Create and Copy and held by shared pointers.

#include <kcore/KtID.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {
class ProjectTextureImageCache;
class TextureImage;
} // namespace oxel::project

namespace oxel::pyrel {

namespace lib {
class PyrelRandom;
}

class PyrelTexture;
using PyrelTexturePtr = std::shared_ptr<PyrelTexture>;

class PYREL_API PyrelTexture {
public:
    static const unsigned SERIALIZE_VERSION;

    // A fresh identity, no holder, and the cache's image of the file. With useInstallerPath the
    // path is relative to the cache's textures folder; its "\" separators (files written on another
    // system) become "/".
    static PyrelTexturePtr Create(const std::wstring& filePath, project::ProjectTextureImageCache& cache,
                                  std::uint32_t elementCount, bool useInstallerPath);
    // A fresh identity; the same holder, element count and image (the file is not loaded again).
    // An empty pointer gives an empty pointer.
    static PyrelTexturePtr Copy(const PyrelTexturePtr& source);
    // Reads a "Texture" element (a const QDomElement*) and takes its image from the cache as Create
    // does; the stored ID and ParentID are kept. Never returns an empty pointer.
    static PyrelTexturePtr CreateFromXmlElement(const void* element,
                                                project::ProjectTextureImageCache& cache);

    ~PyrelTexture();

    const kcore::KtID& ID() const;
    const kcore::KtID& ParentID() const;
    void SetParentID(const kcore::KtID& parentID);
    void ClearParentID();
    // As stored; 0 (possible only in a hand-edited file) is kept here and counts as 1 wherever the
    // count divides.
    std::uint32_t ElementCount() const;
    const std::shared_ptr<project::TextureImage>& Image() const;
    // One element's size in pixels: the image width over the element count, and the image height.
    float ElementWidth() const;
    float ElementHeight() const;

    // Appends the "Texture" element. The path is stored relative to the cache's textures folder
    // ("UseInstallerPath" 1) only when it begins with that folder at a "/" boundary; otherwise it is
    // stored whole. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const;
    // Picks one element with the next output of random (one output on every call) and writes the
    // texture coordinates of its corners: (u0, 0) and (u1, 1).
    void TextureCoordinates(lib::PyrelRandom& random, kcore::matl::KtPoint2_32f& minimum,
                            kcore::matl::KtPoint2_32f& maximum) const;

private:
    friend struct PyrelTestAccess;

    struct Record;
    explicit PyrelTexture(std::unique_ptr<Record> record);
    PyrelTexture(const PyrelTexture& other);
    // Takes over the argument's record; the former record is destroyed, releasing its image.
    PyrelTexture(PyrelTexture&& other) noexcept;
    PyrelTexture& operator=(PyrelTexture other);

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
