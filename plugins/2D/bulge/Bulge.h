#pragma once
// Bulge: swells or pinches the image inside a circle or polygon (scaled apart horizontally and
// vertically), fully at the centre and over a plateau, easing back to no change at the edge.

#include <framework/PluginEntry.h>

namespace oxel::modules::bulge {

const framework::ModuleDefinition& Definition();

// The zoom at the centre for a Bulge value: b + 1 from 0 up, 1 / (1 - b) below; exactly 1 at 0.
float ZoomOf(float bulge);

} // namespace oxel::modules::bulge
