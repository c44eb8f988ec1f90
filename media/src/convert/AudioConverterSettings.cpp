/*
 * Decides which speaker mask an input channel count gets and which conversions are accepted. The
 * caller fills in the mask with ChannelMaskFor and then asks CheckSettings, which
 * AudioResampler::Create asks again before it builds anything.
 */
#include "convert/AudioConverterSettings.h"

namespace kstw::media {

namespace {
constexpr std::uint32_t kHighestRate = 768000;
}

std::uint32_t ChannelMaskFor(int channels) {
    switch (channels) {
    case 2:
        return 0x3;
    case 3:
        return 0x7;
    case 4:
        return 0xF;
    case 5:
        return 0x37;
    case 6:
        return 0x3F;
    case 7:
        return 0xF7;
    case 8:
        return 0xFF;
    default:
        return 0;
    }
}

bool CheckSettings(const AudioConverterSettings& settings) {
    const bool bitsKnown = settings.inputBits == 8 || settings.inputBits == 16 || settings.inputBits == 24 ||
                           settings.inputBits == 32;
    // inputChannelMask is not tested here: a mask of 0 passes, and Create then picks a default
    // layout from the channel count.
    return settings.inputChannels >= 1 && settings.inputChannels <= 8 && bitsKnown &&
           settings.inputRate >= 1 && settings.inputRate <= kHighestRate && settings.outputRate >= 1 &&
           settings.outputRate <= kHighestRate && settings.outputChannels == 2 && settings.outputBits == 16 &&
           settings.outputChannelMask == 0x3;
}

} // namespace kstw::media
