#pragma once
// One open movie of the server, read with FFmpeg's libraries through the shared decode layer: it
// describes the first enabled video track, lists the presentation time of every video sample,
// renders the picture shown at such a time into packed B,G,R(,A) rows of any size, and decodes the
// first enabled sound track whole into 16-bit PCM. Pictures come from the decode layer's picture
// reader, which stays positioned between requests, so frames asked for in order decode forward.

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>
#include <codec/PictureReader.h>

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

    MovieStatistics Statistics() const;

private:
    QuickTimeMovie(std::string path, codec::FormatContextPtr context);

    std::string path_;
    // Describes the tracks; describing, extracting and the pictures read through their own.
    codec::FormatContextPtr context_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;

    std::unique_ptr<codec::PictureReader> pictures_;
    codec::PictureConverter converter_;
};

} // namespace qtserver
