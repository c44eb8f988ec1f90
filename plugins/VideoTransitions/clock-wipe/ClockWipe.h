#pragma once
// Clock Wipe: a clock hand sweeping a full turn about a centre.

#include <framework/PluginEntry.h>

namespace oxel::modules::clock_wipe {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::clock_wipe
