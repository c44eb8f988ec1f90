/*
 * Compresses BGR pictures to DV and writes each one as a video chunk of the AVI writer's
 * multiplexer. Initialize fixes the system, and with it the only picture height and encoded size
 * that PushFrame accepts. Nothing is held back between frames, so finishing only changes the
 * state.
 */
#include <media/KtEncoderAVI_DV.h>

#include "encoders/AVIEncoderState.h"

#include <encode/DvEncoder.h>

#include <new>
#include <vector>

namespace kstw::media {

namespace {
constexpr int kDvWidth = 720;
constexpr std::size_t kFrameBuffer = 144000;
} // namespace

struct KtEncoderAVI_DV::Impl : AVIEncoderState {
    std::unique_ptr<encode::DvEncoder> encoder;
    std::vector<std::uint8_t> frame;
    Type type = PAL;
    FrameAspectRatio aspect = Normal;

    // Both sizes follow from type, so type must be set before either is asked for.
    int Height() const { return type == PAL ? 576 : 480; }
    int FrameBytes() const { return type == PAL ? 144000 : 120000; }
};

KtEncoderAVI_DV::KtEncoderAVI_DV() : impl_(new (std::nothrow) Impl) {}
KtEncoderAVI_DV::~KtEncoderAVI_DV() = default;

int KtEncoderAVI_DV::Initialize(KtMediaFileWriterAVI* writer, Type type, FrameAspectRatio aspect) {
    if (const int refused = AVIEncoderState::CanInitialize(impl_.get()))
        return refused;
    Impl& s = *impl_;
    AVIMuxer* muxer = AVIEncoderState::MuxerOf(writer);
    if (muxer == nullptr || (type != PAL && type != NTSC))
        return kMediaSettingsRefused;
    auto encoder = encode::DvEncoder::Create();
    if (!encoder)
        return kMediaEncoderCreateFailed;
    // Set before the format is filled in, because Height() below reads it.
    s.type = type;
    s.aspect = aspect;

    wintypes::BITMAPINFOHEADER format;
    format.biSize = sizeof format;
    format.biWidth = kDvWidth;
    format.biHeight = s.Height();
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = wintypes::FourCC("dvsd");
    // The uncompressed picture: 2160 is 720 pixels of 3 bytes, so 576 rows give 1244160 bytes.
    format.biSizeImage = static_cast<std::uint32_t>(s.Height() * 2160);
    const std::int64_t frameDuration = type == PAL ? 400000 : 333660;
    if (wintypes::Failed(muxer->AddVideoStream(format, frameDuration, 0, nullptr, 0)))
        return kMediaSettingsRefused;

    // The muxer and encoder are kept only once the stream exists; after an earlier failure the
    // record is still uninitialised and Initialize can be called again.
    s.muxer = muxer;
    s.encoder = std::move(encoder);
    // Sized for the larger PAL frame; an NTSC frame fills only the first 120000 bytes.
    s.frame.assign(kFrameBuffer, 0);
    s.state.initialised = true;
    return kMediaOk;
}

int KtEncoderAVI_DV::PushFrame(unsigned char* pixels, int stride, int width, int height,
                               KtChannelOrder order) {
    if (const int refused = AVIEncoderState::CanPush(impl_.get()))
        return refused;
    Impl& s = *impl_;
    // A row needs at least 2160 bytes. This also refuses negative strides, so bottom-up pictures
    // cannot be passed that way.
    if (order != BGR || width != kDvWidth || height != s.Height() || pixels == nullptr ||
        stride < 3 * kDvWidth)
        return kMediaInvalidArgument;
    const int produced =
        s.encoder->Encode(pixels, stride, s.frame.data(), static_cast<int>(s.frame.size()), kDvWidth, height,
                          s.aspect == Wide ? encode::kDvWideScreen : 0, codec::PixelLayout::BGR);
    // Any other count, an error code included, stops here, before a chunk reaches the file.
    if (produced != s.FrameBytes())
        return kMediaDVFrameSizeWrong;
    if (wintypes::Failed(s.muxer->WriteVideoChunk(s.frame.data(), static_cast<std::size_t>(produced), true)))
        return kMediaVideoWriteFailed;
    return kMediaOk;
}

int KtEncoderAVI_DV::Abort() {
    return AVIEncoderState::Finish(impl_.get());
}

// The same as Abort, since each accepted frame has already been handed to the muxer.
int KtEncoderAVI_DV::Stop() {
    return Abort();
}

} // namespace kstw::media
