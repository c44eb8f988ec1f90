#pragma once
// Echo: lays delayed copies of the clip over one another with a fading opacity and one of sixteen
// blend modes.

#include <framework/PluginEntry.h>

#include <vector>

namespace oxel::modules::echo {

const framework::ModuleDefinition& Definition();

// One pass: the frame it shows and the multiplier of its colour.
struct EchoPass {
    int frame = 0;
    float multiplier = 0.0f;
};

// The passes at time (ms) for the parameters, with the frame rate the timeline gives (rate <= 0 or
// not finite: taken from the frame index c over the time, else 29.7).
std::vector<EchoPass> EchoPasses(int time, int c, double timelineRate, float echoTime, int echoes,
                                 float startOpacity, float decay, int blendType);

} // namespace oxel::modules::echo
