#pragma once
// Jitter: shows a pseudo-random nearby frame of the input, the same for each group of frames.

#include <framework/PluginEntry.h>

namespace oxel::modules::jitter_frames {

const framework::ModuleDefinition& Definition();

// The frame offset shown at frame index frame: drawn from a Mersenne Twister seeded by the seed and
// the frame's group, between -jitterAmount and jitterAmount.
int JitterOffset(int seed, int jitterAmount, int frameGroup, int frame);

} // namespace oxel::modules::jitter_frames
