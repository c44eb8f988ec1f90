#pragma once
// Hue Colorize: pulls every pixel's hue towards one hue, with saturation and lightness.

#include <framework/PluginEntry.h>

namespace oxel::modules::hue_colorize {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::hue_colorize
