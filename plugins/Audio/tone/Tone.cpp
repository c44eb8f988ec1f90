/*
 * Writes a sine or square tone into interleaved 16-bit stereo, replacing what the buffer held.
 * HandleMessage passes the host's messages through DispatchAudio to Declare and Process, and
 * Process hands the settings to FillTone. No phase is stored between buffers: it is worked out
 * from the sample position, so consecutive buffers join up while the settings and rate stay the
 * same.
 */
#include "Tone.h"

#include "../AudioModule.h"

#include <cmath>
#include <vector>

namespace oxel::modules::tone {

namespace {

const audio::AudioIdentity kIdentity = {{0x0b226108, 0x4ff30cf9, 0x8ac911b9, 0xcdc3a57e}, u"Tone"};

std::int32_t Declare(OxelHost* host, tagOxelAPI* api) {
    // FillTone tests for 1 to pick the square wave and treats any other value as sine, so these
    // values must agree with it.
    static const std::int32_t kTypeValues[2] = {0, 1};
    if (!api->defineChoice ||
        api->defineChoice(host, u"Type", "type", 0, u"Sine|Square", kTypeValues, 0) != 0)
        return OxelNotifyNotHandled;
    if (!api->defineInt || api->defineInt(host, u"Frequency", u"Hz", "frequency", 0, 100, 3000, 400) != 0)
        return OxelNotifyNotHandled;
    return OxelNotifySuccess;
}

std::int32_t Process(OxelHost* host, tagOxelAPI* api, tagOxelAudioContext& record) {
    if (!api->getChoice || !api->getInt)
        return OxelNotifyFailed;
    // Both settings are read once, at clipTime, and hold for the whole buffer.
    const int type = api->getChoice(host, "type", record.clipTime);
    const int frequency = api->getInt(host, "frequency", record.clipTime);
    if (record.samples)
        FillTone(record.samples, record.frameCount, type, frequency, record.sampleRate,
                 record.samplePosition);
    return OxelNotifySuccess;
}

} // namespace

void FillTone(std::uint8_t* samples, int frameCount, int type, int frequency, int sampleRate,
              std::int64_t position) {
    if (frameCount <= 0)
        return;
    // Whole frames per cycle, rounded down: 44100 / 400 gives 110. A frequency above the rate, or
    // an input of zero or less, gives 0 and so silence.
    const int period = frequency > 0 && sampleRate > 0 ? sampleRate / frequency : 0;
    if (period < 1) {
        for (std::int64_t i = 0; i < std::int64_t(frameCount) * 2; ++i)
            audio::WriteSample(samples, i, 0);
        return;
    }
    // One table of whole frames while the phase step keeps the exact ratio: the table stops short
    // of a full cycle when the rate is not a multiple of the frequency.
    const double omega = 6.283185307179586 / (static_cast<double>(sampleRate) / frequency);
    std::vector<std::int16_t> table(static_cast<std::size_t>(period));
    for (int i = 0; i < period; ++i) {
        // An odd period puts the extra frame in the low half: 147 gives 73 high and 74 low. The
        // sine's factor of 32767 keeps the cast within 16 bits.
        if (type == 1)
            table[i] = i < period / 2 ? 32767 : -32768;
        else
            table[i] = static_cast<std::int16_t>(static_cast<int>(std::sin(i * omega) * 32767.0));
    }
    // The phase follows from the absolute position alone, also before the clip's start.
    std::int64_t j = ((position % period) + period) % period;
    // The double remainder has put j within 0 ... period - 1, since % keeps a negative sign:
    // position -1 with period 110 gives 109.
    for (int i = 0; i < frameCount; ++i) {
        audio::WriteSample(samples, std::int64_t(i) * 2, table[j]);
        audio::WriteSample(samples, std::int64_t(i) * 2 + 1, table[j]);
        if (++j == period)
            j = 0;
    }
}

std::int32_t FillInfo(tagOxelPluginInfo* info) noexcept {
    return audio::FillAudioInfo(info, kIdentity);
}

std::int32_t HandleMessage(OxelHost* host, tagOxelAPI* api, std::int32_t message) noexcept {
    return audio::DispatchAudio(host, api, message, Declare, Process);
}

} // namespace oxel::modules::tone

#ifndef OXEL_MODULE_WITHOUT_ENTRY_POINTS
extern "C" OXEL_PLUGIN_EXPORT int32_t PluginInfo(OxelHost*, tagOxelAPI*, tagOxelPluginInfo* info) {
    return oxel::modules::tone::FillInfo(info);
}
extern "C" OXEL_PLUGIN_EXPORT int32_t Notify(OxelHost* host, tagOxelAPI* api, int32_t message) {
    return oxel::modules::tone::HandleMessage(host, api, message);
}
#endif
