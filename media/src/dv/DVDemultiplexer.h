#pragma once
// Takes the sound out of single whole DV frames: the audio that type-1 DV AVI files carry inside
// their video frames. Over FFmpeg's DV demultiplexer fed one frame at a time from memory, in place
// of the codec SDK's DV demultiplexer. It yields signed 16-bit PCM with every stereo pair of the
// frame interleaved into one sample frame (pair 1 left, right, pair 2 left, right, ...).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kstw::media {

struct DVAudioDescription {
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 0;
    std::uint8_t bitsPerSample = 0;
    // Sample frames in this DIF frame.
    int samples = 0;
};

class DVDemultiplexer {
public:
    // Describes the audio of the frame of size bytes. False when the bytes are not a whole DV
    // frame (a header that names a larger frame than size is refused, never read past) or the
    // frame carries no audio.
    static bool DescribeAudio(const std::uint8_t* frame, std::size_t size, DVAudioDescription& description);
    // Writes the frame's audio as interleaved signed 16-bit samples into output, which has room for
    // capacity sample frames; samples receives the sample frames written. False when the frame
    // carries no audio or its audio does not fit.
    static bool ExtractAudio(const std::uint8_t* frame, std::size_t size, std::int16_t* output, int capacity,
                             int& samples);
    // Describes the frame's audio and replaces samples with it, in one pass over the frame (for
    // readers that take the sound out of every frame of a file). False as DescribeAudio.
    static bool ExtractAudio(const std::uint8_t* frame, std::size_t size, DVAudioDescription& description,
                             std::vector<std::int16_t>& samples);
};

} // namespace kstw::media
