#include <glaro/lib/GradeCompositor.h>
#include <glaro/lib/GradeLayerMaterial.h>
#include <glaro/lib/Renderer.h>

namespace oxel::glaro::lib {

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

bool GradeLayerMaterial::RenderMasks(Renderer&, int) {
    return false;
}

std::int32_t GradeLayerMaterial::Composite(const CanvasPtr& picture, std::shared_ptr<DepthMap>&,
                                           const TriangleListVector& lists, const ListRange& range,
                                           const GlaroCameraPtr& camera, Renderer& renderer, int downsample,
                                           float scale, const LightList&, AlphaShadowMapCache*,
                                           const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    if (!picture || range.first < 0 || std::size_t(range.first) >= lists.size() ||
        !lists[std::size_t(range.first)])
        return 1;
    renderer.gradeCompositor->Composite(picture, masks, *lists[std::size_t(range.first)], geometryWord,
                                        camera, renderer, downsample, scale, multisample);
    return 0;
}

} // namespace oxel::glaro::lib
