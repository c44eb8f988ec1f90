#pragma once
// Split: the outgoing clip splits into two halves that move apart, with a coloured border.

#include <framework/PluginEntry.h>

namespace oxel::modules::split {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::split
