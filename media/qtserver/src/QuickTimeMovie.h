#pragma once
// One open movie of the server, read with FFmpeg's libraries through the shared decode layer: it
// describes the first enabled video track, lists the presentation time of every video sample,
// renders the picture shown at such a time into packed B,G,R(,A) rows of any size, and decodes the
// first enabled sound track whole into 16-bit PCM. One demultiplexer serves all of it; the video
// decoder stays positioned between requests, so frames asked for in order decode forward.

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtserver {

struct MovieStatistics {
    // Repositionings of the video decoder.
    int seeks = 0;
    // Pictures that came out of the video decoder.
    int decodedPictures = 0;
};

class QuickTimeMovie {
public:
    // Opens the local regular file at path (UTF-8). Null when it is no movie FFmpeg can read.
    static std::unique_ptr<QuickTimeMovie> Open(const std::string& path);
    ~QuickTimeMovie();
    QuickTimeMovie(const QuickTimeMovie&) = delete;
    QuickTimeMovie& operator=(const QuickTimeMovie&) = delete;

    // Fills the video reply (status 7, or 4 with the body left zero) and the sorted times of the
    // video samples, in the track's time base.
    void DescribeVideo(qtprotocol::QuickTimeVideoInfo& info, std::vector<std::int64_t>& frameTimes);
    // Decodes the sound into a headerless 16-bit PCM file at outputPath (created or truncated; a
    // path that names no regular file is refused) and fills the audio reply: status 7, or 5 when
    // there is no usable sound or the file cannot be written.
    void ExtractAudio(const std::string& outputPath, qtprotocol::QuickTimeAudioInfo& info);
    // Writes the picture shown at time (a time of DescribeVideo) into target, scaled to its size.
    // False when it cannot be decoded or converted.
    bool RenderFrame(std::int64_t time, const codec::PictureTarget& target);

    const MovieStatistics& Statistics() const { return statistics_; }

private:
    QuickTimeMovie(std::string path, codec::FormatContextPtr context);

    bool EnsureVideoDecoder();
    // Opens the video demultiplexer anew, at the start of the file.
    bool Reopen();
    // Moves the video decoder to the key frame at or before time, or to the start.
    bool Seek(std::int64_t time, bool toStart);
    // The next picture of the video decoder, or null at the end or on a failure.
    codec::FramePtr NextPicture();
    // Decodes until held_ is the picture shown at time.
    bool DecodeTo(std::int64_t time);
    bool NeedsSeek(std::int64_t time) const;

    std::string path_;
    // Reads the video track for the decoder; describing and extracting read through their own.
    codec::FormatContextPtr context_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;

    std::unique_ptr<codec::Decoder> videoDecoder_;
    codec::PacketPtr packet_;
    codec::PictureConverter converter_;
    // The picture last decoded at or before the time asked for, and one decoded past it.
    codec::FramePtr held_;
    std::int64_t heldTime_ = 0;
    codec::FramePtr pending_;
    bool positioned_ = false;
    bool videoEnded_ = false;

    MovieStatistics statistics_;
};

} // namespace qtserver
