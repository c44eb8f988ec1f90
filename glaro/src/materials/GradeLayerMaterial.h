#pragma once
// A grade layer: its picture is what lies under it, regraded by its effects and blended back.

#include <materials/AbstractMaterial.h>

#include <project/GradeLayer.h>

namespace oxel::glaro::lib {

class GradeLayerMaterial : public AbstractMaterial {
public:
    // Kind 4 at the layer's size, pixel aspect 1.
    GradeLayerMaterial(const oxel::project::GradeLayerPtr& layer, std::int32_t globalTime,
                       std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                       std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks,
                       const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    // The grade pass applies the masks itself.
    bool RenderMasks(RenderContext& context, int downsample) override;
    // Without effects, masks or a kept result the content swaps the target aside, under the picture
    // beneath bound as the source, and clears the canvas the blend writes itself.
    bool ContentClearsTarget(const CanvasPtr& sizeCanvas, const TriangleList& list,
                             const GlaroCameraPtr& camera, const RenderContext& context,
                             int downsample) const override;
    // The grade's blend program writes every sample it covers without reading the buffer.
    bool CompositeCopiesTargetIntoBuffer() const override { return true; }
    // A grade composites through the grade compositor (frame/KindDraws.h).
    MaterialDraws Draws() const override { return MaterialDraws::Grade; }

    oxel::project::GradeLayerPtr layer;

private:
    // Nothing grades the picture beneath: the blend reads it where it lies.
    bool ReadsThePictureInPlace() const;
};

} // namespace oxel::glaro::lib
