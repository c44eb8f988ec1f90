#pragma once
// Gamma: a separate gamma for red, green and blue.

#include <framework/PluginEntry.h>

namespace oxel::modules::gamma {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::gamma
