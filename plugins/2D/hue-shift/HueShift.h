#pragma once
// Hue Shift: rotates the hue and scales saturation and lightness over the whole image.

#include <framework/PluginEntry.h>

namespace oxel::modules::hue_shift {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::hue_shift
