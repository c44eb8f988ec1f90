#pragma once
// Additive Dissolve: the incoming clip is first added onto the outgoing one in full, then the outgoing one is
// taken away.

#include <framework/PluginEntry.h>

namespace oxel::modules::additive_dissolve {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::additive_dissolve
