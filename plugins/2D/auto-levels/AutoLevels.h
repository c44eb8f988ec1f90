#pragma once
// Auto Levels: stretches each channel between the black and white points of its histogram.

#include <framework/PluginEntry.h>

namespace oxel::modules::auto_levels {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::auto_levels
