#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtTexture.h>

namespace kcore::gl {

KtTexture::KtTexture(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                     std::int32_t height, std::uint32_t format, std::uint32_t type, std::int32_t filter,
                     const void* pixels)
    : target_(target), internalFormat_(internalFormat), width_(width), height_(height), format_(format),
      type_(type), filter_(filter) {
    const GlApi& gl = Gl();
    DrainGLErrors("creating a texture");
    gl.GenTextures(1, &id_);
    gl.BindTexture(target, id_);
    gl.TexImage2D(target, 0, internalFormat, width, height, 0, format, type, pixels);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR) {
        gl.BindTexture(target, 0);
        gl.DeleteTextures(1, &id_);
        throw GLExceptionFor(error);
    }
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    gl.BindTexture(target, 0);
}

// No wait for the rasteriser: GL keeps a deleted texture's storage while commands already issued
// in any context still read or write it, and a wait here would only have covered this context's.
// The flush hands the deletion and the commands before it on, as a change other contexts see.
KtTexture::~KtTexture() {
    const GlApi& gl = Gl();
    gl.DeleteTextures(1, &id_);
    gl.Flush();
}

KtTexturePtr KtTextureProxy::Create() const {
    // A cached texture is made empty and filled or drawn into later, possibly for another request
    // of another pixel order. Allocated with a BGRA hint, Mesa's llvmpipe stores it in BGRA order
    // and then takes a fast path for simple textured draws into it that skips what the program
    // computes (premultiplied pictures came out straight, tile by tile). The pixel order of an
    // empty allocation means nothing else, so empty colour textures are allocated in RGB order,
    // except those that are never drawn into: there the order is that of the pixels they will get,
    // which spares every upload the reordering of its bytes.
    std::uint32_t allocation = format;
    if (!pixels && !inPixelOrder && format == GL_BGRA)
        allocation = GL_RGBA;
    else if (!pixels && !inPixelOrder && format == GL_BGR)
        allocation = GL_RGB;
    auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, internalFormat, width, height, allocation, type,
                                               GL_LINEAR, pixels);
    texture->storedInPixelOrder_ = inPixelOrder;
    return texture;
}

namespace {
std::uint64_t TextureCost(std::int32_t internalFormat, std::int32_t width, std::int32_t height) {
    std::uint64_t bytesPerTexel = 0;
    if (internalFormat == GL_RGBA)
        bytesPerTexel = 4;
    else if (internalFormat == GL_RGBA16F_ARB)
        bytesPerTexel = 8;
    return (std::uint64_t(std::uint32_t(width)) * std::uint32_t(height) * bytesPerTexel) >> 20;
}
} // namespace

std::uint64_t Cost(const KtTextureProxy& request) {
    return TextureCost(request.internalFormat, request.width, request.height);
}

std::uint64_t Cost(const KtTexture& texture) {
    return TextureCost(texture.InternalFormat(), texture.Width(), texture.Height());
}

bool Fits(const KtTexture& texture, const KtTextureProxy& request, int exact) {
    if (texture.InternalFormat() != request.internalFormat ||
        texture.StoredInPixelOrder() != request.inPixelOrder)
        return false;
    if (exact != 0)
        return texture.Width() == request.width && texture.Height() == request.height;
    return texture.Width() >= request.width && texture.Height() >= request.height;
}

} // namespace kcore::gl
