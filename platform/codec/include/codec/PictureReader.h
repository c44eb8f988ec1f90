#pragma once
// The one way our readers get the picture shown at a time from a video stream: it reads the stream
// through a demultiplexer of its own and decodes forward from where the decoder stands whenever
// that reaches the picture no later than a seek would; only a picture behind the decoder, or one
// past a key frame that the decoder has not read yet, repositions it. The picture found last stays
// held, so asking for it again costs no decoding.
//
// Times are in the stream's time base. A request names the time asked for and a window around it:
// the picture shown is the first one whose time lies in the window; where none does (a gap in a
// variable-rate stream, or the stream ended before it), the last picture before the window is
// still the one on show. Pictures leave the reader in the order they are shown. Not thread-safe.

#include <codec/CodecApi.h>
#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace codec {

// Opens the file for the reader: called for the first request, after a release, and to read a
// stream that cannot seek again from its start. Null when the file cannot be opened.
using DemuxerOpener = std::function<FormatContextPtr()>;

struct PictureReaderOptions {
    // False for streams that cannot be positioned by time (bare elementary streams): going back
    // reads them again from the start.
    bool seekable = true;
    // The time of the stream's first picture, and of every picture that comes without a time stamp
    // and has none before it.
    std::int64_t startTime = 0;
    // How far apart pictures without their own time stamp lie (0: one tick).
    std::int64_t frameDuration = 0;
    // The times of the stream's key pictures, ascending, when the caller knows them (an index of
    // its own). Without them the container's index tells, where it records key frames; without
    // one, key frames past what has been read are unknown and only a short way forward is decoded.
    std::vector<std::int64_t> keyFrames;
};

// What the reader has done, for tests and measurements.
struct PictureReaderStatistics {
    // Repositionings of the demultiplexer: seeks, and reopenings to read from the start again.
    int seeks = 0;
    // Pictures that came out of the decoder.
    int decoded = 0;
};

// What every picture reader of the process has done so far: one probe for all the readers that
// decode through this layer, whichever library holds them.
CODEC_API PictureReaderStatistics PictureReaderTotals();

enum class Placement : std::uint8_t {
    // The first picture whose time lies in the window.
    InWindow,
    // No picture lies in the window: the last one before it, which is still on show. last tells
    // whether the stream ended before the window.
    Before,
    // Decoding from the start of the stream, its first picture lies past the window: the times
    // before a stream's first picture show that picture.
    After,
    // Nothing to show: no picture could be decoded up to the window, or the stream could not be
    // opened or read.
    None,
};

struct ShownPicture {
    // Held by the reader until its next request or Release; null with Placement::None.
    const AVFrame* frame = nullptr;
    std::int64_t time = 0;
    Placement placement = Placement::None;
    // No picture follows this one: the stream ended (or stopped on a read error: failed).
    bool last = false;
    // Reading stopped on an error rather than at the end of the file.
    bool failed = false;
};

class CODEC_API PictureReader {
public:
    static constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

    // Reads stream streamIndex of what open gives. The file is opened by the first request.
    PictureReader(DemuxerOpener open, int streamIndex, PictureReaderOptions options);
    ~PictureReader();
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    // The picture shown at time, with the window [from, until] (from <= time <= until) in which a
    // picture counts as the one asked for.
    ShownPicture At(std::int64_t time, std::int64_t from, std::int64_t until);
    ShownPicture At(std::int64_t time) { return At(time, time, time); }
    // The picture after the one given last (the first picture of the stream when none was).
    ShownPicture Next();

    // Opens the file now (the first request does otherwise), so that its time base is known.
    // False when it cannot be opened or holds no such video stream.
    bool OpenFile() { return EnsureOpen(); }
    // Gives back the demultiplexer, the decoder and the pictures; the next request opens them
    // again. True when a live decoder was given back.
    bool Release();

    void SetStartTime(std::int64_t time) { options_.startTime = time; }
    void SetFrameDuration(std::int64_t duration) { options_.frameDuration = duration; }
    // The stream's time base once the reader has opened the file ({0, 1} before).
    AVRational TimeBase() const;
    const PictureReaderStatistics& Statistics() const { return statistics_; }

private:
    enum class Landing { Found, Late, Failed };

