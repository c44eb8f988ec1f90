#pragma once
// Displacement: moves every pixel of the layer by amounts read from channels of another layer (the
// map), wrapping, mirroring or dropping what leaves the layer.

#include <framework/PluginEntry.h>

namespace oxel::modules::displacement_map {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::displacement_map
