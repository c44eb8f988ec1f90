#pragma once
// Crush Blacks & Whites: stretches the colour so that the black level becomes 0 and the white
// level 1.

#include <framework/PluginEntry.h>

namespace oxel::modules::crush_blacks_whites {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::crush_blacks_whites
