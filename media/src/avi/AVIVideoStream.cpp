/*
 * Sets up one AVI video stream in the constructor, then delivers its frames as pixels, top row
 * first. The compression code in the stream's BITMAPINFOHEADER selects one of three set-up
 * methods, which fixes the size, aspect, channel order and codec_; GetFrame later uses codec_ to
 * choose the matching read method. Set-up failures are thrown, while failures of a single frame
 * come back as media result codes. Chunk positions and raw bytes come through riff_. scratch_ is
 * one working buffer shared by DV set-up and by the uncompressed and DirectShow reads, so calls on
 * one object must not overlap.
 */
#include "avi/AVIVideoStream.h"

#include "avi/AVIDirectShow.h"
#include "avi/AVIRiffReader.h"
#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"

#include <media/KtDVCodecInfo.h>
#include <media/KtMediaResult.h>

#include <codec/PictureConverter.h>
#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace kstw::media {

using namespace wintypes;

namespace {

// dwRate / dwScale as the text "%.2f" gives it, read back: 30000/1001 is 29.97, 24000/1001 23.98.
double RoundedFrameRate(std::uint32_t rate, std::uint32_t scale) {
    // The longest possible text, 4294967295.00, has 13 characters, so the buffer cannot run out.
    // to_chars and from_chars ignore the locale, so the decimal point is a dot both ways.
    char text[64];
    const double exact = static_cast<double>(rate) / static_cast<double>(scale);
    const auto printed = std::to_chars(text, text + sizeof text, exact, std::chars_format::fixed, 2);
    // Starts as the unrounded quotient, which is what the caller gets if the text does not parse.
    double value = exact;
    std::from_chars(text, printed.ptr, value);
    return value;
}

} // namespace

AVIVideoStream::AVIVideoStream(std::shared_ptr<AVIRiffReader> riff, std::shared_ptr<AVIDirectShow> directShow)
    : riff_(std::move(riff)), directShow_(std::move(directShow)) {
    std::vector<std::uint8_t> format;
    std::uint32_t suggestedBufferSize = 0;
    // The descriptor returned by Video() is dereferenced below, so it is fetched only once
    // VideoFormat has succeeded.
    if (!riff_ || Failed(riff_->VideoFormat(format, suggestedBufferSize)))
        throw ReadVideoHeaderException();
    const AVIStreamDescriptor& stream = *riff_->Video();

    // Frame numbers are int throughout this class, while the index counts in 64 bits; a larger
    // count is capped instead of wrapping to a negative one.
    frameCount_ = static_cast<int>(std::min<std::uint64_t>(riff_->VideoPositionCount(), INT_MAX));
    // Callers divide by the frame rate: a rate that is 0, or that rounds to 0.00, is refused.
    if (stream.Scale() == 0 || stream.Rate() == 0)
        throw InvalidFileFormatException();
    frameRate_ = RoundedFrameRate(stream.Rate(), stream.Scale());
    // Rate 1 over scale 300 is 0.0033, is printed as 0.00 and is refused here; 1 over 100 stays
    // 0.01 and passes.
    if (!(frameRate_ > 0.0))
        throw InvalidFileFormatException();

    const auto bitmap = LoadRecord<BITMAPINFOHEADER>(format.data(), format.size());
    // BI_RGB is taken out first, so a code that does not need DirectShow can only be DV in the
    // second test.
    if (bitmap.biCompression == BI_RGB)
        SetUpUncompressed(format);
    else if (!NeedsDirectShow(bitmap.biCompression))
        SetUpDV(format);
    else
        SetUpDirectShow(format);
}

AVIVideoStream::~AVIVideoStream() = default;

bool AVIVideoStream::NeedsDirectShow(std::uint32_t compression) {
    // The comparison is exact: just these two spellings of the DV code count, and a mixed-case one
    // goes to DirectShow.
    return compression != BI_RGB && compression != FourCC("dvsd") && compression != FourCC("DVSD");
}

