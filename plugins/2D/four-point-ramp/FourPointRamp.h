#pragma once
// 4-Point Color Gradient: four colours pinned to points, mixed by an inverse power of the distance
// and blended with the layer.

#include <framework/PluginEntry.h>

namespace oxel::modules::four_point_ramp {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::four_point_ramp
