#pragma once
// Threshold: two colours split at a threshold on a chosen channel.

#include <framework/PluginEntry.h>

namespace oxel::modules::threshold {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::threshold
