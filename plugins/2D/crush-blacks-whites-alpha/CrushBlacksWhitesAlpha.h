#pragma once
// Crush Blacks & Whites Alpha: stretches alpha so that the transparent level becomes 0 and the
// opaque level 1.

#include <framework/PluginEntry.h>

namespace oxel::modules::crush_blacks_whites_alpha {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::crush_blacks_whites_alpha
