#pragma once
// The reader handle behind the C interface: the streams of one open file, which of them is the
// file's video and audio stream, the current segment every stream plays, and the state of the
// audio-extraction mode.

#include "SinkInput.h"

#include <dshow/DShowReader.h>

#include <memory>
#include <vector>

struct DSReader {
    std::vector<std::unique_ptr<dshow::SinkInput>> inputs;
    // Index of the video and of the audio stream: -1 none, -2 more than one.
    int videoStream = -1;
    int audioStream = -1;
    // Set while DS_GetAudio has only the audio stream enabled.
    bool audioMode = false;
    // Media time just after the last sample that audio extraction handed out; -1 none yet.
    std::int64_t nextAudioTime = -1;
    // Duration of the longest stream, 100-ns units.
    std::int64_t duration = 0;
    dshow::Segment segment;
};

namespace dshow {

// What a position passed to DS_SetPosition counts.
struct PositionUnits {
    bool audio = false;
    // Video: 100-ns units per frame (0 or less: unknown) and the exact rate behind it, {0, 1} when
    // unknown. Audio: samples per second.
    std::int64_t frameDuration = 0;
    AVRational frameRate{0, 1};
    std::uint32_t sampleRate = 0;
};

// The stretch of media time that count frames or samples from position cover; count <= 0 runs to
// the end. Frames of a known rate are placed exactly, others at their (or 40 ms) duration; sample
// times are truncated.
Segment SegmentFor(const PositionUnits& units, std::int64_t position, std::int32_t count);

// Seeks the stream's demultiplexer has made (for tests of seek-free continuation).
int SeekCount(DSHandle handle, int stream);

} // namespace dshow
