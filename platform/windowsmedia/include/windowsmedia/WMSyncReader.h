#pragma once
// Our stand-in for the Windows Media synchronous reader, over FFmpeg's ASF demultiplexer and
// decoders, libswscale and libswresample. It keeps the calls the Windows Media reader is written
// against: a profile of streams with their own formats and attributes, one output per stream with
// the uncompressed formats it can deliver, ranges by time or by frame number, and samples taken
// one at a time. Video samples are bottom-up rows of B, G, R padded to four bytes; audio samples
// are interleaved signed 16-bit PCM. Protected content is described but never delivered.

#include <windowsmedia/WMIndexer.h>

#include <wintypes/HResult.h>
#include <wintypes/MediaRecords.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace windowsmedia {

using wintypes::HRESULT;

// Result codes of the runtime this class stands for, where callers tell them apart.
inline constexpr HRESULT NS_E_INVALID_REQUEST = static_cast<HRESULT>(0xC00D002Bu);
inline constexpr HRESULT NS_E_PROTECTED_CONTENT = static_cast<HRESULT>(0xC00D0BBDu);
inline constexpr HRESULT NS_E_NO_MORE_SAMPLES = static_cast<HRESULT>(0xC00D0BCFu);

enum class WMMajorType { Audio, Video, Other };
enum class WMFormatType { None, WaveFormatEx, VideoInfo };

// A stream's own (stored) format, or one of the uncompressed formats an output can deliver.
struct WMMediaType {
    WMMajorType majorType = WMMajorType::Other;
    // Video: the compression's FourCC (BI_RGB for uncompressed). Audio: the wave format tag.
    std::uint32_t subtype = 0;
    WMFormatType formatType = WMFormatType::None;
    wintypes::WAVEFORMATEX wave;
    // The tag of a WAVE_FORMAT_EXTENSIBLE format's sub-format (WAVE_FORMAT_PCM for PCM); else 0.
    std::uint16_t waveSubFormat = 0;
    wintypes::VIDEOINFOHEADER video;
};

bool SameMediaType(const WMMediaType& a, const WMMediaType& b);

// One stream of the file's profile.
struct WMStreamConfig {
    std::uint16_t streamNumber = 0;
    WMMajorType streamType = WMMajorType::Other;
    // Bits per second.
    std::uint32_t bitrate = 0;
    WMMediaType mediaType;
};

enum class WMAttrType { DWORD, QWORD };

class WMSyncReader {
public:
    WMSyncReader();
    ~WMSyncReader();
    WMSyncReader(const WMSyncReader&) = delete;
    WMSyncReader& operator=(const WMSyncReader&) = delete;

    // Opens the ASF file at path (UTF-8), closing what was open. index numbers the frames of its
    // video streams; without an entry for a stream, that stream has no frame ranges and no
    // "NumberOfFrames". Reading starts at the beginning of the file.
    HRESULT Open(const std::string& path, std::shared_ptr<const WMFrameIndex> index);
    HRESULT Close();
    bool IsOpen() const;
    // Changes at every Open and Close, so that whoever holds on to a stream made for one opening
    // can tell that it has ended.
    std::uint64_t Session() const;

    // One output per stream of the profile, numbered in profile order.
    HRESULT GetOutputCount(std::uint32_t* outputs) const;
    HRESULT GetStreamCount(std::uint32_t* streams) const;
    HRESULT GetStream(std::uint32_t index, WMStreamConfig* config) const;
    HRESULT GetStreamSelected(std::uint16_t streamNumber, bool* selected) const;
    // DWORD "AspectRatioX" and "AspectRatioY" (the stream's sample aspect ratio, when it has one)
    // and QWORD "NumberOfFrames" (from the frame index).
    HRESULT GetAttributeByName(std::uint16_t streamNumber, std::string_view name, WMAttrType* type,
                               std::uint64_t* value) const;

    // Decoded samples only (compressed false); NS_E_PROTECTED_CONTENT for protected content.
    HRESULT SetReadStreamSamples(std::uint16_t streamNumber, bool compressed);
    HRESULT GetOutputNumberForStream(std::uint16_t streamNumber, std::uint32_t* output) const;
    // "EnableDiscreteOutput" (BOOL): streams of more than two channels keep them instead of being
    // folded down to stereo. "SpeakerConfig" (DWORD) is accepted; channels keep their stored order.
    HRESULT SetOutputSetting(std::uint32_t output, std::string_view name, std::uint32_t value);
    // Audio: 16-bit PCM at the stream's rate. Video: 24-bit RGB of the stream's size.
    HRESULT GetOutputFormatCount(std::uint32_t output, std::uint32_t* formats) const;
    HRESULT GetOutputFormat(std::uint32_t output, std::uint32_t format, WMMediaType* type) const;
    // type must be one of the output's formats. Until it is set, an output delivers its first one.
    HRESULT SetOutputProps(std::uint32_t output, const WMMediaType& type);

    // Reads from start (100-nanosecond units) for duration (0: to the end). One stream is read per
    // range: the first one asked for a sample.
    HRESULT SetRange(std::int64_t start, std::int64_t duration);
    // Reads framesToRead frames (0 or less: to the end) of a video stream from frame number
    // frameNumber, counted from 1 in display order.
    HRESULT SetRangeByFrame(std::uint16_t streamNumber, std::uint64_t frameNumber, std::int64_t framesToRead);
    // The next sample of the stream in the range; NS_E_NO_MORE_SAMPLES after the last. time (when
    // not null) receives its presentation time in 100-nanosecond units.
    HRESULT GetNextSample(std::uint16_t streamNumber, std::vector<std::uint8_t>& sample, std::int64_t* time);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace windowsmedia
