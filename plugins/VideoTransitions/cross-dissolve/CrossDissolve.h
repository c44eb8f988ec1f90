#pragma once
// Cross Dissolve: a linear mix of the outgoing and the incoming clip.

#include <framework/PluginEntry.h>

#include <string>

namespace oxel::modules::cross_dissolve {

const framework::ModuleDefinition& Definition();

// The fragment stage of its own pass (its pixel stage over both clips).
std::string FragmentSource();

} // namespace oxel::modules::cross_dissolve
