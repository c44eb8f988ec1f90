#pragma once
// Tint: maps each pixel's brightness onto a ramp between two colours.

#include <framework/PluginEntry.h>

namespace oxel::modules::tint {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::tint