void AVIVideoStream::SetUpUncompressed(const std::vector<std::uint8_t>& format) {
    const auto bitmap = LoadRecord<BITMAPINFOHEADER>(format.data(), format.size());
    // The magnitude of INT_MIN is 2147483648, one more than the int height_ can hold.
    if (bitmap.biHeight == INT_MIN)
        throw ReadVideoHeaderException();
    const std::int64_t height =
        bitmap.biHeight < 0 ? -static_cast<std::int64_t>(bitmap.biHeight) : bitmap.biHeight;
    // Checked with 4 bytes per pixel, the larger of the two output layouts, so that either layout
    // is covered.
    if (!codec::PictureFitsInt(bitmap.biWidth, height, 4))
        throw ReadVideoHeaderException();
    // A negative height in a DIB header means that the rows are stored top row first;
    // ReadUncompressed flips the picture otherwise.
    topDown_ = bitmap.biHeight < 0;
    width_ = bitmap.biWidth;
    height_ = static_cast<int>(height);
    // Kept as the header gives it. A depth other than 24 or 32 still yields a stream with size and
    // frame rate, but ReadUncompressed then answers each frame with kMediaUnexpected.
    pixelBitCount_ = bitmap.biBitCount;
    channelOrder_ = bitmap.biBitCount == 32 ? BGRA : BGR;
    displayAspect_ = {4, 3};
    pixelAspect_ = 1.0;
    fields_ = FieldsProgressive;
    codec_ = VideoUncompressed;
    codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed");
}

// Takes size, aspect and fields from the data of frame 0 and not from the stream format, so a
// stream whose first frame cannot be read or described cannot be opened.
void AVIVideoStream::SetUpDV(const std::vector<std::uint8_t>& format) {
    const auto bitmap = LoadRecord<BITMAPINFOHEADER>(format.data(), format.size());
    codec_ = VideoDV;
    pixelBitCount_ = 24;
    channelOrder_ = BGR;
    // The synthetic format of an 'iavs' stream has no size of its own.
    dvType_ = bitmap.biSize == 0 ? DVAVIType1 : DVAVIType2;

    AVIChunkLocation location;
    // Frame 0 is located directly and not through SourceFrame: if it is empty, there is no earlier
    // picture to stand in for it.
    if (Failed(riff_->LocateVideoFrame(0, location)) || location.bytes < DVDecoder::kMinFrameBytes)
        throw ExtractFrameException();
    // The cap bounds the allocation whatever chunk size the index claims.
    const std::size_t bytes = std::min<std::size_t>(location.bytes, DVDecoder::kMaxFrameBytes);
    scratch_.resize(bytes);
    if (!riff_->ReadAt(location.offset, scratch_.data(), bytes))
        throw ExtractFrameException();

    dvDecoder_ = std::make_unique<DVDecoder>();
    DVFrameDescription description;
    if (!dvDecoder_->Describe(scratch_.data(), bytes, description))
        throw DecodeFrameException();
    width_ = description.width;
    height_ = description.height;
    displayAspect_ = description.aspect;
    const bool wide = description.aspect == KtDisplayAspectRatio{16, 9};
    // The ratios bring 704 of the stored columns to the display aspect: 704 * 10/11 = 640, and
    // 640:480 is 4:3; 704 * 16/11 = 1024, and 1024:576 is 16:9. Other heights leave pixelAspect_
    // as it was.
    if (height_ == 480)
        pixelAspect_ = wide ? 40.0 / 33.0 : 10.0 / 11.0;
    else if (height_ == 576)
        pixelAspect_ = wide ? 16.0 / 11.0 : 12.0 / 11.0;
    fields_ = description.fields;

    // Sound inside the frames is reported for type 1 only. If it cannot be described,
    // embeddedAudio_ stays empty and the stream still opens as silent.
    if (dvType_ == DVAVIType1 && description.hasAudio) {
        DVAudioDescription audio;
        if (DVDemultiplexer::DescribeAudio(scratch_.data(), bytes, audio))
            embeddedAudio_ = audio;
    }
    // Built last because it records whether embeddedAudio_ was filled in above.
    codecInfo_ = std::make_shared<KtDVCodecInfo>("DV", dvType_, description.mode, description.difFrameSize,
                                                 embeddedAudio_.has_value());
}

