#pragma once
// Clouds: octaves of blocky value noise multiplied into an accumulated image and softened, turned
// into colour between a background and a cloud colour and blended onto the layer.

#include <framework/PluginEntry.h>

namespace oxel::modules::clouds {

const framework::ModuleDefinition& Definition();

// A centre coordinate (pixels) held within +-10 000 000 by keeping the fraction of the
// 10 000 000-pixel span it falls in.
float WrapCentre(float coordinate);

} // namespace oxel::modules::clouds
