#include "ChannelLevels.h"

#include "../AudioModule.h"

#include <cmath>

namespace oxel::modules::channel_levels {

namespace {

const audio::AudioIdentity kIdentity = {{0xa27eb2cf, 0x485b5fb8, 0x065f5a94, 0x1753a1dd}, u"Channel Levels"};

std::int32_t Declare(OxelHost* host, tagOxelAPI* api) {
    if (!api->defineFloat ||
        api->defineFloat(host, u"Left", u"dB", "leftChannel", 1, -60.0f, 12.0f, 0.0f, 1) != 0)
        return OxelNotifyNotHandled;
    if (api->defineFloat(host, u"Right", u"dB", "rightChannel", 1, -60.0f, 12.0f, 0.0f, 1) != 0)
        return OxelNotifyNotHandled;
    return OxelNotifySuccess;
}

// The ramp's step is worked out in double and then kept in single precision, like the levels and
// the gains, so that a buffer sounds the same whatever the compiler does with the expressions.
float Step(float start, float end, int frameCount) {
    return static_cast<float>((static_cast<double>(end) - static_cast<double>(start)) / frameCount);
}

float Gain(float level) {
    return std::pow(10.0f, level / 20.0f);
}

std::int32_t Process(OxelHost* host, tagOxelAPI* api, tagOxelAudioContext& record) {
    if (!api->getFloat)
        return OxelNotifyFailed;
    const float ls = api->getFloat(host, "leftChannel", record.clipTime);
    const float le = api->getFloat(host, "leftChannel", record.clipEndTime);
    const float rs = api->getFloat(host, "rightChannel", record.clipTime);
    const float re = api->getFloat(host, "rightChannel", record.clipEndTime);
    if (record.samples)
        ApplyLevels(record.samples, record.frameCount, ls, le, rs, re);
    return OxelNotifySuccess;
}

} // namespace

std::int16_t Saturate(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t>(static_cast<int>(value));
}

void ApplyLevels(std::uint8_t* samples, int frameCount, float leftStart, float leftEnd, float rightStart,
                 float rightEnd) {
    if (frameCount <= 0)
        return;
    const float leftStep = Step(leftStart, leftEnd, frameCount);
    const float rightStep = Step(rightStart, rightEnd, frameCount);
    for (int i = 0; i < frameCount; ++i) {
        const float frame = static_cast<float>(i);
        const float gainRight = Gain(rightStart + frame * rightStep);
        const float gainLeft = Gain(leftStart + leftStep * frame);
        const std::int64_t left = std::int64_t(i) * 2, right = left + 1;
        audio::WriteSample(samples, left, Saturate(gainLeft * audio::ReadSample(samples, left)));
        audio::WriteSample(samples, right, Saturate(gainRight * audio::ReadSample(samples, right)));
    }
}

std::int32_t FillInfo(tagOxelPluginInfo* info) noexcept {
    return audio::FillAudioInfo(info, kIdentity);
}

std::int32_t HandleMessage(OxelHost* host, tagOxelAPI* api, std::int32_t message) noexcept {
    return audio::DispatchAudio(host, api, message, Declare, Process);
}

} // namespace oxel::modules::channel_levels

#ifndef OXEL_MODULE_WITHOUT_ENTRY_POINTS
extern "C" OXEL_PLUGIN_EXPORT int32_t PluginInfo(OxelHost*, tagOxelAPI*, tagOxelPluginInfo* info) {
    return oxel::modules::channel_levels::FillInfo(info);
}
extern "C" OXEL_PLUGIN_EXPORT int32_t Notify(OxelHost* host, tagOxelAPI* api, int32_t message) {
    return oxel::modules::channel_levels::HandleMessage(host, api, message);
}
#endif
