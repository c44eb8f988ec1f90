/*
 * Describes one video stream at construction and later fetches single frames by number through the
 * shared reader. The constructor selects a 24-bit RGB output first, since the row stride found
 * there is needed to check the picture size and to walk the rows of each sample. It then derives
 * frame rate, aspect ratios, frame count and codec from the stream's type and attributes. A
 * request is honoured only while the reader is in the session the stream was made in; each one
 * sets its own range, so frames can be asked for in any order.
 */
#include "wm/WindowsMediaVideoStream.h"

#include "core/CodecInfo.h"

#include <wintypes/MediaRecords.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kstw::media {

using namespace windowsmedia;

namespace {

// The tolerance grows with the smaller value, and the added 1.0 keeps it from vanishing near zero.
// Around 12/11 it is about 2e-12, so only rounding noise is forgiven and 1.09 does not match.
bool Matches(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

} // namespace

// The session is read through the member because the parameter has been moved from by then;
// reader_ must therefore be initialised before session_.
WindowsMediaVideoStream::WindowsMediaVideoStream(std::shared_ptr<WMSyncReader> reader,
                                                 std::uint16_t streamNumber, const WMMediaType& type,
                                                 std::uint32_t bitrate)
    : reader_(std::move(reader)), session_(reader_->Session()), streamNumber_(streamNumber) {
    if (type.formatType != WMFormatType::VideoInfo)
        throw std::runtime_error("Invalid formatttype");
    reader_->SetReadStreamSamples(streamNumber_, false);
    SelectOutput();

    const wintypes::BITMAPINFOHEADER& bitmap = type.video.bmiHeader;
    width_ = bitmap.biWidth;
    height_ = bitmap.biHeight;
    pixelBitCount_ = bitmap.biBitCount;
    channelOrder_ = BGR;
    fields_ = FieldsProgressive;
    // A picture of no rows or an unknown frame duration describes nothing that can be shown.
    if (width_ <= 0 || height_ <= 0 || static_cast<std::int64_t>(rowStride_) * height_ > INT_MAX)
        throw std::runtime_error("Cannot select uncompressed 24-bit RGB output format");
    if (type.video.AvgTimePerFrame <= 0)
        throw std::runtime_error("Invalid frame rate");
    // Frame durations are in units of 100 ns: 400000 gives 25 frames per second.
    frameRate_ = 10000000.0 / static_cast<double>(type.video.AvgTimePerFrame);

    std::uint32_t x = 0;
    std::uint32_t y = 0;
    try {
        x = static_cast<std::uint32_t>(Attribute("AspectRatioX", WMAttrType::DWORD));
        y = static_cast<std::uint32_t>(Attribute("AspectRatioY", WMAttrType::DWORD));
    } catch (const std::runtime_error&) {
        // Aspect attributes are optional. If either cannot be read both become 0, so a lone X is
        // never paired with a missing Y, and the helpers below answer 1:1 and 1.0.
        x = y = 0;
    }
    displayAspect_ = DisplayAspectFor(x, y);
    pixelAspect_ = PixelAspectFor(x, y);

    // Unlike the aspect ratio this attribute is required: without it the exception leaves the
    // constructor.
    const std::uint64_t frames = Attribute("NumberOfFrames", WMAttrType::QWORD);
    if (frames > static_cast<std::uint64_t>(INT32_MAX))
        throw std::out_of_range("Frame count is larger than INT32_MAX");
    frameCount_ = static_cast<int>(frames);

    const std::string fourCC = wintypes::FourCCText(type.subtype);
    const char* name = nullptr;
    if (fourCC == "WMV1")
        name = "Windows Media Video 7";
    else if (fourCC == "WMV2")
        name = "Windows Media Video 8";
    else if (fourCC == "WMV3")
        name = "Windows Media Video 9";
    // An unrecognised code does not refuse the stream; it is reported as unknown together with its
    // four-character text.
    if (name != nullptr) {
        codec_ = VideoWMV;
        codecInfo_ = std::make_shared<GenericCodecInfo>(name, static_cast<double>(bitrate));
    } else {
        codec_ = VideoUnknown;
        codecInfo_ = std::make_shared<UnknownCodecInfo>(fourCC);
    }
}

void WindowsMediaVideoStream::SelectOutput() {
    std::uint32_t output = 0;
    if (wintypes::Failed(reader_->GetOutputNumberForStream(streamNumber_, &output)))
        throw std::runtime_error("Cannot get output number");
    std::uint32_t count = 0;
    if (wintypes::Failed(reader_->GetOutputFormatCount(output, &count)))
        throw std::runtime_error("Cannot get output format count");
    for (std::uint32_t i = 0; i < count; ++i) {
        WMMediaType format;
        if (wintypes::Failed(reader_->GetOutputFormat(output, i, &format)))
            throw std::runtime_error("Cannot get output props");
        if (format.formatType != WMFormatType::VideoInfo)
            continue;
        const wintypes::BITMAPINFOHEADER& bitmap = format.video.bmiHeader;
        // A positive height marks a bottom-up bitmap, the row order GetFrame reverses, and also
        // keeps the stride division below from dividing by zero.
        if (bitmap.biBitCount != 24 || bitmap.biCompression != wintypes::BI_RGB || bitmap.biHeight <= 0)
            continue;
        if (wintypes::Failed(reader_->SetOutputProps(output, format)))
            throw std::runtime_error("Cannot get output props");
        // Recovers the padded row length from the image size: 318 pixels take 954 bytes, padded to
        // 956, so 229440 bytes over 240 rows give 956.
        rowStride_ = static_cast<int>(bitmap.biSizeImage / static_cast<std::uint32_t>(bitmap.biHeight));
        return;
    }
    throw std::runtime_error("Cannot select uncompressed 24-bit RGB output format");
}

// Reads a numeric attribute of this stream and insists on the expected type. Both failures throw
// std::runtime_error, the type the constructor catches around the aspect ratio.
std::uint64_t WindowsMediaVideoStream::Attribute(const char* name, WMAttrType type) const {
    WMAttrType stored = type;
    std::uint64_t value = 0;
    if (wintypes::Failed(reader_->GetAttributeByName(streamNumber_, name, &stored, &value)))
        throw std::runtime_error("Cannot get attribute");
    if (stored != type)
        throw std::runtime_error("Cannot get attribute due to incorrect data type");
    return value;
}

// Takes the shape of a pixel, not of the picture, and looks up the display ratio it stands for: 40
// by 33 gives 16:9. A ratio outside the list, such as 64 by 45, gives 1:1.
KtDisplayAspectRatio WindowsMediaVideoStream::DisplayAspectFor(std::uint32_t x, std::uint32_t y) {
    if (x == 0 || y == 0 || (x == 1 && y == 1))
        return {1, 1};
    const double ratio = static_cast<double>(x) / static_cast<double>(y);
    if (Matches(ratio, 12.0 / 11.0))
        return {4, 3};
    if (Matches(ratio, 16.0 / 11.0))
        return {16, 9};
    if (Matches(ratio, 10.0 / 11.0))
        return {4, 3};
    if (Matches(ratio, 40.0 / 33.0))
        return {16, 9};
    if (Matches(ratio, 4.0 / 3.0))
        return {16, 9};
    return {1, 1};
}

double WindowsMediaVideoStream::PixelAspectFor(std::uint32_t x, std::uint32_t y) {
    if (x == 0 || y == 0)
        return 1.0;
    return static_cast<double>(x) / static_cast<double>(y);
}

int WindowsMediaVideoStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer,
                                      int bufferBytes, int* bytesWritten, int /*alpha*/) {
    // An open reader is not enough: after the file is closed and opened again the session differs,
    // and a stream from the earlier opening is refused.
    if (!reader_->IsOpen() || reader_->Session() != session_)
        return kMediaNotOpen;
    if (const int refused = CheckFrameRequest(frame, channels, buffer, bufferBytes); refused != kMediaOk)
        return refused;

    // Callers count frames from 0 and the reader from 1, so frame 0 asks for number 1. The range
    // is one frame long, and a single sample is read from it.
    if (wintypes::Failed(reader_->SetRangeByFrame(streamNumber_, static_cast<std::uint64_t>(frame) + 1, 1)) ||
        wintypes::Failed(reader_->GetNextSample(streamNumber_, sample_, nullptr)))
        return kMediaFrameUnreadable;
    const auto stride = static_cast<std::size_t>(rowStride_);
    const auto rows = static_cast<std::size_t>(height_);
    const auto width = static_cast<std::size_t>(width_);
    // The copy below reads stride times rows bytes, so a shorter sample is refused before the
    // buffer is touched.
    if (sample_.size() < stride * rows)
        return kMediaFrameUnreadable;

    // The sample's rows run bottom-up and are padded; the caller's run top-down and are packed.
    const std::size_t rowBytes = width * (channels == ThreeChannels ? 3 : 4);
    for (std::size_t y = 0; y < rows; ++y) {
        // With 240 rows, target row 0 comes from source row 239. Stepping the source by stride and
        // the target by rowBytes leaves the padding behind.
        const std::uint8_t* source = sample_.data() + (rows - 1 - y) * stride;
        std::uint8_t* target = buffer + y * rowBytes;
        if (channels == ThreeChannels) {
            std::memcpy(target, source, width * 3);
        } else {
            // Colour bytes keep their order; the fourth byte is set to 255, whatever alpha
            // argument the caller passed.
            for (std::size_t x = 0; x < width; ++x, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 255;
            }
        }
    }
    if (bytesWritten != nullptr)
        *bytesWritten = static_cast<int>(rowBytes * rows);
    return kMediaOk;
}

} // namespace kstw::media
