#pragma once
// What the callbacks and the suites reach of the manager beyond its public face.

#include "LayerRenderRoutines.h"

#include <tovik/PluginManager.h>

namespace oxel::tovik {

struct PluginManagerAccess {
    // The manager's own UTF-16 copy of the host name, valid while the manager lives.
    static const char16_t* HostNameUtf16(const PluginManager& manager);
    static const LayerRenderRoutines& Routines(const PluginManager& manager);
    static void SetRoutines(PluginManager& manager, LayerRenderRoutines routines);
};

} // namespace oxel::tovik
