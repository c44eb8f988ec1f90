#pragma once
// Solarize: a partial inversion above a threshold, then saturation, offset and brightness.

#include <framework/PluginEntry.h>

namespace oxel::modules::solarize {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::solarize
