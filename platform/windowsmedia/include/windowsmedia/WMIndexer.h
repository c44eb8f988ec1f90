#pragma once
// The frame index of a Windows Media file and the pass that builds it. For every video stream the
// index holds the presentation times of its frames in display order and the times of its key
// frames; the synchronous reader numbers frames and finds its seek points by it. It is built once
// per reader object by one pass over the file's video packets.

#include <wintypes/HResult.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace windowsmedia {

struct WMFrameIndex {
    struct Stream {
        std::uint16_t number = 0;
        // 100-nanosecond units, ascending: frame n (counted from 0) is shown at frameTimes[n].
        std::vector<std::int64_t> frameTimes;
        // Ascending.
        std::vector<std::int64_t> keyTimes;

        // The latest key frame at or before time; nullopt when none is that early.
        std::optional<std::int64_t> KeyAtOrBefore(std::int64_t time) const;
    };

    std::vector<Stream> streams;

    // The stream with that number; null when the file has no such video stream.
    const Stream* Find(std::uint16_t number) const;
};

// Reads every video packet of the ASF file at path (UTF-8) once and fills index. E_FAIL when the
// file cannot be read as ASF; a file that ends early is indexed as far as it goes.
wintypes::HRESULT IndexWMFile(const std::string& path, WMFrameIndex& index);

} // namespace windowsmedia
