#pragma once
// One GL texture object, created with its storage and parameters and deleted with the last shared
// pointer. Its destructor flushes and finishes, so the last reference must go while a context that
// shares the texture is current.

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

private:
    std::uint32_t id_ = 0;
    std::uint32_t target_;
    std::int32_t internalFormat_;
    std::int32_t width_;
    std::int32_t height_;
    std::uint32_t format_;
    std::uint32_t type_;
    std::int32_t filter_;
};

using KtTexturePtr = std::shared_ptr<KtTexture>;

} // namespace kcore::gl
