#pragma once
// The read-back of a canvas into a caller's buffer, shared by GlaroCanvas::GetBuffer and the export
// frame render. The two callers count their buffer sizes in different units (bytes, channel
// values), so the unit is part of every call.

#include <core/Canvas.h>
#include <core/FrameForPlanes.h>
#include <core/YuvPlanesPass.h>
#include <gl/KtPixelBufferRead.h>
#include <glaro/Glaro.h>

#include <media/KtMediaTypes.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace oxel::glaro {

enum class BufferUnit { Bytes, ChannelValues };

// Channels of a channel order: 3 for BGR and RGB, 4 for every other value (BGRA).
int ChannelCount(kstw::media::KtChannelOrder order);

// How many whole pixels a buffer of `size` (in `unit`) holds for the order and bit depth (1000 one
// byte a channel, 1001 four), at most `available`.
std::uint64_t PixelsThatFit(std::uint32_t size, BufferUnit unit, kstw::media::KtChannelOrder order,
                            std::int32_t bpc, std::uint64_t available);

// Converts `count` packed RGBA pixels of the source depth (1000 bytes, 1001 floats) into the
// destination's channel order and depth: bytes to floats / 255, floats to bytes x 255 + 0.5
// clamped to 0..255. Any destination depth other than 1000 and 1001 writes nothing.
void ConvertPixels(const void* source, std::int32_t sourceDepth, void* destination,
                   kstw::media::KtChannelOrder order, std::int32_t destinationBpc, std::uint64_t count);

// Reads the canvas's rendered region (from the texture's lower-left corner, bottom row first)
// through a pixel pack buffer and converts min(rendered pixels, what fits in size) pixels into the
// buffer. A GL error throws KtGLexception before anything is written; the temporary framebuffer
// and pack buffer are released on every path. Leaves framebuffer 0 and pack buffer 0 bound.
void ReadCanvasPixels(const lib::Canvas& canvas, std::int32_t bpc, kstw::media::KtChannelOrder order,
                      std::uint32_t size, BufferUnit unit, void* buffer);

// Exchanges the rows of a picture of `rows` rows of rowBytes bytes each, top for bottom, in place.
void ReverseRows(void* pixels, std::size_t rowBytes, std::uint32_t rows);

// The ring behind FrameReadBack. Start packs the canvas's rendered region into a free pixel-pack
// buffer and returns at once; Finish maps the oldest buffer, which waits for that frame alone to be
// drawn, and writes the same bytes ReadCanvasPixels would have written. 8-bit pictures are packed in
// the caller's channel order, so that Finish only copies; float textures are packed as RGBA and
// converted by Finish, as ReadCanvasPixels does. StartPlanes draws the planes of the canvas's last
// pass into targets of the frame's own instead, which Finish reads straight into the caller's planes.
struct GLARO_HIDDEN FrameReadBack::Impl {
    struct Frame {
        std::unique_ptr<kcore::gl::KtPixelBufferRead> pack; // null: a frame with nothing to read
        std::unique_ptr<lib::YuvPlanesTargets> targets;     // a frame read back as planes
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::int32_t bpc = 0;
        kstw::media::KtChannelOrder order = kstw::media::BGR;
        bool packedInOrder = false;
        bool planes = false;
        bool rowsReversed = false; // packed bottom row first; Finish puts the top row first
    };

    int depth = 1;
    std::deque<Frame> pending;
    // Buffers of frames already taken, kept for the next frames of the same size.
    std::vector<std::unique_ptr<kcore::gl::KtPixelBufferRead>> spare;
    std::vector<std::unique_ptr<lib::YuvPlanesTargets>> spareTargets;
    // The last pass of frames read back as planes, made at the first such frame.
    std::unique_ptr<lib::YuvPlanesPass> planesPass;

    // With rowsReversed (8-bit pictures only), Finish writes the canvas's rows in reverse order: the
    // top row of its picture first, as a copy of it turned upside down would have been read.
    void Start(const lib::Canvas& canvas, std::int32_t bpc, kstw::media::KtChannelOrder order,
               bool rowsReversed = false);
    // With rowsReversed, the planes are those of the canvas's picture turned upside down. With a
    // pair left undrawn into the canvas, the planes are mixed from its two pictures, or where the
    // pass cannot mix them the pair is drawn first; true when they were mixed.
    bool StartPlanes(const lib::Canvas& canvas, const YuvPlanes& format, bool rowsReversed = false,
                     lib::FrameForPlanes* pair = nullptr);
    void StartEmpty();
    // True for a frame read back as planes.
    bool Finish(std::uint32_t size, BufferUnit unit, void* buffer);
    void Release();
};

} // namespace oxel::glaro
