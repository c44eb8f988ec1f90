#pragma once
// A text layer: its picture is the text's glyphs.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>

#include <project/TextLayer.h>

namespace oxel::glaro::lib {

class GLARO_API TextLayerMaterial : public AbstractMaterial {
public:
    // Kind 8 at the text box's size (each truncated toward zero), pixel aspect 1, origin at the
    // text block's smallest x and y.
    TextLayerMaterial(const oxel::project::TextLayerPtr& layer, std::int32_t globalTime,
                      std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                      std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks,
                      const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    oxel::project::TextLayerPtr layer;
};

} // namespace oxel::glaro::lib
