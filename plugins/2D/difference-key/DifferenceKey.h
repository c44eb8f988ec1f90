#pragma once
// Difference Key: makes the layer transparent where it matches another layer (a clean plate),
// both optionally blurred, with a threshold and a soft ramp.

#include <framework/PluginEntry.h>

namespace oxel::modules::difference_key {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::difference_key
