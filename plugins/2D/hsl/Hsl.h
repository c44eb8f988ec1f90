#pragma once
// Hue, Saturation & Lightness: a master adjustment and one for each of six hue ranges, blended
// between neighbouring ranges.

#include <framework/PluginEntry.h>

namespace oxel::modules::hsl {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::hsl
