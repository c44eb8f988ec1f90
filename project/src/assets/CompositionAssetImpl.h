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
};

} // namespace oxel::project
