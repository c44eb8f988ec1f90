#pragma once
// MP4 multiplexing on libavformat: streams are read from ByteSources (one per encoder), whose unit
// notices deliver each compressed unit as it completes; the file is written through libavformat's
// own file output and finished with the movie header moved in front of the media data.

#include "encode/ByteStream.h"

#include <memory>
#include <string>

namespace encode {

struct Mp4MuxSettings {
    int preset = 0;
    int field0 = 0;
    // The caller's compatibility choice. libavformat's MP4 output has one form, so every value
    // gives the same file.
    int compatibility = 0;
};

void Mp4MuxDefaults(Mp4MuxSettings& settings, int preset);
// 0 when a multiplexer can be made from the settings; non-zero otherwise.
int Mp4MuxCheck(const Mp4MuxSettings& settings);

class Mp4Muxer {
public:
    static std::unique_ptr<Mp4Muxer> Create(const Mp4MuxSettings& settings);
    // Stops listening to the sources that are still alive; a muxer that was not done loses its file's
    // end (as after Done with abort).
    ~Mp4Muxer();
    Mp4Muxer(const Mp4Muxer&) = delete;
    Mp4Muxer& operator=(const Mp4Muxer&) = delete;

    // Opens the output file at path (UTF-8), creating or truncating it. 0 or a negative code.
    int Init(const std::string& path);
    // Adds the stream that source carries, as described by its format. Refused once the first unit has
    // been written (the file's header then holds every stream). 0 or a negative code.
    int AddStream(ByteSource* source);
    // Finishes the file: without abort the stream ends and the movie header are written; with abort
    // the file keeps what was written so far. Either way it is closed. 0, or the negative code of
    // the first write that failed.
    int Done(bool abort);

private:
    struct State;
    explicit Mp4Muxer(std::unique_ptr<State> state);
    int OnNotice(std::size_t track, std::uint32_t id, void* info);
    int WriteHeader();

    std::unique_ptr<State> state_;
};

} // namespace encode
