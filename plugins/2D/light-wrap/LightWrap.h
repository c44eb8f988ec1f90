#pragma once
// Light Wrap: the light of a background layer spilling over the edges of a keyed foreground: the
// source cut to where the layer is transparent, blurred inwards and blended onto the opaque parts.

#include <framework/PluginEntry.h>

namespace oxel::modules::light_wrap {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::light_wrap
