#pragma once
// Invert: the premultiplied colour inverted within its alpha.

#include <framework/PluginEntry.h>

namespace oxel::modules::invert {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::invert
