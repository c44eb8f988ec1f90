#pragma once
// Blur: a box blur, horizontal, vertical or both, repeated a number of times, at a working size
// capped near 1024. Both directions at a whole radius in working texels run as running sums (every
// box exact, its cost nearly free of the radius); otherwise a direct program for small radii and
// running-mean tables for large ones.

#include <framework/PluginEntry.h>

namespace oxel::modules::box_blur {

const framework::ModuleDefinition& Definition();

// The growth the blur asks for: nothing with clamp to edge, else iterations times the radius on
// each side (horizontally in pixels of the aspect, truncated).
void BlurGrowth(int radius, int iterations, bool clampToEdge, float pixelAspect, int& horizontal,
                int& vertical);

} // namespace oxel::modules::box_blur
