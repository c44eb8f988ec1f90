#pragma once
// Stutter: holds one frame of the input for a run of frames.

#include <framework/PluginEntry.h>

namespace oxel::modules::freeze_frame {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::freeze_frame
