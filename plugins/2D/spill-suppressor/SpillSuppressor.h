#pragma once
// Spill Removal: pulls the screen colour out of the pixels; alpha never changes.

#include <framework/PluginEntry.h>

namespace oxel::modules::spill_suppressor {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::spill_suppressor
