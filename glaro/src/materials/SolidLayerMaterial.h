#pragma once
// A solid: its picture is the solid's colour. The material reads the colour from its asset when it
// draws, so a colour changed after the material was made is drawn. Without masks and effects the
// picture of a scene drawn again (the viewer's renders of one frame) is kept from the second render on
// and shown as it is while the colour, size, quality and ping-pong textures stay what it was made for.
// Solids of one fill show one kept picture.

#include <materials/AbstractMaterial.h>

#include <kcore/KtColor.h>
#include <project/SolidAsset.h>

namespace oxel::glaro::lib {

class SolidLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Kind 7 at the solid's size.
    SolidLayerMaterial(const oxel::project::SolidAssetPtr& solid, float pixelAspect, std::int32_t globalTime,
                       std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                       std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks,
                       const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists, std::size_t index,
                        const GlaroCameraPtr& camera, RenderContext& context, int downsample, float scale,
                        const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;

    // The solid's size: its colour covers exactly that request's used area.
    bool ContentArea(std::int32_t& width, std::int32_t& height) const override;
    // Without masks and effects, which may read beyond the colour's margin: the content stage
    // clears the margin and draws the colour over the rest.
    bool ContentClearsTarget(const CanvasPtr&, const TriangleList&, const GlaroCameraPtr&,
                             const RenderContext&, int) const override {
        return masks.IsEmpty() && effects.Count() == 0;
    }

    // The asset's colour as it is now.
    const kcore::KtColorRGBA_32f& Color() const { return solid->Color(); }

    oxel::project::SolidAssetPtr solid;

    // What a filled picture depends on.
    struct Fill {
        kcore::KtColorRGBA_32f colour{};
        std::int32_t width = 0;
        std::int32_t height = 0;
        int downsample = 0;
        std::int32_t bitsPerChannel = 0;
        std::int32_t textureWidth = 0;
        std::int32_t textureHeight = 0;
        bool operator==(const Fill& other) const;
    };

private:
    Fill FillFor(const PingPong& pingPong, int downsample) const;
    // A copy of the ping-pong's source, its margin with it, becomes the kept picture.
    void KeepPicture(RenderContext& context, int downsample);

    Fill kept_;
    // The fill of the render before, when there was one.
    Fill last_;
    bool rendered_ = false;
};

} // namespace oxel::glaro::lib
