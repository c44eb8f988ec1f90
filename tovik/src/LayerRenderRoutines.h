#pragma once
// The render engine's single-layer renders that modules reach through renderLayer and getInput: a
// layer of the scene being rendered, alone, and the input of an effect at another frame of its
// layer (the layer's effect chain stopped at that effect). The manager calls the engine's services;
// its suites put doubles in their place.

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>

#include <cstdint>
#include <functional>

namespace oxel::glaro {
class PluginRenderServices;
}

namespace oxel::tovik {

struct LayerRenderRoutines {
    // (engine, layer, flag, downsample setting 0 ... 2, render steps, result) -> 0 or -3.
    std::function<std::int32_t(glaro::PluginRenderServices&, const kcore::KtID&, bool, std::int32_t,
                               std::int32_t, tagOxelTexture&)>
        renderLayer;
    // (engine, layer, flag, frame from the layer's first, downsample setting, render steps, the
    // effect at which the chain stops, result) -> 0, -6 or -7.
    std::function<std::int32_t(glaro::PluginRenderServices&, const kcore::KtID&, bool, std::int32_t,
                               std::int32_t, std::int32_t, const kcore::KtID&, tagOxelTexture&)>
        renderLayerAtFrame;

    // The render engine's own.
    static LayerRenderRoutines Engine();
};

} // namespace oxel::tovik
