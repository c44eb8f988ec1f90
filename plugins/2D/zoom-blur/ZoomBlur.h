#pragma once
// Zoom Blur: smears the layer along lines towards or away from a centre.

#include <framework/PluginEntry.h>

namespace oxel::modules::zoom_blur {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::zoom_blur
