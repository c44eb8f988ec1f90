#pragma once
// Grain: a noise image at a reduced resolution, softened by six blur passes and stretched over the
// frame, added to the colour; the grain can be larger than a pixel and less sharp than Noise.

#include <framework/PluginEntry.h>

namespace oxel::modules::grain {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::grain
