/*
 * Describes a composition used as a layer: the constructor takes size and pixel aspect ratio from
 * the composition asset and passes them with the timing, blend, masks and effects to
 * AbstractMaterial. The asset, its project, the source frame and the render settings stay in the
 * material's own fields. RenderContent uses none of its arguments and only passes its own name to
 * ThrowMissingBody.
 */
#include <glaro/lib/CompositionLayerMaterial.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

// composition_ is dereferenced while the base is being initialised, before the body could test it,
// so it must not be null. The origin is fixed at (0, 0).
CompositionLayerMaterial::CompositionLayerMaterial(
    const oxel::project::CompositionAssetPtr& composition_,
    const std::shared_ptr<oxel::project::Project>& project_, std::int32_t sourceFrame_,
    std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
    std::int32_t layerLength, std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings_,
    const MaskDataList& masks_, const oxel::project::EffectInstanceList& effects_, std::int32_t cacheResult_)
    : AbstractMaterial(CompositionMaterialKind, composition_->Width(), composition_->Height(),
                       static_cast<float>(composition_->Settings().PixelAspectRatioValue()),
                       Point2(0.0f, 0.0f), globalTime, layerTime, frame, layerFrame, layerLength, blend,
                       masks_, effects_, cacheResult_),
      composition(composition_), project(project_), sourceFrame(sourceFrame_),
      renderSettings(renderSettings_) {}

std::int32_t CompositionLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                     const GlaroCameraPtr&, Renderer&, int, float,
                                                     const LightList&, AlphaShadowMapCache*) {
    ThrowMissingBody("CompositionLayerMaterial::RenderContent");
}

} // namespace oxel::glaro::lib
