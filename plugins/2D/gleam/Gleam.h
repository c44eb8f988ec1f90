#pragma once
// Gleam: light rays streaming from the bright parts of the layer towards or away from a centre
// point, blended with the layer.

#include <framework/PluginEntry.h>

namespace oxel::modules::gleam {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::gleam
