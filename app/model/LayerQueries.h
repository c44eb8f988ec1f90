#pragma once
// Questions the composition panels, the viewer and the composition dialogs ask of lists of layers:
// their span, a layer's pixel size and shape, whether its asset is offline, and filters that keep
// the layers with a given parent, blend, dimensions, kind or asset kind (in input order).

#include <settings/LorvexAppApi.h>

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/AssetList.h>

#include <kcore/KtID.h>

#include <QList>

namespace oxel::ui::common {

// 0 for an empty list.
LORVEX_APP_API int EarliestLayerStart(const QList<project::LayerPtr>& layers);
LORVEX_APP_API int LatestLayerEnd(const QList<project::LayerPtr>& layers);
// Asset, grade and text layers; std::domain_error "Invalid layer type" for the others. An asset
// layer whose asset is no longer in the list has no size: 0.
LORVEX_APP_API int LayerWidth(const project::LayerPtr& layer, const project::AssetList& assets);
LORVEX_APP_API int LayerHeight(const project::LayerPtr& layer, const project::AssetList& assets);
// 1 for every layer but an asset layer whose asset's shape is known.
LORVEX_APP_API double LayerPixelAspectRatio(const project::LayerPtr& layer, const project::AssetList& assets);
// Asset layers only (std::domain_error "Invalid layer type" otherwise); a missing asset is offline.
LORVEX_APP_API bool IsLayerOffline(const project::LayerPtr& layer, const project::AssetList& assets);

LORVEX_APP_API QList<project::LayerPtr> FilterLayersByParent(const QList<project::LayerPtr>& layers,
                                                             const QList<kcore::KtID>& parents);
LORVEX_APP_API QList<project::LayerPtr> FilterLayersByBlendMode(const QList<project::LayerPtr>& layers,
                                                                const QList<project::Blend>& modes);
LORVEX_APP_API QList<project::LayerPtr>
FilterLayersByDimensions(const QList<project::LayerPtr>& layers,
                         const QList<project::LayerDimensions>& dimensions);
LORVEX_APP_API QList<project::LayerPtr> FilterLayersByType(const QList<project::LayerPtr>& layers,
                                                           const QList<project::LayerType>& types);
// Asset layers only.
LORVEX_APP_API QList<project::LayerPtr> FilterLayersByAssetType(const QList<project::LayerPtr>& layers,
                                                                const QList<project::AssetType>& types);

} // namespace oxel::ui::common