    bool EnsureOpen();
    void ResetRun(bool fromStart);
    // Moves the demultiplexer so that decoding starts at the key frame at or before stamp (the
    // start of the stream with toStart) and empties the decoder.
    bool Reposition(std::int64_t stamp, bool toStart);
    bool ToStart();
    // True when decoding on from the decoder's position reaches time no later than a seek would.
    bool ReachesForward(std::int64_t time) const;
    // The time of the key picture at or before time, where the caller or the index knows it.
    std::optional<std::int64_t> KeyAtOrBefore(std::int64_t time) const;
    // Decodes until the request is answered. Late: a fresh run began past time.
    Landing DecodeTo(std::int64_t time, std::int64_t from, std::int64_t until, ShownPicture& shown);
    // The next picture in display order into scratch_, with its time; false at the end of the
    // stream, after a failure, or when a guard against undecodable data trips.
    bool NextPicture(std::int64_t& time);
    bool ReadAndSend();
    void TagPacket();
    std::optional<std::int64_t> TimeOfPicture(const AVFrame& frame);
    ShownPicture Shown(Placement placement);
    // Makes the picture in scratch_ the held one, the first at or after floor.
    void Hold(std::int64_t time, std::int64_t floor);
    void KeepPending(std::int64_t time);
    std::int64_t ReadPts() const;
    std::int64_t Slack() const;
    std::int64_t Seconds(std::int64_t seconds) const;

    DemuxerOpener open_;
    int streamIndex_;
    PictureReaderOptions options_;
    PictureReaderStatistics statistics_;

    FormatContextPtr context_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<Decoder> decoder_;
    PacketPtr packet_;
    bool intraOnly_ = false;
    bool indexKeys_ = false;
    // The container stamps packets with their place in decoding order (AVI), not with the time
    // their pictures are shown.
    bool placeStamps_ = false;
    // The stream's packets carry key-frame flags (one has been seen), so that packets before the
    // first key frame after a seek can be skipped unread by the decoder.
    bool keyFlagsSeen_ = false;

    FramePtr scratch_;
    FramePtr held_;
    bool haveHeld_ = false;
    std::int64_t heldTime_ = 0;
    // The held picture is the first one at or after floor_: nothing lies in [floor_, heldTime_).
    std::int64_t floor_ = kLatest;
    // A picture decoded past the last window, next in display order after the held one.
    FramePtr pending_;
    std::int64_t pendingTime_ = 0;
    bool havePending_ = false;

    // The decoding run since the last repositioning.
    bool positioned_ = false;
    bool fromStart_ = true;
    // Packets before the first key frame after a seek are not decoded.
    bool awaitingKey_ = false;
    // A usable start (a key or intra picture) has come out of this run.
    bool startSeen_ = false;
    bool fileEnded_ = false;
    bool readFailed_ = false;
    bool drained_ = false;
    // A fresh run whose first key frame lies past lateLimit_ began too late (known from the packet,
    // before anything is decoded).
    std::int64_t lateLimit_ = kLatest;
    bool landedLate_ = false;
    // The decoder refused the last packet read until it gives a picture; it is sent again first.
    bool resend_ = false;
    // What the run has read: the latest decoding and presentation stamps of the stream's packets.
    std::int64_t readDts_ = kEarliest;
    std::int64_t readPts_ = kEarliest;
    std::int64_t lastDuration_ = 0;
    std::int64_t lastPictureTime_ = kEarliest;
    // The longest reorder delay seen (presentation minus decoding stamp of one packet), and that of
    // the last key frame read, by which index entries (decoding times) map to key pictures.
    std::int64_t reorderDelay_ = 0;
    std::int64_t keyDelay_ = 0;

    // Containers that store no presentation times (AVI) hand out decoding stamps only; pictures are
    // then timed from the packets: each takes the smallest stamp of those sent whose pictures have
    // not come out yet. Pictures of packets before the anchor (the key frame decoding was aimed at)
    // are shown before it and are dropped.
    bool stampsTrusted_ = true;
    std::int64_t anchor_ = AV_NOPTS_VALUE;
    std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> pendingStamps_;
};

} // namespace codec
