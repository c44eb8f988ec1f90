#pragma once
// Motion Trails: averages the frames round the current one with binomial weights, the window
// shifted into the past or the future by a phase.

#include <framework/PluginEntry.h>

#include <vector>

namespace oxel::modules::force_motion_blur {

const framework::ModuleDefinition& Definition();

struct TrailFrame {
    int frame = 0;
    float multiplier = 0.0f; // the frame's weight over the sum of the weights
};

// The frames drawn at frame index c, first to last.
std::vector<TrailFrame> TrailFrames(float frameRadius, float phase, int c);

} // namespace oxel::modules::force_motion_blur
