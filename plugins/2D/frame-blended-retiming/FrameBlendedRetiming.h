#pragma once
// Speed: plays the input at an animated speed, blending the two frames either side of the position reached.

#include <framework/PluginEntry.h>

namespace oxel::modules::frame_blended_retiming {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::frame_blended_retiming
