#pragma once
// The conversion engine of KtAudioConverter, over libswresample: interleaved integer PCM of any
// channel layout in, 16-bit stereo at the output rate out, written to the converter's file.

#include "convert/AudioConverterSettings.h"

#include <codec/FFmpegHandles.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kstw::media {

class BufferedFileWriter;

class AudioResampler {
public:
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
    codec::SwrPtr resampler_;
    BufferedFileWriter* output_ = nullptr;
    std::vector<std::int32_t> widened_;
    std::vector<std::uint8_t> out_;
};

} // namespace kstw::media
