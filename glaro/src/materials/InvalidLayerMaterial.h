#pragma once
// The material of a layer or clip that cannot give a picture: one of the renderer's two
// placeholder pictures, bound as the ping-pong's source.

#include <materials/AbstractMaterial.h>

namespace oxel::glaro::lib {

class InvalidLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Mode 0: a media file that cannot be read (the offline card); 1: a frame outside the asset or
    // source (a transparent square). Kind 6 at the given size, keeping its result.
    InvalidLayerMaterial(std::int32_t mode, std::int32_t width, std::int32_t height);

    // Binds placeholder picture `mode` (any mode but 0 shows picture 1) at its texture's size.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    std::int32_t mode;
};

} // namespace oxel::glaro::lib
