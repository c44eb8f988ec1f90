/*
 * Replaces each frame by another one from nearby. Render passes the layer frame and the parameters
 * to JitterOffset and shows the input at the sum. No random state is kept between frames, so the
 * offset doesn't depend on the order in which frames are rendered.
 */
#include "JitterFrames.h"

#include <framework/RenderTargets.h>

#include <algorithm>
#include <random>

namespace oxel::modules::jitter_frames {

namespace fw = oxel::framework;

namespace {

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Int(u"Frame Group Size", "frameGroup", 1, 1, 100, 1);
    define.Int(u"Jitter Amount", "jitterAmount", 1, 0, 100, 10);
    define.Int(u"Seed", "seed", 1, 0, 99, 10);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildShowFrameProgram(api, "jitter-frames Plugin", "jitter");
}

} // namespace

int JitterOffset(int seed, int jitterAmount, int frameGroup, int frame) {
    // A group size below 1 (a hand-edited project) would divide by zero.
    const int group = std::max(1, frameGroup);
    // With a group size of 3, frames 0 to 2 give 0 and 3 to 5 give 1, so each group shares a
    // generator seed and thus an offset. Unsigned arithmetic wraps rather than overflowing.
    const std::uint32_t v = std::uint32_t(seed) * 13u + std::uint32_t(frame / group) * 7u;
    std::mt19937 generator(v);
    float r = 1.0f;
    // Draws near 2^32 round up to 1.0 as a float; they are drawn again, to keep r below 1.
    while (r == 1.0f)
        r = static_cast<float>(generator()) / 4294967296.0f;
    const float u = (r - 0.5f) * float(jitterAmount) * 2.0f;
    // The cast truncates towards zero, so half is added away from zero first: 2.6 gives 3 and -2.6
    // gives -3.
    return u > 0.0f ? static_cast<int>(u + 0.5f) : static_cast<int>(u - 0.5f);
}

namespace {

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int c = record.layerFrame;
    const int offset =
        JitterOffset(api->getInt(host, "seed", record.time), api->getInt(host, "jitterAmount", record.time),
                     api->getInt(host, "frameGroup", record.time), c);
    // The sum may be negative or past the last frame, and is passed on unclamped.
    return fw::ShowInputFrame(host, api, c + offset, true);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xfd09a939, 0x44be3126, 0x455ab1bc, 0xd152a039},
         u"Jitter",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::jitter_frames

OXEL_MODULE_ENTRY_POINTS(oxel::modules::jitter_frames::Definition())
