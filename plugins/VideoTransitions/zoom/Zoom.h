#pragma once
// Zoom: one clip grows out of, or shrinks into, a point, with a coloured border.

#include <framework/PluginEntry.h>

namespace oxel::modules::zoom {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::zoom
