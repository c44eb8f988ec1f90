/*
 * Moves rendered pixels from a canvas's texture into caller memory, either at once or through a
 * ring of frames in flight. Both ways clip to the rendered region, let GL pack 8-bit pixels in the
 * caller's order where they can, and otherwise take RGBA and convert it on the CPU. In the ring, a
 * frame's resources move from the spare lists into pending when it starts and back when it
 * finishes, so steady rendering at one size allocates nothing new. Frames finish strictly in the
 * order they were started, and a start with nothing to read still queues an entry to keep the two
 * sides paired. All of it but the plain memory helpers needs a current GL context.
 */
#include <core/Canvas.h>
#include <facade/GlaroReadBack.h>
#include <gl/KtFrameBuffer.h>
#include <gl/KtPixelBufferRead.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>

#include <project/ProjectSettings.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace oxel::glaro {

using kcore::gl::Gl;
using kcore::gl::GlApi;
using kstw::media::KtChannelOrder;

namespace {

// Rounds to the nearest byte: 0.5 gives 128.0 and so 128, 1.0 gives 255.5 and so 255. Both limits
// are tested before the cast, because converting an out-of-range float to an integer is undefined.
std::uint8_t FloatToByte(float v) {
    const float scaled = v * 255.0f + 0.5f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(scaled);
}

} // namespace

int ChannelCount(KtChannelOrder order) {
    return order == kstw::media::BGR || order == kstw::media::RGB ? 3 : 4;
}

std::uint64_t PixelsThatFit(std::uint32_t size, BufferUnit unit, KtChannelOrder order, std::int32_t bpc,
                            std::uint64_t available) {
    // A ChannelValues size already counts whole channels, so the depth matters only for Bytes.
    // With size 100 and BGR, that is 100 / 3 = 33 pixels in channel values, but 100 / 12 = 8 in
    // bytes at float depth; the division drops a partial pixel.
    std::uint64_t perPixel = static_cast<std::uint64_t>(ChannelCount(order));
    if (unit == BufferUnit::Bytes)
        perPixel *= bpc == oxel::project::BPC_16BitFloat ? sizeof(float) : 1;
    return std::min<std::uint64_t>(available, size / perPixel);
}

void ConvertPixels(const void* source, std::int32_t sourceDepth, void* destination, KtChannelOrder order,
                   std::int32_t destinationBpc, std::uint64_t count) {
    if (destinationBpc != oxel::project::BPC_8BitInteger && destinationBpc != oxel::project::BPC_16BitFloat)
        return;
    // For each output channel, the index of the RGBA source channel it takes. Three-channel orders
    // use just the first three entries, which leaves alpha out; every order but RGB goes through
    // the bgr table.
    static constexpr int bgr[4] = {2, 1, 0, 3};
    static constexpr int rgb[4] = {0, 1, 2, 3};
    const int channels = ChannelCount(order);
    const int* pick = order == kstw::media::RGB ? rgb : bgr;
    const auto* bytesIn = static_cast<const std::uint8_t*>(source);
    const auto* floatsIn = static_cast<const float*>(source);
    auto* bytesOut = static_cast<std::uint8_t*>(destination);
    auto* floatsOut = static_cast<float*>(destination);
    for (std::uint64_t p = 0; p < count; ++p) {
        for (int c = 0; c < channels; ++c) {
            // The source stride is four channels whatever the destination has. For BGR, pixel 2
            // and c = 0, the blue value is read from index 2 * 4 + 2 = 10 and written to index 2 *
            // 3 + 0 = 6.
            const std::uint64_t in = p * 4 + static_cast<std::uint64_t>(pick[c]);
            const std::uint64_t out =
                p * static_cast<std::uint64_t>(channels) + static_cast<std::uint64_t>(c);
            if (sourceDepth == oxel::project::BPC_16BitFloat) {
                if (destinationBpc == oxel::project::BPC_16BitFloat)
                    floatsOut[out] = floatsIn[in];
                else
                    bytesOut[out] = FloatToByte(floatsIn[in]);
            } else if (destinationBpc == oxel::project::BPC_16BitFloat) {
                floatsOut[out] = static_cast<float>(bytesIn[in]) / 255.0f;
            } else {
                bytesOut[out] = bytesIn[in];
            }
        }
    }
}

