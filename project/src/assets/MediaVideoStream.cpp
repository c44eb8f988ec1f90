/*
 * Delivers frames of one video stream from a shared reader, numbered either as in the source or at
 * a rate the caller picks, with the asset's overrides for rate, fields and pixel aspect ratio
 * applied. A frame request takes the asset's lock, maps and checks the frame number, turns away
 * frames the reader does not have, and only then takes the reader's lock to decode. Keeping that
 * lock order prevents a deadlock between two threads. The overload with a bounding box also
 * shrinks large frames, decoding into a scratch buffer the caller keeps and scaling with Qt.
 */
#include <project/MediaVideoStream.h>

#include <media/KtMediaResult.h>

#include "MediaAssetShared.h"
#include "SharedMediaFile.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace oxel::project {

using kcore::thread::KtScopedLock;
using namespace kstw::media;

namespace {
// A rate a frame count can be divided by: below 1 (zero, negative, not a number) counts as 1.
double UsableRate(double rate) {
    return rate >= 1.0 ? rate : 1.0;
}

// trunc(value) as an int, saturating instead of overflowing.
int TruncatedInt(double value) {
    // Written as a negation so that a value that is not a number enters too; it is not below 0 and
    // gives 0, while anything at or under the smallest int gives the smallest int.
    if (!(value > std::numeric_limits<int>::min()))
        return value < 0 ? std::numeric_limits<int>::min() : 0;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value));
}

// Whether every pixel of count B, G, R, A pixels has alpha 255: its premultiplied form is then
// the same bytes.
bool Opaque(const std::uint8_t* pixels, std::size_t count) {
    // ANDs all pixels together instead of testing each one: alphas 255 and 254 leave 254 in the
    // top byte, so the answer is false. With no pixels the answer is true.
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel;
        // Copied rather than read through a cast pointer, so the buffer needs no alignment.
        std::memcpy(&pixel, pixels + 4 * i, 4);
        all &= pixel;
    }
    // On a little-endian machine the fourth byte in memory, the alpha of B, G, R, A, is the top
    // byte of the integer.
    return (all >> 24) == 0xFFu;
}
} // namespace

// Holding the file keeps the reader from being released while a stream of it is in use.
MediaVideoStream::MediaVideoStream(std::shared_ptr<MediaAssetShared> asset,
                                   std::shared_ptr<SharedMediaFile> file, KtVideoStreamPtr source)
    : asset_(std::move(asset)), file_(std::move(file)), source_(std::move(source)) {}

MediaVideoStream::~MediaVideoStream() = default;

// Makes a stream on a freshly opened reader with a reader lock of its own. Overrides, counted
// frames and the asset lock stay shared with this stream, so a changed override shows in both.
// Null when the file cannot be opened again or has no video stream.
std::shared_ptr<MediaVideoStream> MediaVideoStream::OwnReader() const {
    const std::shared_ptr<SharedMediaFile> file = file_->OpenAgain();
    if (!file)
        return nullptr;
    auto source = file->Find<kstw::media::KtAbstractVideoStream>(kstw::media::StreamVideo);
    if (!source)
        return nullptr;
    return std::shared_ptr<MediaVideoStream>(new MediaVideoStream(asset_, file, std::move(source)));
}

std::wstring MediaVideoStream::FileName() const {
    kcore::thread::KtScopedLock guard(file_->Lock());
    return file_->File() != nullptr ? file_->File()->FileName() : std::wstring();
}

int MediaVideoStream::Width() const {
    return source_->Width();
}
int MediaVideoStream::Height() const {
    return source_->Height();
}
// The larger of the two counts: if the reader reports 90 frames and 100 were counted, the answer
// is 100, and frames 90 to 99 are the ones Lost picks out.
int MediaVideoStream::FrameCount() const {
    return std::max(source_->FrameCount(), asset_->countedFrames.load());
}

// Callers check the number against FrameCount first, so this tells a frame that exists but cannot
// be read from one that is out of range.
bool MediaVideoStream::Lost(int frame) const {
    return frame >= source_->FrameCount();
}

// The override wins over the stream's own rate. The result is at least 1, so it can be divided by.
double MediaVideoStream::SourceRate() const {
    const MediaAsset::OverrideOptions& o = asset_->overrides;
    return UsableRate(o.OverrideFrameRate ? o.FrameRate.load() : source_->FrameRate());
}

