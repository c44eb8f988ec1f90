#pragma once
// Reflection: mirrors one half of the layer onto the other across a line through a centre.

#include <framework/PluginEntry.h>

namespace oxel::modules::reflection {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::reflection
