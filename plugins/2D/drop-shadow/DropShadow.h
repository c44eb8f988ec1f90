#pragma once
// Drop Shadow: the layer's alpha, tinted, scaled about a pivot, moved by a distance in a direction
// and blurred by the penumbra, with the layer drawn over it (or the shadow alone).

#include <framework/PluginEntry.h>

namespace oxel::modules::drop_shadow {

const framework::ModuleDefinition& Definition();

struct ShadowGrowth {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The growth for a frame of width x height, the pivot in pixels from the frame's corner.
ShadowGrowth ComputeShadowGrowth(float width, float height, float pivotX, float pivotY, float angleDegrees,
                                 int distance, float scale, int penumbra, bool shadowOnly, float pixelAspect);

} // namespace oxel::modules::drop_shadow
