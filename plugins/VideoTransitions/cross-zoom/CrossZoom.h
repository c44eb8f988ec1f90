#pragma once
// Cross Zoom: the outgoing clip is blown up towards a point, then the incoming one shrinks from a blow-up
// back to the frame.

#include <framework/PluginEntry.h>

namespace oxel::modules::cross_zoom {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::cross_zoom
