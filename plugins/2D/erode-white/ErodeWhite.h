#pragma once
// Erode White: chokes the matte by moving its edges inward through two distance fields built from
// the alpha; the colour stays, premultiplied by the new alpha.

#include <framework/PluginEntry.h>

namespace oxel::modules::erode_white {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::erode_white
