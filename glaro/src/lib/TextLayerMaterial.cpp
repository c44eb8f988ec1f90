/*
 * Describes a text layer as a material: the constructor reads size and origin from the layer,
 * passes them to AbstractMaterial and keeps the layer. RenderContent only passes its own name to
 * ThrowMissingBody.
 */
#include <glaro/lib/TextLayerMaterial.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

// layer_ must not be null. The casts drop any fraction, so a width of 100.7 becomes 100. The
// origin is the layer's minimum corner, not (0, 0), so text may start off zero.
TextLayerMaterial::TextLayerMaterial(const oxel::project::TextLayerPtr& layer_, std::int32_t globalTime,
                                     std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                     std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                     const oxel::project::EffectInstanceList& effects_,
                                     std::int32_t cacheResult_)
    : AbstractMaterial(TextMaterialKind, static_cast<std::int32_t>(layer_->Width()),
                       static_cast<std::int32_t>(layer_->Height()), 1.0f,
                       Point2(layer_->MinX(), layer_->MinY()), globalTime, layerTime, frame, layerFrame,
                       layerLength, blend, masks_, effects_, cacheResult_),
      layer(layer_) {}

std::int32_t TextLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&, const GlaroCameraPtr&,
                                              Renderer&, int, float, const LightList&, AlphaShadowMapCache*) {
    ThrowMissingBody("TextLayerMaterial::RenderContent");
}

} // namespace oxel::glaro::lib
