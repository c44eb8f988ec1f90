#pragma once
// A (multisample) render buffer object and the request that describes one.

#include <cstdint>
#include <memory>

namespace kcore::gl {

struct RenderBufferRequest {
    std::int32_t samples = 0;
    std::int32_t internalFormat = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class KtRenderBuffer {
public:
    // glFlush and glFinish, then the name and its storage (glRenderbufferStorageMultisampleEXT with
    // the request's samples, 0 included), then glFlush and glFinish again. A GL error at the storage
    // call throws KtGLexception; the name is deleted first.
    explicit KtRenderBuffer(const RenderBufferRequest& request);
    ~KtRenderBuffer();
    KtRenderBuffer(const KtRenderBuffer&) = delete;
    KtRenderBuffer& operator=(const KtRenderBuffer&) = delete;

    std::uint32_t Id() const { return id_; }
    std::int32_t Samples() const { return samples_; }
    std::int32_t InternalFormat() const { return internalFormat_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

private:
    std::uint32_t id_ = 0;
    std::int32_t samples_;
    std::int32_t internalFormat_;
    std::int32_t width_;
    std::int32_t height_;
};

using KtRenderBufferPtr = std::shared_ptr<KtRenderBuffer>;

KtRenderBufferPtr CreateRenderBuffer(const RenderBufferRequest& request);

// Size in MiB counted against the cache budget: width x 4 x height x samples, doubled for
// GL_RGBA16F_ARB, shifted right by 20; formats other than GL_RGBA and GL_RGBA16F_ARB count 0.
// Computed in 64 bits.
std::uint64_t Cost(const RenderBufferRequest& request);
std::uint64_t Cost(const KtRenderBuffer& buffer);
// Same internal format and samples, and at least as large (exact 0) or exactly as large (exact 1).
bool Fits(const KtRenderBuffer& buffer, const RenderBufferRequest& request, int exact);
inline KtRenderBufferPtr Create(const RenderBufferRequest& request) {
    return CreateRenderBuffer(request);
}

} // namespace kcore::gl
