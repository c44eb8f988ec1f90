#pragma once
// Neon Glow: the layer's silhouette made solid, expanded, blurred into a halo of one colour and
// laid over or under the layer with a blend mode; the halo may grow the frame.

#include <framework/PluginEntry.h>

namespace oxel::modules::neon_glow {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::neon_glow
