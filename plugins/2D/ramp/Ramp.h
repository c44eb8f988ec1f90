#pragma once
// Color Gradient: a linear or radial gradient between two colours, placed by two points that can
// follow other layers, laid over the layer with one of the blend modes at a chosen opacity.

#include <framework/PluginEntry.h>

namespace oxel::modules::ramp {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::ramp
