/*
 * Describes an editor sequence as a material whose constructor does nothing but forward its
 * arguments to AbstractMaterial. RenderContent ignores its arguments and only passes its own name
 * to ThrowMissingBody.
 */
#include <glaro/lib/EditorSequenceMaterial.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

// Size and pixel aspect come straight from the caller, with no asset to read them from, and are
// not checked here. The `{}` before effects_ is the mask list: a sequence starts with no masks,
// while its effects are passed on.
EditorSequenceMaterial::EditorSequenceMaterial(std::int32_t width_, std::int32_t height_, float pixelAspect_,
                                               std::int32_t globalTime, std::int32_t layerTime,
                                               std::int32_t frame, std::int32_t layerFrame,
                                               std::int32_t layerLength, std::int32_t blend,
                                               const oxel::project::EffectInstanceList& effects_,
                                               std::int32_t cacheResult_)
    : AbstractMaterial(EditorSequenceMaterialKind, width_, height_, pixelAspect_, Point2(0.0f, 0.0f),
                       globalTime, layerTime, frame, layerFrame, layerLength, blend, {}, effects_,
                       cacheResult_) {}

std::int32_t EditorSequenceMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                   const GlaroCameraPtr&, Renderer&, int, float,
                                                   const LightList&, AlphaShadowMapCache*) {
    ThrowMissingBody("EditorSequenceMaterial::RenderContent");
}

} // namespace oxel::glaro::lib
