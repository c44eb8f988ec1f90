#pragma once
// Slide: one clip slides in over, or out from, the other along any direction.

#include <framework/PluginEntry.h>

namespace oxel::modules::slide_transition {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::slide_transition
