#pragma once
// Insect Vision: a honeycomb of hexagonal lenses over the frame, each showing the image reduced
// about its centre, more towards its middle.

#include <framework/PluginEntry.h>

namespace oxel::modules::fly_eye {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::fly_eye