void ReadCanvasPixels(const lib::Canvas& canvas, std::int32_t bpc, KtChannelOrder order, std::uint32_t size,
                      BufferUnit unit, void* buffer) {
    const GlApi& gl = Gl();
    const kcore::gl::KtTexturePtr texture = canvas.Texture();
    const std::uint32_t readWidth = std::min<std::uint32_t>(canvas.RenderedWidth(), texture->Width());
    const std::uint32_t readHeight = std::min<std::uint32_t>(canvas.RenderedHeight(), texture->Height());
    const std::uint64_t count =
        PixelsThatFit(size, unit, order, bpc, std::uint64_t(readWidth) * std::uint64_t(readHeight));
    // Leaves before any GL object is made or binding touched, so an empty region, a buffer too
    // small for one pixel or another depth costs nothing and writes nothing.
    if (count == 0 || (bpc != oxel::project::BPC_8BitInteger && bpc != oxel::project::BPC_16BitFloat))
        return;

    const kcore::gl::KtFrameBuffer frameBuffer;
    kcore::gl::KtPixelBufferRead pack(texture->Width(), texture->Height(), texture->InternalFormat(),
                                      texture->Type());
    // Undoes the bindings on every path; the two objects delete themselves after it.
    struct Unbind {
        const GlApi& gl;
        const kcore::gl::KtFrameBuffer& frameBuffer;
        bool mapped = false;
        // The order matters: unmapping acts on the buffer bound to the pack target, and detaching
        // on the bound framebuffer, so each has to come before its own binding is reset to 0.
        ~Unbind() {
            if (mapped)
                gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        }
    } unbind{gl, frameBuffer};

    frameBuffer.Bind();
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture->Id(), 0);
    // GL's default alignment of 4 pads each row: a row of 5 BGR pixels would take 16 bytes instead
    // of 15, and every later row would be shifted in a buffer read as tightly packed.
    const kcore::gl::ScopedPackAlignment tight(1);
    // The direct read writes the whole region, so it is taken only when all of it fits in the
    // caller's buffer. A smaller buffer goes through the staging path, where count limits what is
    // written.
    if (texture->Type() != GL_FLOAT && bpc == oxel::project::BPC_8BitInteger &&
        count == std::uint64_t(readWidth) * std::uint64_t(readHeight)) {
        // Bytes in the order the caller wants are what GL packs itself: no staging buffer to convert.
        const GLenum format = order == kstw::media::BGR   ? GL_BGR
                              : order == kstw::media::RGB ? GL_RGB
                                                          : GL_BGRA;
        gl.ReadPixels(0, 0, static_cast<GLsizei>(readWidth), static_cast<GLsizei>(readHeight), format,
                      GL_UNSIGNED_BYTE, buffer);
        kcore::gl::CheckGLError();
        return;
    }
    const std::uint32_t packBuffer = pack.Create();
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    // With a pack buffer bound, the last argument is an offset into that buffer, so null means its
    // start and no client memory is written.
    gl.ReadPixels(0, 0, static_cast<GLsizei>(readWidth), static_cast<GLsizei>(readHeight), GL_RGBA,
                  texture->Type(), nullptr);
    const void* mapped = gl.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    // Recorded before the error check, which may throw: the destructor then still unmaps a buffer
    // that was mapped.
    unbind.mapped = mapped != nullptr;
    kcore::gl::CheckGLError();
    if (!mapped)
        throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
    const std::int32_t sourceDepth =
        texture->Type() == GL_FLOAT ? oxel::project::BPC_16BitFloat : oxel::project::BPC_8BitInteger;
    ConvertPixels(mapped, sourceDepth, buffer, order, bpc, count);
}

