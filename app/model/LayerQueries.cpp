#include <model/LayerQueries.h>

#include <model/AssetQueries.h>

#include <project/AssetLayer.h>
#include <project/GradeLayer.h>
#include <project/TextLayer.h>

#include <algorithm>
#include <stdexcept>

namespace oxel::ui::common {

namespace {

template <typename Keep>
QList<project::LayerPtr> Filter(const QList<project::LayerPtr>& layers, Keep&& keep) {
    QList<project::LayerPtr> kept;
    for (const project::LayerPtr& layer : layers)
        if (keep(*layer))
            kept.append(layer);
    return kept;
}

project::AssetPtr AssetOf(const project::AbstractLayer& layer, const project::AssetList& assets) {
    return static_cast<const project::AssetLayer&>(layer).Asset(assets);
}

[[noreturn]] void InvalidLayerType() {
    throw std::domain_error("Invalid layer type");
}

} // namespace

int EarliestLayerStart(const QList<project::LayerPtr>& layers) {
    if (layers.isEmpty())
        return 0;
    int start = layers.first()->StartFrame();
    for (const project::LayerPtr& layer : layers)
        start = std::min(start, layer->StartFrame());
    return start;
}

int LatestLayerEnd(const QList<project::LayerPtr>& layers) {
    if (layers.isEmpty())
        return 0;
    int end = layers.first()->EndFrame();
    for (const project::LayerPtr& layer : layers)
        end = std::max(end, layer->EndFrame());
    return end;
}

int LayerWidth(const project::LayerPtr& layer, const project::AssetList& assets) {
    switch (layer->Type()) {
    case project::LayerType::AssetLayer: {
        const project::AssetPtr asset = AssetOf(*layer, assets);
        return asset ? asset->Width() : 0;
    }
    case project::LayerType::GradeLayer:
        return static_cast<const project::GradeLayer&>(*layer).Width();
    case project::LayerType::TextLayer:
        return static_cast<int>(static_cast<const project::TextLayer&>(*layer).Width());
    default:
        InvalidLayerType();
    }
}

int LayerHeight(const project::LayerPtr& layer, const project::AssetList& assets) {
    switch (layer->Type()) {
    case project::LayerType::AssetLayer: {
        const project::AssetPtr asset = AssetOf(*layer, assets);
        return asset ? asset->Height() : 0;
    }
    case project::LayerType::GradeLayer:
        return static_cast<const project::GradeLayer&>(*layer).Height();
    case project::LayerType::TextLayer:
        return static_cast<int>(static_cast<const project::TextLayer&>(*layer).Height());
    default:
        InvalidLayerType();
    }
}

double LayerPixelAspectRatio(const project::LayerPtr& layer, const project::AssetList& assets) {
    if (layer->Type() != project::LayerType::AssetLayer)
        return 1.0;
    double ratio = 1.0;
    if (const project::AssetPtr asset = AssetOf(*layer, assets);
        asset && GetAssetPixelAspectRatio(asset, ratio))
        return ratio;
    return 1.0;
}

bool IsLayerOffline(const project::LayerPtr& layer, const project::AssetList& assets) {
    if (layer->Type() != project::LayerType::AssetLayer)
        InvalidLayerType();
    const project::AssetPtr asset = AssetOf(*layer, assets);
    return !asset || asset->IsOffline();
}

QList<project::LayerPtr> FilterLayersByParent(const QList<project::LayerPtr>& layers,
                                              const QList<kcore::KtID>& parents) {
    return Filter(layers,
                  [&](const project::AbstractLayer& l) { return parents.contains(l.ParentLayerID()); });
}

QList<project::LayerPtr> FilterLayersByBlendMode(const QList<project::LayerPtr>& layers,
                                                 const QList<project::Blend>& modes) {
    return Filter(layers, [&](const project::AbstractLayer& l) { return modes.contains(l.BlendMode()); });
}

QList<project::LayerPtr> FilterLayersByDimensions(const QList<project::LayerPtr>& layers,
                                                  const QList<project::LayerDimensions>& dimensions) {
    return Filter(layers,
                  [&](const project::AbstractLayer& l) { return dimensions.contains(l.Dimensions()); });
}

QList<project::LayerPtr> FilterLayersByType(const QList<project::LayerPtr>& layers,
                                            const QList<project::LayerType>& types) {
    return Filter(layers, [&](const project::AbstractLayer& l) { return types.contains(l.Type()); });
}

QList<project::LayerPtr> FilterLayersByAssetType(const QList<project::LayerPtr>& layers,
                                                 const QList<project::AssetType>& types) {
    return Filter(layers, [&](const project::AbstractLayer& l) {
        return l.Type() == project::LayerType::AssetLayer &&
               types.contains(static_cast<const project::AssetLayer&>(l).AssetType());
    });
}

} // namespace oxel::ui::common
