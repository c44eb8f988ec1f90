/*
 * Allocates render buffer storage and supplies the cost and fit rules by which KtResourceCache
 * reuses it. Both Cost overloads share one formula, so a request and a kept buffer can be compared
 * directly. The constructor and destructor wait for GL to finish, which makes creating and
 * deleting expensive and reuse worthwhile.
 */
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

namespace kcore::gl {

KtRenderBuffer::KtRenderBuffer(const RenderBufferRequest& request)
    : samples_(request.samples), internalFormat_(request.internalFormat), width_(request.width),
      height_(request.height) {
    const GlApi& gl = Gl();
    gl.Flush();
    gl.Finish();
    DrainGLErrors("creating a render buffer");
    gl.GenRenderbuffers(1, &id_);
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, id_);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER_EXT, samples_, internalFormat_, width_, height_);
    // Read before the unbind, which both outcomes need; the name is then deleted here because a
    // throwing constructor gets no destructor call.
    const GLenum error = gl.GetError();
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    if (error != GL_NO_ERROR) {
        gl.DeleteRenderbuffers(1, &id_);
        throw GLExceptionFor(error);
    }
    gl.Flush();
    gl.Finish();
}

KtRenderBuffer::~KtRenderBuffer() {
    const GlApi& gl = Gl();
    gl.DeleteRenderbuffers(1, &id_);
    gl.Flush();
    gl.Finish();
}

KtRenderBufferPtr CreateRenderBuffer(const RenderBufferRequest& request) {
    return std::make_shared<KtRenderBuffer>(request);
}

namespace {
std::uint64_t RenderBufferCost(std::int32_t internalFormat, std::int32_t samples, std::int32_t width,
                               std::int32_t height) {
    std::uint64_t k = 0;
    if (internalFormat == GL_RGBA)
        k = 1;
    else if (internalFormat == GL_RGBA16F_ARB)
        k = 2;
    // The shift rounds down: 1920 x 1080 with 4 samples is 33177600 bytes in GL_RGBA, so 31, and
    // 63 in GL_RGBA16F_ARB. Anything under 1 MiB counts 0, and so does a request with 0 samples.
    return (std::uint64_t(std::uint32_t(width)) * 4 * std::uint32_t(height) * std::uint32_t(samples) * k) >>
           20;
}
} // namespace

std::uint64_t Cost(const RenderBufferRequest& request) {
    return RenderBufferCost(request.internalFormat, request.samples, request.width, request.height);
}

std::uint64_t Cost(const KtRenderBuffer& buffer) {
    return RenderBufferCost(buffer.InternalFormat(), buffer.Samples(), buffer.Width(), buffer.Height());
}

bool Fits(const KtRenderBuffer& buffer, const RenderBufferRequest& request, int exact) {
    if (buffer.InternalFormat() != request.internalFormat || buffer.Samples() != request.samples)
        return false;
    // With exact 0, a 2048 x 2048 buffer serves a 1920 x 1080 request, so users must not take the
    // buffer's size for the requested one.
    if (exact != 0)
        return buffer.Width() == request.width && buffer.Height() == request.height;
    return buffer.Width() >= request.width && buffer.Height() >= request.height;
}

} // namespace kcore::gl
