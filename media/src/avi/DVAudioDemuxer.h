#pragma once
// Takes the audio out of single DV frames: the sound that type-1 DV AVI files carry inside their
// video frames. Built on FFmpeg's DV demultiplexer, fed one frame at a time from memory; it yields
// signed 16-bit PCM, with every stereo pair of the frame interleaved into one sample frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kstw::media {

struct DVAudioFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 16;
};

class DVAudioDemuxer {
public:
    // Appends the audio of one frame to samples (interleaved, channels per sample frame) and
    // describes it. False when the frame cannot be read or carries no audio.
    static bool Extract(const std::uint8_t* frame, std::size_t bytes, DVAudioFormat& format,
                        std::vector<std::int16_t>& samples);
};

} // namespace kstw::media
