#pragma once
// Radial Blur: smears the layer along arcs around a centre.

#include <framework/PluginEntry.h>

namespace oxel::modules::radial_blur {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::radial_blur
