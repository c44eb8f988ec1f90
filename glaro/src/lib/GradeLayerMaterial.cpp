/*
 * Describes a grade layer as a material: the constructor reads the size from the layer, passes it
 * on to AbstractMaterial and keeps the layer. RenderContent only passes its own name to
 * ThrowMissingBody.
 */
#include <glaro/lib/GradeLayerMaterial.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

// layer_ is read for the base class, so it must not be null. Pixel aspect is fixed at 1 and the
// origin at (0, 0).
GradeLayerMaterial::GradeLayerMaterial(const oxel::project::GradeLayerPtr& layer_, std::int32_t globalTime,
                                       std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                       std::int32_t layerLength, std::int32_t blend,
                                       const MaskDataList& masks_,
                                       const oxel::project::EffectInstanceList& effects_,
                                       std::int32_t cacheResult_)
    : AbstractMaterial(GradeMaterialKind, layer_->Width(), layer_->Height(), 1.0f, Point2(0.0f, 0.0f),
                       globalTime, layerTime, frame, layerFrame, layerLength, blend, masks_, effects_,
                       cacheResult_),
      layer(layer_) {}

std::int32_t GradeLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                               const GlaroCameraPtr&, Renderer&, int, float, const LightList&,
                                               AlphaShadowMapCache*) {
    ThrowMissingBody("GradeLayerMaterial::RenderContent");
}

// Answers false without touching the renderer, even when the constructor was given masks.
bool GradeLayerMaterial::RenderMasks(Renderer&, int) {
    return false;
}

} // namespace oxel::glaro::lib
