#pragma once
// Luminance Key: keys pixels out by their brightness, darker or brighter than a threshold, with a soft ramp.

#include <framework/PluginEntry.h>

namespace oxel::modules::luminance_key {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::luminance_key
