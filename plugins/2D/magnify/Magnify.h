#pragma once
// Magnify: enlarges the image inside a soft-edged circle or polygon around a centre, then blends
// the enlarged area with the layer or, in "Stencil", cuts it into the layer directly.

#include <framework/PluginEntry.h>

namespace oxel::modules::magnify {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::magnify
