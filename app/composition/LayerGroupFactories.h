#pragma once
// The property groups of layers: "Layer Properties" (the layer's settings as data rows), the
// containers the model fills with trackers, masks and effects, and the groups whose rows edit the
// layer's properties ("Transform", "Material", "Audio"; the camera's "Lens", the light's "Light").
// Each builder returns a group row with its rows already appended.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

class AssetLayerGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(AssetLayerGroupFactory)

public:
    static common::TreeItemPtr CreateLayerPropertiesGroup(const project::LayerPtr& layer);
    static common::TreeItemPtr CreateTracksGroup(const project::LayerPtr& layer);
    static common::TreeItemPtr CreateMasksGroup(const project::LayerPtr& layer);
    static common::TreeItemPtr CreateEffectsGroup(const project::LayerPtr& layer);
    LORVEX_APP_API static common::TreeItemPtr CreateTransformGroup(const project::LayerPtr& layer);
    static common::TreeItemPtr CreateMaterialGroup(const project::LayerPtr& layer);
    static common::TreeItemPtr CreateAudioGroup(const std::shared_ptr<project::AssetLayer>& layer);
};

class CameraLayerGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(CameraLayerGroupFactory)

public:
    static common::TreeItemPtr CreateLensGroup(const project::LayerPtr& layer);
};

class LightLayerGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(LightLayerGroupFactory)

public:
    static common::TreeItemPtr CreateLightGroup(const project::LayerPtr& layer);
};

} // namespace oxel::ui::composition
