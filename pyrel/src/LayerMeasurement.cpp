/*
 * Measures a composition layer's content by dispatching on its type and then casting to the
 * matching class. Results go to reference parameters that stay untouched when nothing applies, so
 * callers must give them a value beforehand. Times and text sizes are cut to integers with the
 * same truncating helper.
 */
#include "LayerMeasurement.h"

#include <pyrel/lib/Numbers.h>

#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/GradeLayer.h>
#include <project/TextLayer.h>

namespace oxel::pyrel::detail {

void LayerContentSize(const project::ProjectPtr& project, const project::LayerPtr& layer, std::int32_t& width,
                      std::int32_t& height) {
    if (!layer)
        return;
    switch (layer->Type()) {
    case project::LayerType::AssetLayer:
        // The cast is checked although the type is known, so a layer whose type and class disagree
        // leaves the size unchanged. A missing project counts as a missing asset and sets 0 by 0,
        // unlike a missing layer, which sets nothing.
        if (const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(layer)) {
            const project::AssetPtr asset = project ? assetLayer->Asset(project->Assets()) : nullptr;
            width = asset ? asset->Width() : 0;
            height = asset ? asset->Height() : 0;
        }
        break;
    case project::LayerType::GradeLayer:
        if (const auto grade = std::dynamic_pointer_cast<project::GradeLayer>(layer)) {
            width = grade->Width();
            height = grade->Height();
        }
        break;
    case project::LayerType::TextLayer:
        if (const auto text = std::dynamic_pointer_cast<project::TextLayer>(layer)) {
            // The text box has fractional sizes: a width of 120.9 is reported as 120.
            width = lib::TruncToInt32(text->Width());
            height = lib::TruncToInt32(text->Height());
        }
        break;
    default:
        break;
    }
}

kcore::matl::KtPoint2_32f LayerContentMinimum(const project::LayerPtr& layer) {
    // No null check is needed, since casting an empty pointer gives an empty pointer and leads to
    // (0, 0).
    if (const auto text = std::dynamic_pointer_cast<project::TextLayer>(layer))
        return kcore::matl::KtPoint2_32f(text->MinX(), text->MinY());
    return kcore::matl::KtPoint2_32f(0.0f, 0.0f);
}

void LayerPostFilterDimensions(const project::ProjectPtr& project, const project::LayerPtr& layer,
                               double time, kcore::matl::KtPoint2_32f& offset, int& width, int& height) {
    if (!layer || layer->Type() != project::LayerType::AssetLayer)
        return;
    if (const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(layer)) {
        const project::AssetPtr asset = project ? assetLayer->Asset(project->Assets()) : nullptr;
        // The asset's aspect ratio goes along with its effects, and the time is truncated to an
        // integer first, so times within the same whole unit give the same result.
        project::AssetLayer::ComputePostFilterDims(asset, assetLayer->Effects(), lib::TruncToInt32(time),
                                                   float(project::AbstractAsset::AspectRatio(asset)), false,
                                                   offset, width, height);
    }
}

} // namespace oxel::pyrel::detail
