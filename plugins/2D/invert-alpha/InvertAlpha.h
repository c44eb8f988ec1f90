#pragma once
// Invert Alpha: the opacity inverted, the colour kept.

#include <framework/PluginEntry.h>

namespace oxel::modules::invert_alpha {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::invert_alpha
