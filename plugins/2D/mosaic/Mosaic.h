#pragma once
// Mosaic: blocks of one colour, each the smoothed colour around its centre.

#include <framework/PluginEntry.h>

namespace oxel::modules::mosaic {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::mosaic
