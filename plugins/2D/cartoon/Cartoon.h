#pragma once
// Cartoon: an edge map from the smoothed layer, then the smoothed layer posterized into soft bands
// and composed with the edges painted in a colour, its brightness and saturation adjusted.

#include <framework/PluginEntry.h>

namespace oxel::modules::cartoon {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::cartoon
