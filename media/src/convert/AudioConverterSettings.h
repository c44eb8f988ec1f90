#pragma once
// What the audio converter is asked to do: the input as the stream delivers it (a mono stream is
// described as two channels, the converter's caller doubles it), and the output, always 16-bit
// stereo at the caller's rate.

#include <cstdint>

namespace kstw::media {

struct AudioConverterSettings {
    std::uint8_t inputChannels = 0;
    std::uint8_t inputBits = 0;
    // Speaker bits as in WAVE_FORMAT_EXTENSIBLE; 0 for a channel count without a standard layout.
    std::uint32_t inputChannelMask = 0;
    std::uint32_t inputRate = 0;
    std::uint8_t outputChannels = 2;
    std::uint8_t outputBits = 16;
    std::uint32_t outputChannelMask = 0x3;
    std::uint32_t outputRate = 0;
};

// The speaker layout of an input of that many channels: 2 0x3, 3 0x7, 4 0xF, 5 0x37, 6 0x3F,
// 7 0xF7, 8 0xFF; 0 for any other count.
std::uint32_t ChannelMaskFor(int channels);

// Whether the converter takes these settings: 1 to 8 input channels of 8, 16, 24 or 32 bits,
// rates from 1 Hz to 768 kHz, and the fixed 16-bit stereo output.
bool CheckSettings(const AudioConverterSettings& settings);

} // namespace kstw::media
