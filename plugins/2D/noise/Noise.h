#pragma once
// Noise: per-pixel noise added to the colour, from a hash of the pixel and the time.

#include <framework/PluginEntry.h>

namespace oxel::modules::noise {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::noise