void AVIVideoStream::SetUpDirectShow(const std::vector<std::uint8_t>& format) {
    const auto bitmap = LoadRecord<BITMAPINFOHEADER>(format.data(), format.size());
    if (!codec::PictureFitsInt(bitmap.biWidth, bitmap.biHeight, 4))
        throw ReadVideoHeaderException();
    width_ = bitmap.biWidth;
    height_ = bitmap.biHeight;
    displayAspect_ = {4, 3};
    fields_ = FieldsProgressive;
    // Depths below 24 are raised to 24, so a header that says 12 or 16 is treated as 24-bit output
    // in the size tests below and in ReadDirectShow.
    pixelBitCount_ = std::max<int>(bitmap.biBitCount, 24);

    // The code affects only the reported codec. None of the three values may be VideoUncompressed
    // or VideoDV, since GetFrame would then take the wrong read path.
    const std::uint32_t fourcc = bitmap.biCompression;
    if (fourcc == FourCC("DIV3") || fourcc == FourCC("DIV4") || fourcc == FourCC("DIV5") ||
        fourcc == FourCC("DX50") || fourcc == FourCC("DIVX")) {
        codec_ = VideoDivX;
        codecInfo_ = std::make_shared<GenericCodecInfo>("DivX Video", 0.0);
    } else if (fourcc == FourCC("MJPG")) {
        codec_ = VideoMotionJPEG;
        codecInfo_ = std::make_shared<GenericCodecInfo>("Motion JPEG", 0.0);
    } else {
        codec_ = VideoUnknown;
        codecInfo_ = std::make_shared<UnknownCodecInfo>(FourCCText(fourcc));
    }

    // The constructor accepts a null session; it becomes an error only here, where the stream
    // cannot be decoded without one.
    if (!directShow_)
        throw InvalidFileFormatException();
    const int stream = directShow_->EnableFirstVideoStream();
    int bytes = 0;
    // The position is set to 0 again after the size query, so set-up ends at the first frame
    // whatever the query did to the position.
    if (!directShow_->SetPosition(stream, 0, 1) || !directShow_->FrameBufferSize(stream, bytes) ||
        !directShow_->SetPosition(stream, 0, 1))
        throw InvalidFileFormatException();
    // The buffer size must match tightly packed pixels exactly. For 720x480, 345600 pixels,
    // 1382400 bytes means four per pixel and 1036800 three. Rows padded to 4 bytes match neither:
    // at width 322 a 24-bit row has 966 bytes, padded 968.
    const std::int64_t pixels = static_cast<std::int64_t>(width_) * height_;
    const bool fourBytes = bytes == pixels * 4 && (pixelBitCount_ == 24 || pixelBitCount_ == 32);
    const bool threeBytes = bytes == pixels * 3 && pixelBitCount_ == 24;
    if (!fourBytes && !threeBytes)
        throw InvalidFileFormatException();
    // Four bytes per pixel count as BGRA only at 32 bits; at 24 bits the fourth byte is filler and
    // the order is reported as RGB.
    channelOrder_ = fourBytes && pixelBitCount_ == 32 ? BGRA : RGB;
    // Stored only after the checks above have passed; ReadDirectShow refuses to run while they
    // hold their initial values.
    dsStream_ = stream;
    dsFrameBytes_ = bytes;
}

int AVIVideoStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                             int* bytesWritten, int /*alpha*/) {
    if (!riff_ || !riff_->IsOpen())
        return kMediaNotOpen;
    // The read methods below write a full picture without looking at bufferBytes again, so this
    // check has to come first.
    if (const int refused = CheckFrameRequest(frame, channels, buffer, bufferBytes); refused != kMediaOk)
        return refused;

    int result = kMediaOk;
    switch (codec_) {
    case VideoUncompressed:
        result = ReadUncompressed(frame, channels, buffer);
        break;
    case VideoDV:
        result = ReadDV(frame, channels, buffer);
        break;
    // Covers all the codecs that SetUpDirectShow assigns, the unknown one included.
    default:
        result = ReadDirectShow(frame, channels, buffer);
        break;
    }
    // The count is set on success only; after a failure the caller's variable is unchanged.
    if (result == kMediaOk && bytesWritten != nullptr)
        *bytesWritten = FrameBufferSize(channels);
    return result;
}

