#pragma once
// Color Balance: red, green and blue offsets for shadows, midtones and highlights, blended by
// brightness, optionally keeping the brightness.

#include <framework/PluginEntry.h>

namespace oxel::modules::color_balance {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::color_balance