// Swaps the outermost rows and moves inwards. With 5 rows it swaps 0 with 4 and 1 with 3, then
// stops as top + 1 equals bottom, leaving the middle row alone; with 0 or 1 rows the loop never
// runs.
void ReverseRows(void* pixels, std::size_t rowBytes, std::uint32_t rows) {
    auto* bytes = static_cast<std::uint8_t*>(pixels);
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t top = 0, bottom = rows; top + 1 < bottom; ++top) {
        --bottom;
        std::uint8_t* a = bytes + std::size_t(top) * rowBytes;
        std::uint8_t* b = bytes + std::size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

namespace {

// The region ReadCanvasPixels reads: the canvas's rendered part, within its texture.
void ReadRegion(const lib::Canvas& canvas, std::uint32_t& width, std::uint32_t& height) {
    const kcore::gl::KtTexturePtr& texture = canvas.Texture();
    width = std::min<std::uint32_t>(canvas.RenderedWidth(), texture->Width());
    height = std::min<std::uint32_t>(canvas.RenderedHeight(), texture->Height());
}

GLenum PackFormat(KtChannelOrder order) {
    return order == kstw::media::BGR ? GL_BGR : order == kstw::media::RGB ? GL_RGB : GL_BGRA;
}

} // namespace

// Queues a frame with neither pack nor targets, for which Finish writes nothing and returns false.
// It does not test the depth itself: StartRenderFrame has done so before rendering.
void FrameReadBack::Impl::StartEmpty() {
    pending.push_back(Frame{});
}

void FrameReadBack::Impl::Start(const lib::Canvas& canvas, std::int32_t bpc, KtChannelOrder order,
                                bool rowsReversed) {
    if (static_cast<int>(pending.size()) >= depth)
        throw std::logic_error("The read-back ring is full.");
    Frame frame;
    ReadRegion(canvas, frame.width, frame.height);
    frame.bpc = bpc;
    frame.order = order;
    if (frame.width == 0 || frame.height == 0 ||
        (bpc != oxel::project::BPC_8BitInteger && bpc != oxel::project::BPC_16BitFloat)) {
        // Queued although there is nothing to read, so that the caller's next Finish takes this
        // frame and not the one after it.
        pending.push_back(std::move(frame));
        return;
    }
    const kcore::gl::KtTexturePtr texture = canvas.Texture();
    frame.packedInOrder = texture->Type() != GL_FLOAT && bpc == oxel::project::BPC_8BitInteger;
    // The reversal is done by Finish's plain row copy, which works on pixels already in the
    // caller's order. For a picture that needs conversion the request is dropped and the rows stay
    // bottom first.
    frame.rowsReversed = rowsReversed && frame.packedInOrder;
    // A buffer of the texture's whole RGBA size holds either packing of its rendered region.
    const auto fits = [&](const std::unique_ptr<kcore::gl::KtPixelBufferRead>& pack) {
        return pack->Width() == texture->Width() && pack->Height() == texture->Height() &&
               pack->PixelType() == texture->Type();
    };
    const auto reuse = std::find_if(spare.begin(), spare.end(), fits);
    if (reuse != spare.end()) {
        frame.pack = std::move(*reuse);
        // The moved-from slot has to go: fits dereferences every entry of spare, so a null left
        // behind would crash the next search.
        spare.erase(reuse);
    } else {
        frame.pack = std::make_unique<kcore::gl::KtPixelBufferRead>(
            texture->Width(), texture->Height(), texture->InternalFormat(), texture->Type());
        frame.pack->Create();
    }

    const GlApi& gl = Gl();
    const kcore::gl::KtFrameBuffer frameBuffer;
    struct Unbind {
        const GlApi& gl;
        ~Unbind() {
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        }
    } unbind{gl};
    frameBuffer.Bind();
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture->Id(), 0);
    const kcore::gl::ScopedPackAlignment tight(1);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, frame.pack->Buffer());
    if (frame.packedInOrder)
        gl.ReadPixels(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height),
                      PackFormat(order), GL_UNSIGNED_BYTE, nullptr);
    else
        gl.ReadPixels(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height), GL_RGBA,
                      texture->Type(), nullptr);
    // Sends the frame's draws and its pack to the rasteriser, so that they run while the caller
    // builds the next frame.
    gl.Flush();
    // On a GL error the buffer goes back to the spares and the frame is not queued, so pending
    // still holds just the frames that started successfully.
    try {
        kcore::gl::CheckGLError();
    } catch (...) {
        spare.push_back(std::move(frame.pack));
        throw;
    }
    pending.push_back(std::move(frame));
}

