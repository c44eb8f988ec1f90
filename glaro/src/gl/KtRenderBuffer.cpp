#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtRenderBuffer.h>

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

} // namespace kcore::gl
