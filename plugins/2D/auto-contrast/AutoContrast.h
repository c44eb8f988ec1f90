#pragma once
// Auto Contrast: stretches luma between the black and white points of its histogram.

#include <framework/PluginEntry.h>

namespace oxel::modules::auto_contrast {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::auto_contrast
