#pragma once
// Radial Wipe: a straight soft edge turning a quarter turn about a corner.

#include <framework/PluginEntry.h>

namespace oxel::modules::radial_wipe {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::radial_wipe
