#pragma once
// The editor sequence at one frame: its picture is the sequence's visual objects drawn in order.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>

namespace oxel::glaro::lib {

class GLARO_API EditorSequenceMaterial : public AbstractMaterial {
public:
    // Kind 3 at the sequence's size and pixel aspect; no masks.
    EditorSequenceMaterial(std::int32_t width, std::int32_t height, float pixelAspect,
                           std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                           std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                           const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    // The frame's triangle lists, in order.
    TriangleListVector lists;
};

} // namespace oxel::glaro::lib