// Tries the cheapest route first: mixing the pair straight into the planes. If there is no mix to
// take or DrawMix declines it, the pair is drawn into the canvas and the planes are made from the
// canvas's texture.
bool FrameReadBack::Impl::StartPlanes(const lib::Canvas& canvas, const YuvPlanes& format, bool rowsReversed,
                                      lib::FrameForPlanes* pair) {
    if (static_cast<int>(pending.size()) >= depth)
        throw std::logic_error("The read-back ring is full.");
    Frame frame;
    ReadRegion(canvas, frame.width, frame.height);
    frame.planes = true;
    if (frame.width == 0 || frame.height == 0) {
        // The pair is drawn even though no planes are read, so that the canvas does not stay
        // without its picture.
        if (pair)
            pair->Draw();
        pending.push_back(std::move(frame));
        return false;
    }
    const lib::YuvPlanesLayout layout =
        lib::YuvPlanesLayout::Of(static_cast<int>(frame.width), static_cast<int>(frame.height));
    const auto fits = [&](const std::unique_ptr<lib::YuvPlanesTargets>& targets) {
        return targets->Fits(layout);
    };
    const auto reuse = std::find_if(spareTargets.begin(), spareTargets.end(), fits);
    if (reuse != spareTargets.end()) {
        frame.targets = std::move(*reuse);
        spareTargets.erase(reuse);
    } else {
        frame.targets = std::make_unique<lib::YuvPlanesTargets>();
    }
    bool mixed = false;
    try {
        if (!planesPass)
            planesPass = std::make_unique<lib::YuvPlanesPass>();
        const lib::YuvPairMix* mix = pair ? pair->MixInto(canvas) : nullptr;
        mixed = mix && planesPass->DrawMix(*mix, layout, format, *frame.targets, rowsReversed);
        if (!mixed) {
            // This has to precede the planes pass, which samples the canvas's texture and would
            // otherwise read it without the pair's picture.
            if (pair)
                pair->Draw();
            planesPass->Draw(*canvas.Texture(), layout, format, *frame.targets, rowsReversed);
        }
        // Sends the draw to the rasteriser, so that it runs while the caller builds the next frame.
        Gl().Flush();
        kcore::gl::CheckGLError();
    } catch (...) {
        spareTargets.push_back(std::move(frame.targets));
        throw;
    }
    pending.push_back(std::move(frame));
    return mixed;
}

