/*
 * Computes one multiplier per colour channel on the CPU for each rendered time, then lets a small
 * shader stage apply it to every pixel. Values reads the parameters and calls FlickerTerm once per
 * channel with the same seed, so channels with equal phases swing together and differ only by
 * their own amplitude. The result depends on nothing but time and parameters, so frames can be
 * rendered in any order.
 */
#include "Flicker.h"

#include <framework/PixelStage.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace oxel::modules::flicker {

namespace fw = oxel::framework;

namespace {

const char* const kStage = "uniform vec3 STAGE_mult;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tc.rgb *= STAGE_mult;\n"
                           "\treturn c;\n"
                           "}\n";

struct Channel {
    const char16_t* label;
    const char* amplitude;
    const char* phase;
};

// The order red, green, blue matters: the index also selects the component of STAGE_mult.
const Channel kChannels[3] = {
    {u"Red", "redAmplitude", "redPhase"},
    {u"Green", "greenAmplitude", "greenPhase"},
    {u"Blue", "blueAmplitude", "bluePhase"},
};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Int(u"Seed", "seed", 0, 0, 10000, 0);
    define.Float(u"Frequency", "frequency", 0, 0.0f, 120.0f, 8.0f, 2);
    define.Float(u"Amplitude", "amplitude", 1, 0.0f, 5.0f, 0.2f, 2);
    define.Float(u"Randomness", "randomness", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Float(u"Brightness", "brightness", 1, 0.0f, 5.0f, 1.0f, 2);
    for (const Channel& channel : kChannels) {
        define.BeginGroup(channel.label);
        define.Float(u"Amplitude", channel.amplitude, 1, 0.0f, 5.0f, 1.0f, 1);
        define.Angle(u"Phase", channel.phase, 1, true, 0.0f);
        define.EndGroup();
    }
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const int seed = api->getInt(host, "seed", time);
    const float frequency = api->getFloat(host, "frequency", time);
    const float amplitude = api->getFloat(host, "amplitude", time);
    const float randomness = api->getFloat(host, "randomness", time);
    const float brightness = api->getFloat(host, "brightness", time);
    // Milliseconds to cycles: 125 ms at frequency 2 gives 0.25, the crest of the sine.
    const float x = (float(time) * 0.001f) * frequency;
    float mult[3];
    for (int c = 0; c < 3; ++c) {
        const float channelAmplitude = api->getFloat(host, kChannels[c].amplitude, time);
        // The fraction keeps the sign of the turn count: -90 degrees is -0.25.
        const float phase = std::fmod(api->getAngle(host, kChannels[c].phase, time) / 360.0f, 1.0f);
        // The sine swings around 1, so zero amplitude leaves just the brightness. A term of 0.1
        // with channel amplitude 1 and brightness 1 gives 1.1.
        mult[c] =
            (1.0f + FlickerTerm(seed, x + phase, amplitude, randomness) * channelAmplitude) * brightness;
    }
    uniforms.SetUniform3f("STAGE_mult", mult[0], mult[1], mult[2]);
    return OxelNotifySuccess;
}

} // namespace

// A new weight takes over where x passes a whole number. The sine is zero there, so the change of
// amplitude causes no jump.
float FlickerTerm(int seed, float x, float amplitude, float randomness) {
    // Whole cycles as an integer; times that are not finite or beyond any real clip stay in range.
    const float cycle = std::isfinite(x) ? std::floor(x) : 0.0f;
    // The limits are applied before the cast, since converting a float outside the integer's range
    // is undefined.
    const std::int32_t k = cycle > 1073741824.0f    ? 1073741824
                           : cycle < -1073741824.0f ? -1073741824
                                                    : static_cast<std::int32_t>(cycle);
    // Unsigned arithmetic lets negative cycles and large products wrap in a defined way. Cycle 2
    // with seed 1 gives 2 x 333 + 13 = 679.
    const std::uint32_t s = std::uint32_t(k) * 333u + std::uint32_t(seed) * 13u;
    std::mt19937 generator(s);
    float w = static_cast<float>(generator()) / 4294967296.0f;
    // The largest 32-bit draws round up to 4294967296 as floats and would give exactly 1, so they
    // are drawn again.
    while (!(w < 1.0f))
        w = static_cast<float>(generator()) / 4294967296.0f;
    // With randomness 0 the factor is 1 for every cycle; with 0.5 and w = 0.4 it is 0.7.
    return std::sin(2.0f * 3.1415927f * x) * amplitude * (1.0f - randomness + randomness * w);
}

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Flicker Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x32AEB8BD, 0x4BBC18AD, 0xB79A8FA8, 0x0198132C},
         u"Flicker",
         u"Generate",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::flicker

OXEL_MODULE_ENTRY_POINTS(oxel::modules::flicker::Definition())
