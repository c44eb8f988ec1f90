#pragma once
// Auto Color: removes the average colour cast in YUV, then stretches luma.

#include <framework/PluginEntry.h>

namespace oxel::modules::auto_color {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::auto_color
