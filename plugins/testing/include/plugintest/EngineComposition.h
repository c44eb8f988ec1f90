#pragma once
// A composition of the real host's project rendered by the render engine as an export renders it:
// the effects on its layers run in the engine's effect loop with the engine's renderer, and what
// they ask of the host (other frames of their layer, other layers) the engine renders.

#include <plugintest/GlFixtures.h>
#include <plugintest/RealHost.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace oxel::glaro {
class Glaro;
class GlaroView;
namespace lib {
class Renderer;
}
} // namespace oxel::glaro

namespace oxel::plugintest {

class EngineComposition {
public:
    // An empty composition of the host's project, `frames` frames at `rate` a second, and a render
    // engine on the current context.
    EngineComposition(RealHost& host, int width, int height, int frames, double rate = 25.0);
    ~EngineComposition();
    EngineComposition(const EngineComposition&) = delete;
    EngineComposition& operator=(const EngineComposition&) = delete;

    // A layer of the asset (added to the project) over every frame, on top of the layers before.
    project::AssetLayerPtr AddLayer(const project::AssetPtr& asset);
    // A new instance of the plug-in at the end of the layer's effects.
    project::EffectInstancePtr AddEffect(project::AssetLayer& layer,
                                         const std::shared_ptr<project::AbstractPlugin>& plugin);

    // The frame through the engine's export path, in float straight colour, row 0 at the bottom
    // as GL reads back.
    ImageRGBAF Render(int frame);
    // The frame through the export path as an MP4 export reads it: 8-bit B, G, R, top row first.
    std::vector<std::uint8_t> RenderBytes(int frame);

    // The frame as the viewer renders a still: bound into a full-size 8-bit view, then drawn with the
    // give-up test, which the engine asks at its safe points and the host between an effect's
    // passes. False when the render was given up. The view's bytes, BGRA, bottom row first.
    bool RenderStill(int frame, const std::function<bool()>& givenUp, std::vector<std::uint8_t>& picture);
    // A new render engine in place of the one used so far, which keeps nothing of what it did.
    void RenewEngine();

    const project::CompositionAssetPtr& Composition() const { return composition_; }
    // The engine itself, for a benchmark that renders through its other entries.
    glaro::Glaro& Engine() { return *engine_; }
    // The engine's renderer: its switches and its counts of what it drew.
    glaro::lib::Renderer& Renderer();

private:
    RealHost& host_;
    int frames_;
    project::CompositionAssetPtr composition_;
    std::shared_ptr<glaro::Glaro> engine_;
    std::shared_ptr<glaro::GlaroView> view_;
};

} // namespace oxel::plugintest
