/*
 * Builds a composition in the host's project and renders its frames with a Glaro engine, through
 * the export call into float or byte buffers or through a view as a still. Layers and effects go
 * into the composition, which each render hands to the engine. The engine can be replaced between
 * renders, while the composition and the view stay.
 */
#include <plugintest/EngineComposition.h>

#include "EngineTestSupport.h"

#include <glaro/AbstractGlaroContext.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/FontCache.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace oxel::plugintest {

namespace {

// The engine takes the test context, current already, as its own.
struct CurrentContext : glaro::AbstractGlaroContext {
    // Does nothing, so the caller must keep the test context current around every call that
    // reaches the engine.
    void MakeCurrent() override {}
};

// fontconfig's listing is slow: once per test program.
std::shared_ptr<project::FontCache> Fonts() {
    static const auto fonts = std::make_shared<project::FontCache>();
    return fonts;
}

} // namespace

EngineComposition::EngineComposition(RealHost& host, int width, int height, int frames, double rate)
    : host_(host), frames_(frames) {
    const auto& document = host.CurrentProject();
    composition_ =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, frames);
    composition_->Settings().SetWidth(width);
    composition_->Settings().SetHeight(height);
    composition_->Settings().SetFrameRate(rate);
    document->Assets().AddAsset(composition_);
    RenewEngine();
}

void EngineComposition::RenewEngine() {
    // Lets go of the old engine before the new one is created, so that this object never holds two
    // on the same context.
    engine_.reset();
    engine_ = glaro::Glaro::Create(std::make_shared<CurrentContext>(), host_.CurrentProject(), Fonts(),
                                   L"Software\\Lorvex", 50, false, 100, 70, 128, 500);
}

// The composition and the added assets stay in the host's project. The view is released before the
// engine, in reverse order of declaration.
EngineComposition::~EngineComposition() = default;

glaro::lib::Renderer& EngineComposition::Renderer() {
    return glaro::GlaroTestAccess::TheRenderer(*engine_);
}

project::AssetLayerPtr EngineComposition::AddLayer(const project::AssetPtr& asset) {
    host_.CurrentProject()->Assets().AddAsset(asset);
    auto layer = project::AssetLayer::Create(asset);
    layer->SetParentComposition(composition_);
    layer->SetStartFrame(0);
    layer->SetEndFrame(frames_);
    composition_->AddLayer(layer);
    return layer;
}

// The layer must belong to this composition, since its ID is recorded as the parent whichever
// layer is passed.
project::EffectInstancePtr
EngineComposition::AddEffect(project::AssetLayer& layer,
                             const std::shared_ptr<project::AbstractPlugin>& plugin) {
    auto instance = project::EffectInstance::Create(plugin);
    instance->SetParent(layer.ID(), composition_->ID());
    layer.AddEffect(instance);
    return instance;
}

bool EngineComposition::RenderStill(int frame, const std::function<bool()>& givenUp,
                                    std::vector<std::uint8_t>& picture) {
    const auto width = std::uint32_t(composition_->Settings().Width());
    const auto height = std::uint32_t(composition_->Settings().Height());
    // Made by the first still and reused, so it keeps the size the composition had then.
    if (!view_)
        view_ = glaro::GlaroView::Create(width, height, 2, 1000);
    engine_->SetComposition(composition_, frame, view_);
    // A render given up leaves picture as the caller passed it.
    if (!engine_->Render(view_, givenUp))
        return false;
    const glaro::GlaroCanvas& canvas = *view_->Canvas();
    picture.assign(canvas.GetBufferSize(kstw::media::BGRA), 0);
    canvas.GetBuffer(1000, kstw::media::BGRA, std::uint32_t(picture.size()), picture.data());
    return true;
}

ImageRGBAF EngineComposition::Render(int frame) {
    const int width = composition_->Settings().Width(), height = composition_->Settings().Height();
    // Filled with -1 so that pixels the engine leaves unwritten stand out from black.
    std::vector<float> buffer(std::size_t(width) * std::size_t(height) * 4, -1.0f);
    engine_->RenderFrame(composition_, frame, 1001, kstw::media::BGRA, glaro::ScaleNone, glaro::AspectSquare,
                         width, height, std::uint32_t(buffer.size()), buffer.data());
    ImageRGBAF image(width, height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const float* bgra = &buffer[(std::size_t(row) * std::size_t(width) + std::size_t(x)) * 4];
            // Swaps blue and red and turns the rows over: with height 3, buffer row 0 (the top)
            // goes to y = 2.
            SetPixel(image, x, height - 1 - row, {bgra[2], bgra[1], bgra[0], bgra[3]});
        }
    return image;
}

// Rows are packed without padding and returned unflipped: the blue byte of pixel (x, row) is at
// (row * width + x) * 3, so with width 10, pixel (2, 1) starts at byte 36.
std::vector<std::uint8_t> EngineComposition::RenderBytes(int frame) {
    const int width = composition_->Settings().Width(), height = composition_->Settings().Height();
    std::vector<std::uint8_t> buffer(std::size_t(width) * std::size_t(height) * 3, 0);
    engine_->RenderFrame(composition_, frame, 1000, kstw::media::BGR, glaro::ScaleNone, glaro::AspectSquare,
                         width, height, std::uint32_t(buffer.size()), buffer.data());
    return buffer;
}

} // namespace oxel::plugintest
