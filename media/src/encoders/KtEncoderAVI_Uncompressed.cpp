/*
 * Writes video frames into an AVI file as plain, uncompressed bottom-up DIB images. Initialize
 * checks the settings, registers a video stream with the writer's muxer and records the frame
 * geometry in the private state. PushFrame holds each frame to that geometry and hands the muxer a
 * list of row pieces. Initialize must succeed before frames are pushed, and Stop and Abort share
 * one ending.
 */
#include <media/KtEncoderAVI_Uncompressed.h>

#include "encoders/AVIEncoderState.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kstw::media {

struct KtEncoderAVI_Uncompressed::Impl : AVIEncoderState {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    std::size_t row = 0;    // bytes of a frame's pixels per row
    std::size_t stored = 0; // bytes per row in the file: DIB rows are padded to 4 bytes
    std::vector<fileio::OutputPiece> pieces;
};

KtEncoderAVI_Uncompressed::KtEncoderAVI_Uncompressed() : impl_(new (std::nothrow) Impl) {}
KtEncoderAVI_Uncompressed::~KtEncoderAVI_Uncompressed() = default;

int KtEncoderAVI_Uncompressed::Initialize(KtMediaFileWriterAVI* writer, int width, int height,
                                          double frameRate, BitDepth depth) {
    if (const int refused = AVIEncoderState::CanInitialize(impl_.get()))
        return refused;
    Impl& s = *impl_;
    AVIMuxer* muxer = AVIEncoderState::MuxerOf(writer);
    if (muxer == nullptr || (depth != Depth24 && depth != Depth32) || width <= 0 || height <= 0 ||
        !std::isfinite(frameRate) || frameRate <= 0.0)
        return kMediaSettingsRefused;
    // Length of a frame in units of 100 ns, fraction dropped: 25 fps gives 400000, 30 fps gives
    // 333333.
    const double duration = std::trunc(1000000.0 / frameRate * 10.0);
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 4
    // words or 16 bytes for 15 bytes of pixels. The arithmetic is 64-bit because width times depth
    // can overflow an int.
    const std::uint64_t stored =
        (static_cast<std::uint64_t>(width) * static_cast<unsigned>(depth) + 31) / 32 * 4;
    const std::uint64_t image = stored * static_cast<std::uint64_t>(height);
    if (duration < 1.0 || image > UINT32_MAX / 2)
        return kMediaSettingsRefused;

    wintypes::BITMAPINFOHEADER format;
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = height; // bottom-up
    format.biPlanes = 1;
    format.biBitCount = static_cast<std::uint16_t>(depth);
    format.biCompression = wintypes::BI_RGB;
    format.biSizeImage = static_cast<std::uint32_t>(image);
    if (wintypes::Failed(muxer->AddVideoStream(format, static_cast<std::int64_t>(duration), 0, nullptr, 0)))
        return kMediaSettingsRefused;

    // The record changes only once the muxer has accepted the stream, so a refused call leaves
    // these fields as they were.
    s.muxer = muxer;
    s.width = width;
    s.height = height;
    s.bytesPerPixel = depth / 8;
    s.row = static_cast<std::size_t>(width) * static_cast<std::size_t>(s.bytesPerPixel);
    s.stored = static_cast<std::size_t>(stored);
    s.state.initialised = true;
    return kMediaOk;
}

int KtEncoderAVI_Uncompressed::PushFrame(unsigned char* pixels, int stride, int width, int height,
                                         KtChannelOrder order) {
    if (const int refused = AVIEncoderState::CanPush(impl_.get()))
        return refused;
    Impl& s = *impl_;
    // The file's pixels must be what its header says: B,G,R for 24 bits, B,G,R,A for 32.
    const int bytesPerPixel = order == BGR ? 3 : order == BGRA ? 4 : 0;
    if (bytesPerPixel != s.bytesPerPixel || width != s.width || height != s.height || pixels == nullptr ||
        stride < 0 || static_cast<std::size_t>(stride) < s.row)
        return kMediaInvalidArgument;
    // The rows go to the file bottom row first, straight from the caller's buffer.
    static const std::uint8_t padding[4] = {};
    const std::size_t pad = s.stored - s.row;
    // Clearing keeps the vector's capacity, so later frames need no new allocation.
    s.pieces.clear();
    for (int y = height - 1; y >= 0; --y) {
        s.pieces.push_back({pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), s.row});
        if (pad > 0)
            s.pieces.push_back({padding, pad});
    }
    if (wintypes::Failed(s.muxer->WriteVideoChunk(s.pieces, true)))
        return kMediaVideoWriteFailed;
    return kMediaOk;
}

int KtEncoderAVI_Uncompressed::Abort() {
    return AVIEncoderState::Finish(impl_.get());
}

// PushFrame holds no frames back, so a normal stop has nothing more to write than an abort.
int KtEncoderAVI_Uncompressed::Stop() {
    return Abort();
}

} // namespace kstw::media