// Walks back from frame to the nearest chunk with data. With chunk sizes 500, 0, 0, a request for
// frame 2 tries 2 and 1, then returns the chunk of frame 0. offset and bytes are written only on
// success.
int AVIVideoStream::SourceFrame(int frame, std::uint64_t& offset, std::uint32_t& bytes) {
    for (int f = frame; f >= 0; --f) {
        AVIChunkLocation location;
        // A failed lookup ends the walk at once; only an empty chunk counts as a repeat.
        if (Failed(riff_->LocateVideoFrame(f, location)))
            return kMediaFrameUnreadable;
        if (location.bytes > 0) {
            offset = location.offset;
            bytes = location.bytes;
            return kMediaOk;
        }
    }
    // Nothing before it to repeat.
    return kMediaFrameUnreadable;
}

int AVIVideoStream::ReadUncompressed(int frame, KtImageChannels channels, std::uint8_t* buffer) {
    if (pixelBitCount_ != 24 && pixelBitCount_ != 32)
        return kMediaUnexpected;
    std::uint64_t offset = 0;
    std::uint32_t bytes = 0;
    if (const int result = SourceFrame(frame, offset, bytes); result != kMediaOk)
        return result;

    // Rows are DIB rows padded to 4 bytes; some writers store them packed. The chunk tells which.
    const int inPixel = pixelBitCount_ / 8;
    const int outPixel = channels == FourChannels ? 4 : 3;
    const std::int64_t packedRow = static_cast<std::int64_t>(width_) * inPixel;
    // At width 5 and 24 bits a row has 15 bytes, padded to 16. At 32 bits the two lengths are
    // equal.
    const std::int64_t paddedRow = (packedRow + 3) / 4 * 4;
    std::int64_t stride = 0;
    // The padded length is tried first, because a padded chunk would also pass the packed test and
    // come out skewed. For 5x10 at 24 bits, 160 bytes or more means stride 16, 150 to 159 means
    // stride 15, and less is unreadable.
    if (bytes >= paddedRow * height_)
        stride = paddedRow;
    else if (bytes >= packedRow * height_)
        stride = packedRow;
    else
        return kMediaFrameUnreadable;
    const auto frameBytes = static_cast<std::size_t>(stride * height_);
    const std::size_t outRow = static_cast<std::size_t>(width_) * static_cast<std::size_t>(outPixel);

    // Needs rows without padding as well as equal pixel sizes: width 720 at 24 bits gives 2160
    // both ways, while width 5 with stride 16 takes the copying path.
    if (inPixel == outPixel && static_cast<std::size_t>(stride) == outRow) {
        // Same layout: read straight into the caller's buffer and turn it top row first in place.
        if (!riff_->ReadAt(offset, buffer, frameBytes))
            return kMediaFrameUnreadable;
        if (!topDown_) {
            scratch_.resize(outRow);
            // Swaps rows from both ends inward, with scratch_ holding one row; with an odd height
            // the middle row stays in place.
            for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
                std::uint8_t* a = buffer + static_cast<std::size_t>(top) * outRow;
                std::uint8_t* b = buffer + static_cast<std::size_t>(bottom) * outRow;
                std::memcpy(scratch_.data(), a, outRow);
                std::memcpy(a, b, outRow);
                std::memcpy(b, scratch_.data(), outRow);
            }
        }
        return kMediaOk;
    }

    // Never allocate for a chunk that the file does not hold.
    if (!riff_->Contains(offset, frameBytes))
        return kMediaFrameUnreadable;
    scratch_.resize(frameBytes);
    if (!riff_->ReadAt(offset, scratch_.data(), frameBytes))
        return kMediaFrameUnreadable;
    for (int row = 0; row < height_; ++row) {
        // In a bottom-up picture of 480 rows, output row 0 comes from stored row 479.
        const int sourceRow = topDown_ ? row : height_ - 1 - row;
        const std::uint8_t* in =
            scratch_.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(stride);
        std::uint8_t* out = buffer + static_cast<std::size_t>(row) * outRow;
        if (inPixel == outPixel) {
            // Copies outRow bytes and not stride, which leaves the row padding behind.
            std::memcpy(out, in, outRow);
        } else if (outPixel == 4) {
            for (int x = 0; x < width_; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                // The source has no alpha, so the pixel is made opaque.
                out[3] = 255;
            }
        } else {
            // The fourth byte of each stored pixel is skipped.
            for (int x = 0; x < width_; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
    return kMediaOk;
}

int AVIVideoStream::ReadDV(int frame, KtImageChannels channels, std::uint8_t* buffer) {
    // The decoder reads the frames after this one too, to decode them ahead on its threads.
    const DVFrameReader read = [this](int number, std::uint8_t* buffer, std::size_t capacity,
                                      std::size_t& bytes) {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        // A chunk too short to be a DV frame counts as unreadable, just like one that cannot be
        // located.
        if (SourceFrame(number, offset, size) != kMediaOk || size < DVDecoder::kMinFrameBytes)
            return false;
        // buffer is the lambda's own parameter here, for raw DV data, and hides the picture buffer
        // of the enclosing method. Data beyond capacity is left out.
        bytes = std::min<std::size_t>(size, capacity);
        return riff_->ReadAt(offset, buffer, bytes);
    };
    switch (dvDecoder_->DecodeFrame(frame, frameCount_, read, buffer, width_, height_, channels)) {
    case DVDecodeResult::Decoded:
        return kMediaOk;
    case DVDecodeResult::Unreadable:
        return kMediaFrameUnreadable;
    case DVDecodeResult::Undecodable:
        break;
    }
    return kMediaFrameUndecodable;
}

int AVIVideoStream::ReadDirectShow(int frame, KtImageChannels channels, std::uint8_t* buffer) {
    if (!directShow_ || dsStream_ < 0 || dsFrameBytes_ <= 0)
        return kMediaFrameUnreadable;
    // An empty chunk is a dropped frame: it shows the picture before it, as with the other codecs
    // (the decoder has no picture of its own for it, and none at all past the last one). A frame the
    // index cannot place is no dropped frame but an unreadable one: a damaged index may stand for
    // billions of frames, which the walk back would otherwise step through one by one.
    int source = frame;
    for (;;) {
        AVIChunkLocation location;
        if (Failed(riff_->LocateVideoFrame(source, location)))
            return kMediaFrameUnreadable;
        // Unlike SourceFrame, the walk accepts frame 0 even when it is empty and leaves it to the
        // decoder to deliver a picture or fail.
        if (source == 0 || location.bytes > 0)
            break;
        --source;
    }
    if (!directShow_->SetPosition(dsStream_, source, -1))
        return kMediaFrameUnreadable;
    scratch_.resize(static_cast<std::size_t>(dsFrameBytes_));
    int dataBytes = 0;
    if (!directShow_->NextFrame(dsStream_, scratch_.data(), dsFrameBytes_, dataBytes))
        return kMediaFrameUndecodable;

    // The reading library delivers top-down rows of B,G,R or B,G,R,X / B,G,R,A.
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // Set-up accepted only 3 or 4 times the pixel count, so the division is exact.
    const std::size_t inPixel = static_cast<std::size_t>(dsFrameBytes_) / pixels;
    // scratch_ is reused between calls, so a short delivery would leave bytes of an earlier
    // picture at its end.
    if ((inPixel != 3 && inPixel != 4) || dataBytes < dsFrameBytes_)
        return kMediaFrameUndecodable;
    // In 24-bit output with four bytes per pixel the fourth byte is filler, so 255 is written in
    // its place.
    const bool sourceAlpha = inPixel == 4 && pixelBitCount_ == 32;
    const std::uint8_t* in = scratch_.data();
    std::uint8_t* out = buffer;
    for (std::size_t i = 0; i < pixels; ++i, in += inPixel) {
        if (channels == FourChannels) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = sourceAlpha ? in[3] : 255;
            out += 4;
        } else {
            // Three-channel output reverses the order: a pixel stored as 10, 20, 30 is written as
            // 30, 20, 10. The four-channel branch keeps the stored order.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out += 3;
        }
    }
    return kMediaOk;
}

} // namespace kstw::media
