#pragma once
// The pixel pack buffer that an export frame is read back into, sized for one RGBA picture of the
// texture being read (4 channels of the texture's pixel type).

#include <cstdint>
#include <memory>

namespace kcore::gl {

class KtPixelBufferRead {
public:
    KtPixelBufferRead(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                      std::uint32_t pixelType);
    // Deletes the buffer when Create made one.
    ~KtPixelBufferRead();
    KtPixelBufferRead(const KtPixelBufferRead&) = delete;
    KtPixelBufferRead& operator=(const KtPixelBufferRead&) = delete;

    // The byte size of one picture: width x height x 4 bytes per channel for GL_FLOAT, one byte per
    // channel for GL_UNSIGNED_BYTE (64-bit, so no size wraps). Other pixel types throw
    // std::invalid_argument: the engine's canvases have none.
    std::uint64_t ByteSize() const;

    // Generates the buffer, binds it to GL_PIXEL_PACK_BUFFER, allocates ByteSize() bytes for
    // GL_STREAM_READ and binds 0 again; returns the name, which the record keeps as Buffer(). A GL
    // error after the allocation throws KtGLexception; the buffer is deleted and 0 bound first.
    std::uint32_t Create();

    std::uint32_t Buffer() const { return buffer_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t InternalFormat() const { return internalFormat_; }
    std::uint32_t PixelType() const { return pixelType_; }
    std::int32_t Channels() const { return channels_; }

private:
    std::uint32_t buffer_ = 0;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t internalFormat_;
    std::uint32_t pixelType_;
    std::int32_t channels_ = 4;
};

} // namespace kcore::gl
