#pragma once
// Dither Dissolve: each pixel switches from the outgoing to the incoming clip at its own moment, a hash of
// its position.

#include <framework/PluginEntry.h>

namespace oxel::modules::dither_dissolve {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::dither_dissolve
