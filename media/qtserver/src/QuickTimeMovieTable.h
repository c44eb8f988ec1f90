#pragma once
// The movies the server holds open, keyed by the path exactly as the client gave it (paths that
// differ in letter case are different files here), each with the number of opens not yet matched
// by a close, the frame times of its last description and the shape of its offscreen picture.

#include "QuickTimeMovie.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qtserver {

// The picture a frame request renders into: 32-bit B,G,R,A or 24-bit B,G,R rows of width x height.
struct Offscreen {
    bool alpha = false;
    int width = 0;
    int height = 0;

    bool operator==(const Offscreen&) const = default;
};

struct QuickTimeMovieEntry {
    std::int32_t useCount = 1;
    std::unique_ptr<QuickTimeMovie> movie;
    // Sorted times of the video samples found by the last DescribeVideo; frame i is element i.
    std::vector<std::int64_t> frameTimes;
    // Made by the first frame request and remade when a request asks for another format or size.
    bool hasOffscreen = false;
    Offscreen offscreen;
    int offscreenBuilds = 0;
};

class QuickTimeMovieTable {
public:
    // Counts one more use of an open movie, or opens it. Status 7, or 2 when it cannot be opened
    // (no entry is left then).
    std::int32_t Open(const std::string& path);
    // Counts one use less and closes the movie at the last one. Status 7, or 3 when it is not open.
    std::int32_t Close(const std::string& path);
    // Null when the movie is not open.
    QuickTimeMovieEntry* Find(const std::string& path);

    std::size_t Size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<QuickTimeMovieEntry>> entries_;
};

} // namespace qtserver
