/*
 * Owns one GL buffer object from allocation to deletion; its storage starts uninitialised, since
 * no data is passed.
 */
#include <gl/KtVertexBufferObject.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

namespace kcore::gl {

KtVertexBufferObject::KtVertexBufferObject(std::uint32_t target, std::uint64_t size, std::uint32_t usage)
    : target_(target), size_(size) {
    const GlApi& gl = Gl();
    DrainGLErrors("creating a vertex buffer");
    gl.GenBuffers(1, &id_);
    gl.BindBuffer(target, id_);
    gl.BufferData(target, static_cast<GLsizeiptr>(size), nullptr, usage);
    const GLenum error = gl.GetError();
    gl.BindBuffer(target, 0);
    // A constructor that throws never reaches the destructor, so the buffer name has to be deleted
    // here.
    if (error != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &id_);
        throw GLExceptionFor(error);
    }
}

KtVertexBufferObject::~KtVertexBufferObject() {
    Gl().DeleteBuffers(1, &id_);
}

} // namespace kcore::gl
