#pragma once
// What the waveform drawing reads of a sound: an audio stream, or a scripted stand-in in tests.

#include <vimra/WaveformPreview.h>

#include <cstdint>

namespace oxel::vimra {

class WaveformSource {
public:
    virtual ~WaveformSource() = default;
    virtual std::uint64_t SampleCount() const = 0;
    virtual std::uint32_t SampleRate() const = 0;
    virtual std::uint8_t ChannelCount() const = 0;
    virtual std::uint8_t BitsPerSample() const = 0;
    // 0 on success, with the frames delivered.
    virtual int GetSamples(std::int64_t first, int count, std::uint8_t* buffer, int bufferSize,
                           int* read) = 0;
};

int DrawWaveform(sync::Event* pauseRequest, sync::Event* pauseAcknowledge, sync::Event* resume,
                 sync::Event* cancel, WaveformSource& source, double start, double end, int width, int height,
                 WaveformPreview::Format format, unsigned char* buffer, int bufferSize,
                 WaveformPreview::Style style);

} // namespace oxel::vimra
