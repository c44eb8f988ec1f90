#pragma once
// The conversion engine of KtAudioConverter, over the shared sound converter: interleaved integer
// PCM of any channel layout in, 16-bit stereo at the output rate out, written to the converter's
// file.

#include "convert/AudioConverterSettings.h"

#include <codec/SoundConverter.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kstw::media {

class BufferedFileWriter;

class AudioResampler {
public:
    AudioResampler();
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // False when the settings are refused or the engine cannot be made.
    bool Create(const AudioConverterSettings& settings);
    bool Init(BufferedFileWriter& output);
    // Converts whole input sample frames (interleaved, 8-bit unsigned or 16/24/32-bit signed
    // little-endian) and writes what comes out. False when the engine or the file refuses.
    bool Push(const std::uint8_t* bytes, std::size_t size);
    // Drains the engine into the file.
    bool Flush();

private:
    bool WriteOut(int frames);

    AudioConverterSettings settings_;
    std::unique_ptr<codec::SoundConverter> converter_;
    AVChannelLayout input_{};
    BufferedFileWriter* output_ = nullptr;
    std::vector<std::uint8_t> out_;
};

} // namespace kstw::media
