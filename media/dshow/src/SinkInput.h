#pragma once
// One stream of an open file: its media type, whether it delivers samples, and the queue of
// decoded, converted samples that its reads take from. The queue is filled on the caller's thread
// by a demultiplexer and decoder of the stream's own, so reading one stream never decodes or
// buffers another, and streams can be read in any interleaving.
//
// Positions are given as a segment of media time; the stream seeks to it lazily (at the first
// read) unless asked to seek at once, and keeps only the samples that fall inside it: frames by
// their time, rounded to the nearest frame, audio to the exact sample. Video comes from the decode
// layer's picture reader, which decodes on instead of seeking wherever that is the shorter way, so
// that reading frame after frame costs one decode per frame whatever the key-frame distance, and a
// frame asked for again costs none.

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>
#include <codec/PictureReader.h>
#include <codec/SoundConverter.h>
#include <dshow/DShowReader.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace dshow {

inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;
inline constexpr std::int64_t kEndOfTime = std::numeric_limits<std::int64_t>::max();

// A stretch of media time in 100-ns units; stop is exclusive, kEndOfTime for "to the end".
struct Segment {
    std::int64_t start = 0;
    std::int64_t stop = kEndOfTime;
};

// What opening the file found out about a stream.
struct StreamInfo {
    int containerIndex = -1;
    DSMediaType type{};
    codec::CodecParametersPtr parameters;
    AVRational timeBase{0, 1};
    // Time stamp (in timeBase) of the stream's first frame or sample: media time 0.
    std::int64_t origin = 0;
    // Video: the frame duration in 100-ns units, 0 when the stream has no known frame rate.
    std::int64_t frameDuration = 0;
    // Video: the frame rate the duration came from; {0, 1} when unknown.
    AVRational frameRate{0, 1};
};

struct Sample {
    std::vector<std::uint8_t> data;
    // Bytes at the front that a partial take has used up.
    std::size_t consumed = 0;
    std::int64_t time = 0;
    // Audio: number of the sample frame at data + consumed.
    std::int64_t firstSample = 0;

    const std::uint8_t* Bytes() const { return data.data() + consumed; }
    std::size_t Size() const { return data.size() - consumed; }
};

class SinkInput {
public:
    // path: the local file (UTF-8) that the stream's own demultiplexer opens.
    SinkInput(std::string path, StreamInfo info);
    ~SinkInput();
    SinkInput(const SinkInput&) = delete;
    SinkInput& operator=(const SinkInput&) = delete;

    const DSMediaType& Type() const { return info_.type; }
    const StreamInfo& Info() const { return info_; }
    bool IsVideo() const { return info_.type.majortype == DS_MEDIATYPE_Video; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Drops every queued sample, clears the end of the stream and makes the next read start at
    // segment. With seekNow the seek happens here and its failure is returned.
    wintypes::HRESULT Position(const Segment& segment, bool seekNow);
    // Drops every queued sample and clears the end of the stream; decoding resumes where it stood.
    void Flush();

    // The next sample, decoding until one is queued. E_FAIL when the stream is disabled or has
    // ended (also after a decoding or reading error, which is logged).
    wintypes::HRESULT Peek(const Sample** sample);
    // Removes the next sample (after a successful Peek).
    void Pop();
    // Removes the first bytes of the next sample (whole sample frames for audio); the rest stays
    // queued with its time moved on.
    void Consume(std::size_t bytes);

    // Seeks made in the demultiplexer so far.
    int SeekCount() const;

private:
    // The stream's own demultiplexer, with every other stream discarded and the time base checked
    // against the description (info_ follows a demultiplexer that counts in another one).
    codec::FormatContextPtr OpenStream();
    // Video: the picture at the segment's start, or the one after the picture given last, queued.
    // False when the stream cannot be opened or read (rather than having ended).
    bool NextVideo();
    std::int64_t StampOf(std::int64_t mediaTime, AVRounding rounding) const;

    // Audio: the stream's demultiplexer and decoder, and the resampler to 16-bit PCM.
    bool OpenDemuxer();
    bool OpenDecoder();
    // Audio: applies the pending segment: seeks (or reopens) so that decoding starts before its
    // start.
    bool Seek(std::int64_t preroll);
    // Audio: reads and decodes until a sample is queued or the stream ends.
    void DecodeMore();
    // Ends the decoder's input and takes what it still holds.
    void Drain();
    // Takes the frames the decoder has ready; marks the decoder drained once it has given all.
    void Receive();
    void TakeAudio(const AVFrame* frame);
    void QueueAudio(const std::uint8_t* pcm, int samples);
    void End();
    // True when the first block after a seek began past the segment, so an earlier seek is needed.
    bool LandedLate(std::int64_t firstSample);
    std::int64_t MediaTime(std::int64_t timestamp) const;
    std::int64_t SampleTime(std::int64_t sample) const;

    std::string path_;
    StreamInfo info_;
    bool enabled_ = true;

    std::unique_ptr<codec::PictureReader> pictures_;
    codec::PictureConverter picture_;
    // Video: the next read starts at the segment (else it takes the picture after the last one).
    bool videoFromSegment_ = true;

    codec::FormatContextPtr demuxer_;
    std::unique_ptr<codec::Decoder> decoder_;
    codec::PacketPtr packet_;
    codec::FramePtr frame_;
    std::unique_ptr<codec::SoundConverter> sound_;
    std::vector<std::uint8_t> pcm_;

    std::deque<Sample> queue_;
    Segment segment_;
    bool seekPending_ = false;
    // Set once a packet has been read since the demultiplexer was opened or seeked to the start.
    bool demuxerMoved_ = false;
    // Set while decoding runs from the start of the file (times without stamps count from 0).
    bool fromStart_ = true;
    int seekGeneration_ = 0;
    bool ended_ = false;
    bool decoderDrained_ = false;
    // After a seek: the first decoded block tells whether the seek went far enough back.
    bool checkLanding_ = false;
    int landingRetries_ = 0;
    // Number of the next audio sample frame; unknown after a seek.
    std::int64_t nextSample_ = 0;
    bool haveNextSample_ = false;
    int seekCount_ = 0;
};

} // namespace dshow
