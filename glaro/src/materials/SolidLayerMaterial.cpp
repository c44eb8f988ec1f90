#include <glaro/lib/SolidLayerMaterial.h>

namespace oxel::glaro::lib {

SolidLayerMaterial::SolidLayerMaterial(const oxel::project::SolidAssetPtr& solid_, float pixelAspect_,
                                       std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                                       std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                                       const MaskDataList& masks_,
                                       const oxel::project::EffectInstanceList& effects_,
                                       std::int32_t cacheResult_)
    : AbstractMaterial(SolidMaterialKind, solid_->Width(), solid_->Height(), pixelAspect_, Point2(0.0f, 0.0f),
                       globalTime, layerTime, frame, layerFrame, layerLength, blend, masks_, effects_,
                       cacheResult_),
      solid(solid_) {}

} // namespace oxel::glaro::lib
