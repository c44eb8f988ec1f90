#include "ChannelLevels.h"

#include "../AudioModule.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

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

// Saturate's body where the per-sample loop can inline it: the exported function is reached through
// the module's symbol table, a call for every sample.
inline std::int16_t SaturateSample(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t>(static_cast<int>(value));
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
    return SaturateSample(value);
}

namespace {

// One channel's gains frame by frame across a buffer. They depend on the ramp's first level, its
// step and the buffer's length alone: a level held still, a buffer played again (a scrub, a loop, a
// value being dragged) asks for the gains it asked for last time, and two powers a frame were most
// of the module's time. Each audio thread keeps its own, so buffers on several threads share
// nothing; the table is as long as the longest buffer the thread played.
class RampGains {
public:
    const float* For(float start, float step, int frameCount) {
        if (frameCount != frameCount_ || std::bit_cast<std::uint32_t>(start) != start_ ||
            std::bit_cast<std::uint32_t>(step) != step_) {
            gains_.resize(static_cast<std::size_t>(frameCount));
            for (int i = 0; i < frameCount; ++i)
                gains_[static_cast<std::size_t>(i)] = Gain(start + step * static_cast<float>(i));
            frameCount_ = frameCount;
            start_ = std::bit_cast<std::uint32_t>(start);
            step_ = std::bit_cast<std::uint32_t>(step);
        }
        return gains_.data();
    }

private:
    std::vector<float> gains_;
    int frameCount_ = 0;
    std::uint32_t start_ = 0, step_ = 0;
};

// Frame by frame, each channel by its own gain: a ramp's table, or one gain for a level that stays
// (a step of exactly zero gives every frame the first level's gain).
template <typename LeftGain, typename RightGain>
void Scale(std::uint8_t* samples, int frameCount, LeftGain left, RightGain right) {
    for (int i = 0; i < frameCount; ++i) {
        const std::int64_t l = std::int64_t(i) * 2, r = l + 1;
        audio::WriteSample(samples, l, SaturateSample(left(i) * audio::ReadSample(samples, l)));
        audio::WriteSample(samples, r, SaturateSample(right(i) * audio::ReadSample(samples, r)));
    }
}

} // namespace

void ApplyLevels(std::uint8_t* samples, int frameCount, float leftStart, float leftEnd, float rightStart,
                 float rightEnd) {
    if (frameCount <= 0)
        return;
    const float leftStep = Step(leftStart, leftEnd, frameCount);
    const float rightStep = Step(rightStart, rightEnd, frameCount);
    thread_local RampGains leftRamp, rightRamp;
    const bool leftHeld = leftStep == 0.0f, rightHeld = rightStep == 0.0f;
    const float leftGain = Gain(leftStart), rightGain = Gain(rightStart);
    const float* leftGains = leftHeld ? nullptr : leftRamp.For(leftStart, leftStep, frameCount);
    const float* rightGains = rightHeld ? nullptr : rightRamp.For(rightStart, rightStep, frameCount);
    const auto held = [](float gain) { return [gain](int) { return gain; }; };
    const auto ramp = [](const float* gains) { return [gains](int i) { return gains[i]; }; };
    if (leftHeld && rightHeld)
        Scale(samples, frameCount, held(leftGain), held(rightGain));
    else if (leftHeld)
        Scale(samples, frameCount, held(leftGain), ramp(rightGains));
    else if (rightHeld)
        Scale(samples, frameCount, ramp(leftGains), held(rightGain));
    else
        Scale(samples, frameCount, ramp(leftGains), ramp(rightGains));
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
