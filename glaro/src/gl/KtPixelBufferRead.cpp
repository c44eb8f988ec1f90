/*
 * Sizes and allocates the GL buffer that pixels are packed into; the constructor only records the
 * picture's shape, and no GL call is made before Create.
 */
#include <gl/KtPixelBufferRead.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

#include <stdexcept>

namespace kcore::gl {

KtPixelBufferRead::KtPixelBufferRead(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                                     std::uint32_t pixelType)
    : width_(width), height_(height), internalFormat_(internalFormat), pixelType_(pixelType) {}

KtPixelBufferRead::~KtPixelBufferRead() {
    if (buffer_ != 0)
        Gl().DeleteBuffers(1, &buffer_);
}

std::uint64_t KtPixelBufferRead::ByteSize() const {
    // The factors are widened before multiplying: 1920 x 1080 x 4 channels gives 8294400, which is
    // the byte size for GL_UNSIGNED_BYTE and becomes 33177600 for GL_FLOAT.
    const std::uint64_t texels = std::uint64_t(std::uint32_t(width_)) *
                                 std::uint64_t(std::uint32_t(height_)) * std::uint64_t(channels_);
    switch (pixelType_) {
    case GL_FLOAT:
        return texels * 4;
    case GL_UNSIGNED_BYTE:
        return texels;
    default:
        throw std::invalid_argument("Unsupported pixel type for a read-back buffer");
    }
}

std::uint32_t KtPixelBufferRead::Create() {
    // Computed first, so that an unsupported pixel type throws before a buffer name exists.
    const std::uint64_t size = ByteSize();
    const GlApi& gl = Gl();
    DrainGLErrors("creating a read-back buffer");
    GLuint name = 0;
    gl.GenBuffers(1, &name);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, name);
    gl.BufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_READ);
    const GLenum error = gl.GetError();
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (error != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &name);
        throw GLExceptionFor(error);
    }
    // An earlier buffer goes only once its replacement is allocated; a Create that fails leaves
    // Buffer() as it was.
    if (buffer_ != 0)
        gl.DeleteBuffers(1, &buffer_);
    buffer_ = name;
    return name;
}

} // namespace kcore::gl
