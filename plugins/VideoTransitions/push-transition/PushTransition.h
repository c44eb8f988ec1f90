#pragma once
// Push: the incoming clip pushes the outgoing one out of the frame.

#include <framework/PluginEntry.h>

namespace oxel::modules::push_transition {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::push_transition