// Length of the stream when played at another rate: 100 source frames at 25 give 200 at rate 50.
// Fractions are dropped, so 100 frames at 30 give 83 at rate 25. A rate that is zero, negative or
// not a number gives 0.
int MediaVideoStream::FrameCount(double rate) const {
    if (!(rate > 0.0))
        return 0;
    return TruncatedInt(FrameCount() * (rate / SourceRate()));
}

double MediaVideoStream::FrameRate() const {
    return SourceRate();
}
double MediaVideoStream::OriginalFrameRate() const {
    return UsableRate(source_->FrameRate());
}

PAR MediaVideoStream::AspectRatio() const {
    const MediaAsset::OverrideOptions& o = asset_->overrides;
    return o.OverridePAR ? o.PAR.load() : OriginalAspectRatio();
}

PAR MediaVideoStream::OriginalAspectRatio() const {
    // MPEG-2 HD at 1440 x 1080 is anamorphic whatever the stream claims.
    if (source_->Codec() == VideoMPEG)
        return source_->Width() == 1440 && source_->Height() == 1080 ? PAR_Anamorphic4to3 : PAR_Square;
    // A value that reads as PAR_Custom is reported as square pixels, so this function never
    // returns PAR_Custom.
    const PAR par = AudioVideoSettings::PARFromValue(source_->PixelAspectRatio());
    return par == PAR_Custom ? PAR_Square : par;
}

VideoFields MediaVideoStream::FieldsType() const {
    const MediaAsset::OverrideOptions& o = asset_->overrides;
    return o.OverrideFields ? o.Fields.load() : OriginalFieldsType();
}

VideoFields MediaVideoStream::OriginalFieldsType() const {
    switch (source_->Fields()) {
    case FieldsLowerFirst:
        return VideoFields_LowerFieldFirst;
    case FieldsUpperFirst:
        return VideoFields_UpperFieldFirst;
    // Any other field value the stream reports counts as progressive.
    default:
        return VideoFields_Progressive;
    }
}

KtVideoCodec MediaVideoStream::Codec() const {
    return source_->Codec();
}
KtCodecInfoPtr MediaVideoStream::CodecInfo() const {
    return source_->CodecInfo();
}
int MediaVideoStream::PixelBitCount() const {
    return source_->PixelBitCount();
}
KtChannelOrder MediaVideoStream::PixelChannelOrder() const {
    return source_->PixelChannelOrder();
}
int MediaVideoStream::FrameBufferSize(KtImageChannels channels) const {
    return source_->FrameBufferSize(channels);
}

// Expects the asset lock to be held and the frame number to be checked already. Only the lowest
// bit of singleFrame reaches the source: 3 passes 1, 2 passes 0.
int MediaVideoStream::ReadSource(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferSize,
                                 int* bytesWritten, int singleFrame) const {
    KtScopedLock reader(file_->Lock());
    return source_->GetFrame(frame, channels, buffer, bufferSize, bytesWritten, singleFrame & 1);
}

// Turns a frame number at the given rate into a source frame. With 100 source frames at 25 and
// rate 50, frame 199 maps to 99.5 and so to 99, while frame 200 is refused. The range check also
// protects the division, as a rate that is not positive has a frame count of 0. On false, mapped
// is left untouched.
bool MediaVideoStream::MapFrame(double rate, int frame, int& mapped) const {
    if (frame < 0 || frame >= FrameCount(rate))
        return false;
    mapped = TruncatedInt(frame * (SourceRate() / rate));
    return true;
}

// Takes source frame numbers, with no mapping. A number beyond the count is out of range; one that
// is counted but missing from the reader is unreadable.
int MediaVideoStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferSize,
                               int* bytesWritten, int singleFrame) const {
    KtScopedLock guard(asset_->lock);
    if (frame < 0 || frame >= FrameCount())
        return kMediaOutOfRange;
    if (Lost(frame))
        return kMediaFrameUnreadable;
    return ReadSource(frame, channels, buffer, bufferSize, bytesWritten, singleFrame);
}

int MediaVideoStream::GetFrame(double rate, int frame, KtImageChannels channels, std::uint8_t* buffer,
                               int bufferSize, int* bytesWritten, int singleFrame) const {
    KtScopedLock guard(asset_->lock);
    int mapped = 0;
    if (!MapFrame(rate, frame, mapped))
        return kMediaOutOfRange;
    if (Lost(mapped))
        return kMediaFrameUnreadable;
    return ReadSource(mapped, channels, buffer, bufferSize, bytesWritten, singleFrame);
}

