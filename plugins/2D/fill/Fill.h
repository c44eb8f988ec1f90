#pragma once
// Fill Color: moves the layer's colour towards one colour, keeping its alpha.

#include <framework/PluginEntry.h>

namespace oxel::modules::fill {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::fill
