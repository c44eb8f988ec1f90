#pragma once
// The row builders of the composite shot's property trees: each takes one object of the shot and
// answers its object row with the group and property rows below it already appended. The model
// places the rows and enters them in its object index; the builders read no property value and
// change nothing in the project.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

using common::TreeItemPtr;

// The layer row with its groups, by layer kind. Throws std::domain_error "Unknown layer type".
LORVEX_APP_API TreeItemPtr BuildPropertyGroups(const project::LayerPtr& layer);

class CompositionFactory {
    Q_DECLARE_TR_FUNCTIONS(CompositionFactory)

public:
    static TreeItemPtr CreateAssetLayerItem(const std::shared_ptr<project::AssetLayer>& layer);
    static TreeItemPtr CreateEffect3DLayerItem(const std::shared_ptr<project::Effect3DLayer>& layer);
    static TreeItemPtr CreateCameraLayerItem(const std::shared_ptr<project::CameraLayer>& layer);
    static TreeItemPtr CreateLightLayerItem(const std::shared_ptr<project::LightLayer>& layer);
    static TreeItemPtr CreateGradeLayerItem(const std::shared_ptr<project::GradeLayer>& layer);
    static TreeItemPtr CreatePointLayerItem(const std::shared_ptr<project::PointLayer>& layer);
    static TreeItemPtr CreateTextLayerItem(const std::shared_ptr<project::TextLayer>& layer);

    // The "Effect3D" row with the groups of the effect's kind; an unknown kind gets none.
    LORVEX_APP_API static TreeItemPtr CreateEffect3DItem(const project::Effect3DPtr& effect);
    LORVEX_APP_API static TreeItemPtr CreateEffectInstanceItem(const project::EffectInstancePtr& effect);
    LORVEX_APP_API static TreeItemPtr CreateTrackerItem(const project::TrackerPtr& tracker);
    LORVEX_APP_API static TreeItemPtr CreateMaskItem(const project::MaskPtr& mask);
};

class TrackingPointFactory {
    Q_DECLARE_TR_FUNCTIONS(TrackingPointFactory)

public:
    LORVEX_APP_API static TreeItemPtr CreateTrackingPointItem(const project::TrackingPointPtr& point,
                                                              const kcore::KtID& tracker);
};

} // namespace oxel::ui::composition
