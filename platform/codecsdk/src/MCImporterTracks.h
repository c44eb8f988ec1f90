#pragma once
// The two halves of MCImporter: the video track (frame-accurate decoding by frame number) and the
// audio track (PCM by sample position). Each owns its demultiplexer and decoder and opens them
// when first used.

#include <codecsdk/MCImporter.h>

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>
#include <codec/SoundConverter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace codecsdk {

// Where a track reads from: the file, the demultiplexer the importer chose for it and the index
// of the track's stream in that demultiplexer.
struct MCSource {
    std::string path;
    const AVInputFormat* format = nullptr;
    int streamIndex = -1;
    AVCodecID codec = AV_CODEC_ID_NONE;
};

// Opens path with format (probing the content when null) and reads its stream information.
// Null when the file cannot be opened or read.
codec::FormatContextPtr OpenDemuxer(const std::string& path, const AVInputFormat* format);

// Opens the source's demultiplexer, with every stream but the source's discarded, and a decoder of
// that stream. False, with the outputs untouched, when the file, the stream or the decoder cannot
// be had.
bool OpenTrack(const MCSource& source, codec::FormatContextPtr& context, AVStream*& stream,
               std::unique_ptr<codec::Decoder>& decoder);

class MCImporter::VideoTrack {
public:
    // frameRate maps frame numbers to times: frame n is the picture shown at
    // firstPts + n / frameRate. timestamps is false for elementary streams, which are
    // repositioned by reading again from the start.
    VideoTrack(MCSource source, AVRational frameRate, bool timestamps);
    ~VideoTrack();

    // Decodes the first picture of the stream. False when no picture can be decoded.
    bool ProbeFirstFrame(std::int64_t& pts, bool& interlaced, bool& topFieldFirst);
    void SetFirstPts(std::int64_t pts) { firstPts_ = pts; }

    // The frame-number operations of MCImporter; 0 on success.
    int DecodeFrame(int frame, const MCFrameRequest& request, MCDecodeStatistics& statistics);
    int DecodeNext(const MCFrameRequest& request, MCDecodeStatistics& statistics);
    int Redeliver(const MCFrameRequest& request);
    bool Release();

private:
    enum class Advance { Found, Beyond, Failed };

    bool EnsureOpen();
    // Moves the demultiplexer to the key frame at or before pts (to the start when toStart) and
    // empties the decoder.
    bool Reposition(std::int64_t pts, bool toStart);
    bool RepositionToStart();
    // The next decoded picture, or null at the end of the stream or on a failure.
    codec::FramePtr NextFrame();
    // Decodes until the picture for frame is held. Pictures before the first key frame after a
    // repositioning are dropped. Beyond: the first usable picture already lies past frame.
    Advance AdvanceTo(int frame, bool acceptBeyond);
    std::int64_t FrameIndexOf(const AVFrame& frame);
    std::int64_t TargetPts(int frame) const;
    bool Deliver(const AVFrame& frame, const MCFrameRequest& request);

    MCSource source_;
    AVRational frameRate_;
    bool timestamps_;
    std::int64_t firstPts_ = 0;

    codec::FormatContextPtr context_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<codec::Decoder> decoder_;
    codec::PacketPtr packet_;
    codec::PictureConverter picture_;

    codec::FramePtr held_;
    std::int64_t heldIndex_ = -1;
    codec::FramePtr pending_;
    bool keySeen_ = false;
    bool fileEnded_ = false;
    // Set when reading stopped on an error rather than at the end of the file.
    bool readFailed_ = false;
    std::int64_t lastPts_ = AV_NOPTS_VALUE;
    // The frame number written last; -1 when the decoder is not positioned.
    int current_ = -1;
};

class MCImporter::AudioTrack {
public:
    AudioTrack(MCSource source, const MCAudioDescription& description, std::int64_t firstPts);
    ~AudioTrack();

    std::int64_t Read(std::uint8_t* buffer, std::int64_t start, int count);

private:
    bool EnsureOpen();
    void Reposition(std::int64_t start);
    // Decodes one more block onto the end of the buffer. False at the end or on a failure.
    bool DecodeMore();
    bool Append(const AVFrame& frame);
    std::int64_t BufferEnd() const;

    MCSource source_;
    std::uint32_t rate_;
    int channels_;
    int bits_;
    int frameBytes_;
    std::int64_t firstPts_;
    // Sample frames the stream's description promises.
    std::uint64_t described_;

    codec::FormatContextPtr context_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<codec::Decoder> decoder_;
    codec::PacketPtr packet_;
    codec::FramePtr frame_;
    codec::SoundConverter sound_;

    // Decoded sample frames, the first of which is sample frame bufferStart_.
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> converted_;
    std::int64_t bufferStart_ = 0;
    bool positioned_ = false;
    bool fromStart_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool fileEnded_ = false;
    // Set when reading stopped on an error rather than at the end of the file.
    bool readFailed_ = false;
};

} // namespace codecsdk
