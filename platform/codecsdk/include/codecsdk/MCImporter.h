#pragma once
// Our stand-in for the codec SDK's import component: the demultiplexer and decoders behind KtMedia's
// codec-SDK reader (MCFile), over FFmpeg's libraries and the shared decode layer. It describes the
// one video and the one audio stream the reader offers, decodes video frames by number into B,G,R
// or B,G,R,A rows and reads audio as interleaved PCM by sample position.
//
// Picture and sound each read the file through a demultiplexer of their own, opened when first
// needed, so that a conform pass over the audio and frame reads on another thread never move each
// other's read position. Not thread-safe: MCFile and its streams serialise every call with their
// shared lock.

#include <codec/PicturePlanes.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace codecsdk {

// Container kinds, numbered as MCFile's Type table is keyed.
enum class MCContainer : int {
    Unknown = -1,
    // A bare elementary stream: .m2v video, ADTS/LATM AAC, AC-3 or MPEG audio.
    Elementary = 0,
    MPEG1System = 1,
    MPEG2Program = 2,
    Transport = 3,
    // MP4, MOV and M4A.
    ISOMedia = 7,
    DV = 9,
    // DV whose DIF header names the professional (SMPTE) application: DVCPRO 25, 50 and HD.
    DVCPRO = 18,
    MXF = 20,
};

// The picture shape, {x, y} as in 4:3.
struct MCDisplayAspect {
    std::uint8_t x = 1;
    std::uint8_t y = 1;

    friend bool operator==(const MCDisplayAspect&, const MCDisplayAspect&) = default;
};

// The video compressions the reader decodes; any other video is not offered.
enum class MCVideoKind { None, H264, MPEG4, VC1, DV, MPEG };

// The audio kinds the reader offers, by the codes its codec table is keyed on; 0 is not offered.
enum MCAudioType : int {
    MCAudioNone = 0,
    MCAudioMPEGLayer1 = 1,
    MCAudioMPEGLayer2 = 2,
    MCAudioMPEGLayer3 = 3,
    // Uncompressed PCM stored in an MP4/MOV, MXF or DV container.
    MCAudioPCM = 4,
    MCAudioDolby = 5,
    // AAC in its own transport framing: ADTS or LATM, as in .aac files and transport streams.
    MCAudioAACStream = 6,
    // AAC stored in an MP4-family container.
    MCAudioAACContainer = 7,
    // SMPTE 302M (AES3) in transport streams.
    MCAudioAES3 = 10,
    // The linear PCM of DVD and Blu-ray program and transport streams.
    MCAudioLinearPCM = 13,
    MCAudioAMR = 15,
};

// MPEG video type codes, as MPEGCodecInfo names them.
enum MCMPEGType : int {
    MCMPEGType1 = 0,
    MCMPEGType2 = 2,
    MCMPEGTypeDVD = 4,
    MCMPEGTypeNone = 7,
    MCMPEGTypeHDV720 = 18,
    MCMPEGTypeHDV1080 = 19,
};

struct MCVideoDescription {
    MCVideoKind kind = MCVideoKind::None;
    int mpegType = MCMPEGTypeNone;
    int width = 0;
    int height = 0;
    int frameCount = 0;
    double bitRate = 0.0;
    // As the stream states it (30000/1001 as 29.97002997...).
    double frameRate = 0.0;
    bool progressive = true;
    bool topFieldFirst = false;
    MCDisplayAspect displayAspect{1, 1};
    // Width of a sample relative to its height; 0.0 when the stream gives none.
    double sampleAspect = 0.0;
};

struct MCAudioDescription {
    MCAudioType type = MCAudioNone;
    std::uint32_t sampleRate = 0;
    // Of the PCM ReadSamples delivers: 24 for integer PCM sources deeper than 16 bits, else 16.
    std::uint8_t bitsPerSample = 0;
    std::uint8_t channels = 0;
    std::uint64_t sampleCount = 0;
    int bitRate = 0;
    // Sample frames of one decoded AMR frame; 0 for every other codec.
    int decodedFrameLength = 0;
};

enum class MCPixelFormat { BGR3, BGRA };

// Where and how a decoded frame is written: width x height pixels, rows stride bytes apart, top
// row first.
struct MCFrameRequest {
    int width = 0;
    int height = 0;
    MCPixelFormat format = MCPixelFormat::BGR3;
    std::uint8_t* destination = nullptr;
    int stride = 0;
};

// What the video decoding did, for the tests and the benchmark.
struct MCDecodeStatistics {
    // Repositionings of the video demultiplexer (seeks, and reopens to read from the start).
    int seeks = 0;
    // Pictures that came out of the video decoder.
    int decoded = 0;
    // Frames written through a frame request.
    int framesDelivered = 0;
    // Idle releases that dropped a live decoder.
    int releases = 0;
};

class MCImporter {
public:
    enum class OpenResult {
        Opened,
        // The file cannot be read, or is not media FFmpeg recognises.
        CannotOpen,
        // Media, but in a container this reader does not read.
        Unsupported,
    };

    MCImporter();
    ~MCImporter();
    MCImporter(const MCImporter&) = delete;
    MCImporter& operator=(const MCImporter&) = delete;

    // Describes the file. transportStream makes the importer try the transport-stream
    // demultiplexer first, whatever the name or content suggests.
    OpenResult Open(const std::filesystem::path& path, bool transportStream);
    void Close();
    bool IsOpen() const { return open_; }

    MCContainer Container() const { return container_; }
    // Kind None / type 0 when the file has no stream the reader offers.
    const MCVideoDescription& Video() const { return video_; }
    // The file holds pictures (a video track other than a cover picture) that are not offered: a
    // codec outside the reader's set, a size or rate that cannot be described, no frames.
    bool HasUnreadVideo() const { return unreadVideo_; }
    const MCAudioDescription& Audio() const { return audio_; }

    // Reads count sample frames from sample frame start into buffer, interleaved, with the
    // description's bits and channels. Returns count, or -1 when they cannot all be read (a read
    // or decoding failure, or sound that the file no longer holds). Where the decoder ends within
    // a tenth of a second of the described length (codec padding trimmed at the end), the rest of
    // the described length reads as silence.
    std::int64_t ReadSamples(std::uint8_t* buffer, std::int64_t start, int count);

    // Writes frame (from 0). The decoder decodes on from where it stands when that is the shorter
    // way, and the frame written last is written again from the picture the importer keeps. 0 on
    // success. The last frame or two that the description counts past the last picture that
    // decodes show that picture; frames further on, or past a read failure, fail.
    int DecodeFrame(int frame, const MCFrameRequest& request);
    // The same frame as the decoder's own planes, unconverted (see codec::PlanesOf): 0 on success,
    // 1 when the picture has no such form (DecodeFrame then writes it from the kept picture without
    // decoding again), -1 when DecodeFrame would fail.
    int DecodeFramePlanes(int frame, codec::PicturePlanes& planes);
    // Gives back the video decoder, its demultiplexer and the kept picture; the next decode opens
    // them again. Returns true when a live decoder was released.
    bool ReleaseVideoDecoder();

    MCDecodeStatistics Statistics() const;

    class VideoTrack;
    class AudioTrack;

private:
    bool open_ = false;
    bool unreadVideo_ = false;
    MCContainer container_ = MCContainer::Unknown;
    MCVideoDescription video_;
    MCAudioDescription audio_;
    std::unique_ptr<VideoTrack> videoTrack_;
    std::unique_ptr<AudioTrack> audioTrack_;
    MCDecodeStatistics statistics_;
};

} // namespace codecsdk
