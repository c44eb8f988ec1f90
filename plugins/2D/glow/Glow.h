#pragma once
// Glow: the bright parts of the layer, contrast-boosted, blurred, optionally recoloured with a
// looping two- or three-colour ramp, scaled and laid over the layer with a blend mode.

#include <framework/PluginEntry.h>

namespace oxel::modules::glow {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::glow
