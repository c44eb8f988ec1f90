#pragma once
// Linear Wipe: a straight soft edge sweeping across the frame in a chosen direction.

#include <framework/PluginEntry.h>

namespace oxel::modules::linear_wipe {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::linear_wipe
