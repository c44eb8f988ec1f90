#pragma once
// The record of a composition, shared by the files that implement it.

#include <project/CompositionAsset.h>

namespace oxel::project {

struct CompositionAsset::CompositionAsset_Impl : AbstractAsset::Common {
    AudioVideoSettings settings{AudioVideoSettings::Preset_None, 0};
    CompositionRenderSettings renderSettings;
    LayerList layers;
    int currentTimeIndicator = 0;
    int inPoint = 0;
    int outPoint = 0;
    double timelineZoom = 0.0;
    int splitterPosition = 440;
    TimeFormat timelineTimeFormat = TimeFormat_TimeCode;
    SnapMode timelineSnapMode = SnapMode_On;
    PanelRenderState viewerPanelState = PanelRenderState::Create();
    PanelRenderState layerPanelState = PanelRenderState::Create();

    CompositionAsset_Impl() = default;
    CompositionAsset_Impl(const CompositionAsset_Impl&) = default;
    CompositionAsset_Impl& operator=(const CompositionAsset_Impl&) = default;
    // Every field but the layers, which a kept copy fills itself: a shot of many layers is not
    // copied twice.
    static std::unique_ptr<CompositionAsset_Impl> WithoutLayers(const CompositionAsset_Impl& other) {
        auto record = std::make_unique<CompositionAsset_Impl>();
        static_cast<AbstractAsset::Common&>(*record) = other;
        record->settings = other.settings;
        record->renderSettings = other.renderSettings;
        record->currentTimeIndicator = other.currentTimeIndicator;
        record->inPoint = other.inPoint;
        record->outPoint = other.outPoint;
        record->timelineZoom = other.timelineZoom;
        record->splitterPosition = other.splitterPosition;
        record->timelineTimeFormat = other.timelineTimeFormat;
        record->timelineSnapMode = other.timelineSnapMode;
        record->viewerPanelState = other.viewerPanelState;
        record->layerPanelState = other.layerPanelState;
        return record;
    }
};

} // namespace oxel::project
