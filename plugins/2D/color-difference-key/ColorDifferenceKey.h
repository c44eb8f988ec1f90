#pragma once
// Color Difference Key: keys a red, green or blue screen by how far the screen channel exceeds the other two.

#include <framework/PluginEntry.h>

namespace oxel::modules::color_difference_key {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::color_difference_key
