#pragma once
// Letterbox: the layer with opaque bars at the left and right or at the top and bottom, so that the
// area between them has the chosen aspect ratio.

#include <framework/PluginEntry.h>

namespace oxel::modules::letterbox {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::letterbox
