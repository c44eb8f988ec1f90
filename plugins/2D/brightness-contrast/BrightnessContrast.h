#pragma once
// Brightness & Contrast: shifts the colour by the brightness, then scales it around mid-grey.

#include <framework/PluginEntry.h>

namespace oxel::modules::brightness_contrast {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::brightness_contrast
