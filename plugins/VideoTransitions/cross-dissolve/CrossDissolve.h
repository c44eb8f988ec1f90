#pragma once
// Cross Dissolve: a linear mix of the outgoing and the incoming clip.

#include <framework/PluginEntry.h>

namespace oxel::modules::cross_dissolve {

const framework::ModuleDefinition& Definition();

// The fragment stage of "cross-dissolve".
const char* FragmentSource();

} // namespace oxel::modules::cross_dissolve
