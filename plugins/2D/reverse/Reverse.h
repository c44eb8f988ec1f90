#pragma once
// Time Reverse: plays the input backwards.

#include <framework/PluginEntry.h>

namespace oxel::modules::reverse {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::reverse
