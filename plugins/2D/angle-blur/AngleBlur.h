#pragma once
// Angle Blur: smears the layer along straight lines at a chosen angle, growing the frame unless
// clamped to the edge.

#include <framework/PluginEntry.h>

namespace oxel::modules::angle_blur {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::angle_blur
