/*
 * In builds with the thread sanitizer, tells its runtime which bytes of the caller's memory
 * certain OpenGL calls read or write, since the driver's own accesses are not instrumented.
 * StateClientMemory saves the function table and puts wrappers over four of its entries. Each
 * wrapper works out the range, reports it and forwards the call to the saved entry. For pixel
 * transfers the range depends on the current pixel store state, which is queried from the context
 * at each call. In other builds the table is left alone.
 */
#include "GlClientMemory.h"

#if defined(__SANITIZE_THREAD__)
#define GLARO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The feature test is nested because a preprocessor without __has_feature could not parse the
// call, even behind a defined() check on the same line.
#define GLARO_THREAD_SANITIZER 1
#endif
#endif

#if defined(GLARO_THREAD_SANITIZER)
#include <cstddef>

// The runtime's range accesses, which its interface header leaves out.
extern "C" void __tsan_read_range(void* address, unsigned long size);
extern "C" void __tsan_write_range(void* address, unsigned long size);
#endif

namespace kcore::gl {

#if defined(GLARO_THREAD_SANITIZER)

namespace {

// The table as it was before the wrappers went in. Calling through it, and not through Gl(), keeps
// a wrapper from calling itself.
GlApi& Replaced() {
    static GlApi replaced;
    return replaced;
}

// Needs a current context on the calling thread. The result stays 0 if the query fails and writes
// nothing.
GLint Integer(GLenum name) {
    GLint value = 0;
    Replaced().GetIntegerv(name, &value);
    return value;
}

// 0 for a format or type not known here: nothing is stated then, rather than a guess.
std::size_t BytesPerPixel(GLenum format, GLenum type) {
    // Packed types hold a whole pixel in one value, so they are settled before the format is
    // looked at. GL_RGB with GL_UNSIGNED_SHORT_5_6_5 is 2 bytes, not 3 x 2.
    switch (type) {
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    default:
        break;
    }
    std::size_t component = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        component = 1;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        component = 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        component = 4;
        break;
    default:
        return 0;
    }
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
    case GL_RED_INTEGER:
        return component;
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
    case GL_RG_INTEGER:
        return 2 * component;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
        return 3 * component;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
        return 4 * component;
    default:
        return 0;
    }
}

// A byte range relative to the caller's pointer. Size 0 means there is nothing to report.
struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// The bytes of a width x height rectangle under the pixel store of an upload (unpack) or of a
// read-back (pack): the skipped rows and pixels before it, each row padded to the alignment, the
// last one not.
Span PixelSpan(bool unpack, GLsizei width, GLsizei height, GLenum format, GLenum type) {
    const std::size_t pixel = BytesPerPixel(format, type);
    // Also keeps negative sizes away from the casts below, where they would wrap to huge unsigned
    // values.
    if (pixel == 0 || width <= 0 || height <= 0)
        return {};
    const GLint rowLength = Integer(unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH);
    const auto alignment =
        static_cast<std::size_t>(Integer(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT));
    const auto skipRows = static_cast<std::size_t>(Integer(unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS));
    const auto skipPixels =
        static_cast<std::size_t>(Integer(unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS));
    // A row length of 0 means that rows are as wide as the rectangle.
    const std::size_t rowPixels = rowLength > 0 ? static_cast<std::size_t>(rowLength) : width;
    // Rounds the row up to a multiple of the alignment. Unsigned byte RGB, 5 x 3 pixels, row
    // length 8 and alignment 4 give a stride of 24. Skipping 1 row and 2 pixels puts the offset at
    // 24 + 6 = 30, and the size is 2 x 24 + 15 = 63. The range is contiguous, so it takes in the
    // gaps between rows.
    const std::size_t stride = (rowPixels * pixel + alignment - 1) / alignment * alignment;
    return {skipRows * stride + skipPixels * pixel,
            (static_cast<std::size_t>(height) - 1) * stride + static_cast<std::size_t>(width) * pixel};
}

// Pixels given as an offset into a bound pixel buffer are not the caller's memory.
bool ClientPixels(bool unpack, const void* pixels) {
    // A null pointer comes first and saves the query: an upload with null only allocates the
    // texture.
    return pixels != nullptr &&
           Integer(unpack ? GL_PIXEL_UNPACK_BUFFER_BINDING : GL_PIXEL_PACK_BUFFER_BINDING) == 0;
}

// Covers uploads, where the driver reads the caller's pixels, hence the unpack state. The
// const_cast only suits the runtime's signature; nothing is written.
void ReadPixelsOf(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    if (!ClientPixels(true, pixels))
        return;
    const Span span = PixelSpan(true, width, height, format, type);
    if (span.size != 0)
        __tsan_read_range(const_cast<char*>(static_cast<const char*>(pixels)) + span.offset, span.size);
}

void GLAPIENTRY StatedTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const void* pixels) {
    ReadPixelsOf(width, height, format, type, pixels);
    Replaced().TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY StatedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const void* pixels) {
    ReadPixelsOf(width, height, format, type, pixels);
    Replaced().TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void GLAPIENTRY StatedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 void* pixels) {
    // The driver fills the memory during this call, so the write is reported after it, using the
    // pack state.
    Replaced().ReadPixels(x, y, width, height, format, type, pixels);
    if (!ClientPixels(false, pixels))
        return;
    const Span span = PixelSpan(false, width, height, format, type);
    if (span.size != 0)
        __tsan_write_range(static_cast<char*>(pixels) + span.offset, span.size);
}

void GLAPIENTRY StatedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // Null data only reserves storage. The size is already in bytes, so no pixel store applies,
    // and checking its sign first makes the cast to an unsigned type valid.
    if (data != nullptr && size > 0)
        __tsan_read_range(const_cast<void*>(data), static_cast<std::size_t>(size));
    Replaced().BufferData(target, size, data, usage);
}

} // namespace

void StateClientMemory(GlApi& table) {
    // The copy has to come before the assignments, or the saved entries would be the wrappers and
    // call themselves without end. A second call on the same table would do the same; InitialiseGl
    // prevents that by filling the table once.
    Replaced() = table;
    table.TexImage2D = StatedTexImage2D;
    table.TexSubImage2D = StatedTexSubImage2D;
    table.ReadPixels = StatedReadPixels;
    table.BufferData = StatedBufferData;
}

#else

// Lets InitialiseGl make the call without a condition of its own.
void StateClientMemory(GlApi&) {}

#endif

} // namespace kcore::gl
