#pragma once
// Hue & RGB Key: keys pixels out near a chosen colour, by distance in RGB or in hue.

#include <framework/PluginEntry.h>

namespace oxel::modules::hue_key {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::hue_key
