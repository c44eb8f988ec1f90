#pragma once
// The two halves of MCImporter: the video track (frame-accurate decoding by frame number, through
// the decode layer's picture reader) and the audio track (PCM by sample position). Each owns its
// demultiplexer and decoder and opens them when first used.

#include <codecsdk/MCImporter.h>

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>
#include <codec/PicturePlanes.h>
#include <codec/PictureReader.h>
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
// The source's demultiplexer; null when the file no longer holds the source's stream.
codec::FormatContextPtr OpenSource(const MCSource& source);

// Opens the source's demultiplexer, with every stream but the source's discarded, and a decoder of
// that stream. False, with the outputs untouched, when the file, the stream or the decoder cannot
// be had.
bool OpenTrack(const MCSource& source, codec::FormatContextPtr& context, AVStream*& stream,
               std::unique_ptr<codec::Decoder>& decoder);

class MCImporter::VideoTrack {
public:
    // frameRate maps frame numbers to times in the stream's timeBase: frame n is the picture shown
    // at firstPts + n / frameRate, and a picture counts as frame n when its time rounds to it.
    // timestamps is false for elementary streams, which are repositioned by reading again from
    // the start.
    VideoTrack(MCSource source, AVRational frameRate, AVRational timeBase, bool timestamps);
    ~VideoTrack();

    // Decodes the first picture of the stream. False when no picture can be decoded.
    bool ProbeFirstFrame(std::int64_t& pts, bool& interlaced, bool& topFieldFirst);
    void SetFirstPts(std::int64_t pts);

    // The frame-number operations of MCImporter; 0 on success.
    int DecodeFrame(int frame, const MCFrameRequest& request, MCDecodeStatistics& statistics);
    int DecodePlanes(int frame, codec::PicturePlanes& planes, MCDecodeStatistics& statistics);
    bool Release();
    const codec::PictureReaderStatistics& ReaderStatistics() const { return reader_.Statistics(); }

private:
    // The decoded picture that frame shows, held by the reader; null when the file gives none.
    const AVFrame* ShownFrame(int frame);
    std::int64_t FrameIndexOf(std::int64_t pts) const;
    // The time of frame n, and the first and last times that round to it.
    std::int64_t TimeOfFrame(std::int64_t frame) const;
    std::int64_t WindowEdge(std::int64_t halfFrames) const;

    AVRational frameRate_;
    AVRational timeBase_;
    std::int64_t firstPts_ = 0;
    codec::PictureReader reader_;
    codec::PictureConverter picture_;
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