int MediaVideoStream::GetFramePlanes(double rate, int frame, int maxWidth, int maxHeight,
                                     KtFramePlanes& planes, int singleFrame) const {
    if (maxWidth < 1 || maxHeight < 1)
        return kMediaInvalidArgument;
    KtScopedLock guard(asset_->lock);
    int mapped = 0;
    if (!MapFrame(rate, frame, mapped))
        return kMediaOutOfRange;
    if (Lost(mapped))
        return kMediaFrameUnreadable;
    // Nothing is scaled on this path, so a frame larger than the box in either direction is
    // refused, and so is a 32-bit one. The GetFrame overload with a box takes both.
    if (source_->Width() > maxWidth || source_->Height() > maxHeight || source_->PixelBitCount() == 32)
        return kMediaUnsupported;
    KtScopedLock reader(file_->Lock());
    return KtMediaGetFramePlanes(*source_, mapped, planes, singleFrame & 1);
}

// Fits the frame into the box with its proportions kept: 3840 x 2160 in a box of 1920 x 1920 comes
// out as 1920 x 1080. A smaller frame is not enlarged. Output is four channels per pixel. The
// width and height pointers may be null and are written only on success.
int MediaVideoStream::GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                               boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                               const boost::shared_array<std::uint8_t> destination, unsigned destinationSize,
                               int* width, int* height, int singleFrame) const {
    if (maxWidth < 1 || maxHeight < 1)
        return kMediaInvalidArgument;
    KtScopedLock guard(asset_->lock);
    int mapped = 0;
    if (!MapFrame(rate, frame, mapped))
        return kMediaOutOfRange;
    if (Lost(mapped))
        return kMediaFrameUnreadable;
    const int w = source_->Width();
    const int h = source_->Height();
    const int flag = singleFrame & 1;

    // A frame that already fits is decoded straight into the destination, without touching the
    // scratch buffer.
    if (w <= maxWidth && h <= maxHeight) {
        int result = 0;
        {
            KtScopedLock reader(file_->Lock());
            result = source_->GetFrame(mapped, FourChannels, destination.get(),
                                       static_cast<int>(destinationSize), nullptr, flag);
        }
        if (result == kMediaOk) {
            if (width)
                *width = w;
            if (height)
                *height = h;
        }
        return result;
    }

    const int need = source_->FrameBufferSize(FourChannels);
    if (need <= 0)
        return kMediaUnexpected;
    // The scratch buffer only grows, so a caller that passes the same one each time pays for the
    // allocation once per larger frame size.
    if (scratchSize < static_cast<unsigned>(need)) {
        scratch.reset(new std::uint8_t[need]);
        scratchSize = static_cast<unsigned>(need);
    }
    int result = 0;
    {
        // The reader's lock covers only the decoding, so other users of the file can read while
        // this frame is scaled. The asset lock stays held to the end.
        KtScopedLock reader(file_->Lock());
        result = source_->GetFrame(mapped, FourChannels, scratch.get(), static_cast<int>(scratchSize),
                                   nullptr, flag);
    }
    if (result != kMediaOk)
        return result;

    // Four-channel frames are B, G, R, A: in memory the layout of Qt's 32-bit ARGB. Smooth scaling
    // works on premultiplied pixels, which an opaque frame (every frame of a video without alpha)
    // is already: scaled from the decoded frame itself, it spares a premultiplied copy of the whole
    // frame at each picture (33 MB at 2160 lines), whose pages the allocator may hand out fresh each
    // time; faulting them in cost a 2160-line clip's read-ahead as much as the scaling.
    const bool opaque = Opaque(scratch.get(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Wraps the scratch buffer without copying it, so the buffer has to outlive this image.
    const QImage full(scratch.get(), w, h, w * 4,
                      opaque ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    QImage scaled = full.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Callers get straight alpha like an unscaled frame, converted in the scaled picture's own rows.
    if (scaled.format() != QImage::Format_ARGB32)
        scaled.convertTo(QImage::Format_ARGB32);
    const std::size_t row = static_cast<std::size_t>(scaled.width()) * 4;
    const std::size_t bytes = row * static_cast<std::size_t>(scaled.height());
    // A frame cut short would look like a whole one to the caller.
    if (!destination || destinationSize < bytes)
        return kMediaBufferTooSmall;
    // Copied row by row, so the destination is packed at width * 4 bytes whatever row step the
    // image uses.
    for (int y = 0; y < scaled.height(); ++y)
        std::memcpy(destination.get() + y * row, scaled.constScanLine(y), row);
    if (width)
        *width = scaled.width();
    if (height)
        *height = scaled.height();
    return kMediaOk;
}

} // namespace oxel::project
