#pragma once
// Waves: displaces the layer along a travelling sine wave, optionally modulated by a channel of a
// distortion map (another layer, blurred) and shaded as a relief lit from one direction.

#include <framework/PluginEntry.h>

#include <string>

namespace oxel::modules::waves {

const framework::ModuleDefinition& Definition();

// The fragment stage of "waves".
const std::string& WaveFragmentSource();

} // namespace oxel::modules::waves
