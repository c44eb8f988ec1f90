#pragma once
// Emboss: a relief from the difference of three samples along one direction.

#include <framework/PluginEntry.h>

namespace oxel::modules::emboss {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::emboss
