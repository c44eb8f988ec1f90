#pragma once
// The kinds of dockable panel, one bit each, so that a set of kinds fits in one integer.

#include <QMetaType>

#include <cstdint>

namespace oxel::ui::common {

enum PanelType : std::int32_t {
    PanelTypeMedia = 1,
    PanelTypeControls = 2,
    PanelTypeEffects = 4,
    PanelTypeSequenceTimeline = 16,
    PanelTypeViewer = 32,
    PanelTypeCompositionTimeline = 64,
    PanelTypeText = 128,
    PanelTypeHistory = 256,
    PanelTypeLayer = 512,
    PanelTypeFeatureTracking = 1024,
    PanelTypeLifeTime = 2048,
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::PanelType)