bool FrameReadBack::Impl::Finish(std::uint32_t size, BufferUnit unit, void* buffer) {
    if (pending.empty())
        throw std::logic_error("The read-back ring holds no frame.");
    // Taken off the ring before anything can throw, so a frame whose read fails is used up and the
    // next Finish moves on to the following one.
    Frame frame = std::move(pending.front());
    pending.pop_front();
    if (frame.targets) {
        struct KeepTargets {
            Impl& ring;
            Frame& frame;
            ~KeepTargets() { ring.spareTargets.push_back(std::move(frame.targets)); }
        } keep{*this, frame};
        const lib::YuvPlanesLayout layout =
            lib::YuvPlanesLayout::Of(static_cast<int>(frame.width), static_cast<int>(frame.height));
        // Planes are written whole or not at all, and size is compared with PlaneBytes whatever
        // unit says. A buffer that is too small stays untouched, yet the result is still true.
        if (size >= layout.PlaneBytes())
            frame.targets->Read(layout, static_cast<std::uint8_t*>(buffer));
        return true;
    }
    // A frame without a pack had nothing to read; planes tells an empty frame started by
    // StartPlanes from one started by Start or StartEmpty.
    if (!frame.pack)
        return frame.planes;
    // Declared before Unbind and therefore destroyed after it: the buffer is unmapped and unbound
    // by the time it returns to the spares, on exceptions as well.
    struct Keep {
        Impl& ring;
        Frame& frame;
        ~Keep() { ring.spare.push_back(std::move(frame.pack)); }
    } keep{*this, frame};
    const std::uint64_t count = PixelsThatFit(size, unit, frame.order, frame.bpc,
                                              std::uint64_t(frame.width) * std::uint64_t(frame.height));
    if (count == 0)
        return false;
    const GlApi& gl = Gl();
    struct Unbind {
        const GlApi& gl;
        bool mapped = false;
        ~Unbind() {
            if (mapped)
                gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    } unbind{gl};
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, frame.pack->Buffer());
    const void* mapped = gl.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    unbind.mapped = mapped != nullptr;
    kcore::gl::CheckGLError();
    if (!mapped)
        throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
    if (frame.rowsReversed) {
        // The copy Finish makes anyway, row by row from the last packed row up: the pixels that fit,
        // top row first, a part of a row last.
        const std::size_t rowBytes = std::size_t(frame.width) * std::size_t(ChannelCount(frame.order));
        const auto* from = static_cast<const std::uint8_t*>(mapped);
        auto* to = static_cast<std::uint8_t*>(buffer);
        // With width 4, height 3 and count 10, rows is 2: packed rows 2 and 1 are copied whole,
        // then the 2 remaining pixels come from row 0. When every row fits, rest is 0 and the row
        // index never drops below 0.
        const std::uint64_t rows = count / frame.width;
        for (std::uint64_t r = 0; r < rows; ++r)
            std::memcpy(to + r * rowBytes, from + (frame.height - 1 - r) * rowBytes, rowBytes);
        if (const std::uint64_t rest = count - rows * frame.width; rest > 0)
            std::memcpy(to + rows * rowBytes, from + (frame.height - 1 - rows) * rowBytes,
                        static_cast<std::size_t>(rest) * std::size_t(ChannelCount(frame.order)));
        return false;
    }
    if (frame.packedInOrder) {
        std::memcpy(buffer, mapped,
                    static_cast<std::size_t>(count) * static_cast<std::size_t>(ChannelCount(frame.order)));
        return false;
    }
    // The depth comes from the pack buffer, which was matched to the texture's type at the start,
    // so the canvas itself is no longer needed here.
    const std::int32_t sourceDepth =
        frame.pack->PixelType() == GL_FLOAT ? oxel::project::BPC_16BitFloat : oxel::project::BPC_8BitInteger;
    ConvertPixels(mapped, sourceDepth, buffer, frame.order, frame.bpc, count);
    return false;
}

// Frames still pending are dropped unread, and a Finish after this throws. The depth stays and the
// planes pass is made again on demand, so the ring can be used afterwards; ReleaseReadBack calls
// this with the engine's context current.
void FrameReadBack::Impl::Release() {
    pending.clear();
    spare.clear();
    spareTargets.clear();
    planesPass.reset();
}

FrameReadBack::FrameReadBack(int depth) : impl_(std::make_unique<Impl>()) {
    // At least one slot: with a depth of 0 the full test would hold for an empty ring and every
    // start would throw.
    impl_->depth = std::max(depth, 1);
}

FrameReadBack::~FrameReadBack() = default;

int FrameReadBack::Depth() const {
    return impl_->depth;
}

int FrameReadBack::Pending() const {
    return static_cast<int>(impl_->pending.size());
}

} // namespace oxel::glaro
