#pragma once
// One GL texture object, created with its storage and parameters and deleted with the last shared
// pointer. Its destructor deletes the name and flushes, without waiting for the rasteriser, so the
// last reference must go while a context that shares the texture is current.

#include <glaro/GlaroApi.h>

#include <cstdint>
#include <memory>

namespace kcore::gl {

class GLARO_API KtTexture {
public:
    // Generates the name, allocates level 0 (glTexImage2D with the given pixels or none), then sets
    // wrap GL_CLAMP on s and t and `filter` for magnification and minification, and leaves texture 0
    // bound. A GL error at the storage call throws KtGLexception; the name is deleted first.
    KtTexture(std::uint32_t target, std::int32_t internalFormat, std::int32_t width, std::int32_t height,
              std::uint32_t format, std::uint32_t type, std::int32_t filter, const void* pixels = nullptr);
    ~KtTexture();
    KtTexture(const KtTexture&) = delete;
    KtTexture& operator=(const KtTexture&) = delete;

    std::uint32_t Id() const { return id_; }
    std::uint32_t Target() const { return target_; }
    std::int32_t InternalFormat() const { return internalFormat_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::uint32_t Format() const { return format_; }
    std::uint32_t Type() const { return type_; }
    std::int32_t Filter() const { return filter_; }
    // Whether it was made for pictures that are uploaded and read, never drawn into, and so stored
    // in the order of the pixels it is given (KtTextureProxy::inPixelOrder).
    bool StoredInPixelOrder() const { return storedInPixelOrder_; }

private:
    friend struct KtTextureProxy;

    std::uint32_t id_ = 0;
    std::uint32_t target_;
    std::int32_t internalFormat_;
    std::int32_t width_;
    std::int32_t height_;
    std::uint32_t format_;
    std::uint32_t type_;
    std::int32_t filter_;
    bool storedInPixelOrder_ = false;
};

using KtTexturePtr = std::shared_ptr<KtTexture>;

// A request for a texture of the texture cache; the pixel format and type describe client data and
// take no part in matching.
struct KtTextureProxy {
    std::int32_t internalFormat = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t format = 0;
    std::uint32_t type = 0;
    const void* pixels = nullptr;
    // Stored in the order of `format` even when made empty: for a picture uploaded whole and then
    // only read, whose upload is then a plain copy. Such a texture is never drawn into, so it serves
    // only requests of the same kind (Fits).
    bool inPixelOrder = false;

    // A new GL_TEXTURE_2D texture with filter GL_LINEAR; throws KtGLexception.
    KtTexturePtr Create() const;
};

// Size in MiB counted against the cache budget: 4 bytes a texel for GL_RGBA, 8 for
// GL_RGBA16F_ARB, shifted right by 20; every other format counts 0. Computed in 64 bits.
GLARO_API std::uint64_t Cost(const KtTextureProxy& request);
GLARO_API std::uint64_t Cost(const KtTexture& texture);
// Same internal format, the same inPixelOrder, and at least as large (exact 0) or exactly as large
// (exact 1).
GLARO_API bool Fits(const KtTexture& texture, const KtTextureProxy& request, int exact);
inline KtTexturePtr Create(const KtTextureProxy& request) {
    return request.Create();
}

} // namespace kcore::gl
