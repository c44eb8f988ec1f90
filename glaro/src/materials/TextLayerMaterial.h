#pragma once
// A text layer: its picture is the text's glyphs, drawn by the renderer's font renderer flat (a 2D
// layer, or any layer without a camera) or lit by the scene's lights (a 3D layer), with the lights
// one draw cannot take added up first in a light map, which the frame's text draws make
// (frame/TextDraws.h). They composite the finished picture as the layer's quad too; in 3D, the lines
// where other layers pass through the text cut it first.

#include <compositing/LightUniforms.h>
#include <geometry/ScreenBox.h>
#include <gl/KtVertexBufferObject.h>
#include <materials/AbstractMaterial.h>

#include <project/TextLayer.h>

#include <optional>

namespace oxel::glaro::lib {

class TextLayerMaterial : public AbstractMaterial {
public:
    // Kind 8 at the text box's size (each truncated toward zero), pixel aspect 1, origin at the
    // text block's smallest x and y.
    TextLayerMaterial(const oxel::project::TextLayerPtr& layer, std::int32_t globalTime,
                      std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                      std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks,
                      const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    // Draws the glyphs into the ping-pong's target at the size canvas's requested size and swaps
    // (the glyphs become the current source); multisampled at full quality; places the masks for
    // the picture. The material takes the composition's size and the scale as pixel aspect. A
    // renderer without a font renderer draws nothing and answers 1.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;

    // For a flat draw into the texture itself (not multisampled), which clears the whole target.
    bool ContentClearsTarget(const CanvasPtr& sizeCanvas, const TriangleList& list,
                             const GlaroCameraPtr& camera, const RenderContext& context,
                             int downsample) const override;

    // The accumulation passes of a lit content draw into the ping-pong's target (the light map the
    // frame's text draws make, frame/TextDraws.h): the glyphs of `list` lit by the first `passes`
    // ranges of `ranges`, one draw each, over the target's used size.
    void DrawGlyphLightPasses(const TriangleList& list, const GlaroCameraPtr& camera, RenderContext& context,
                              const LightList& lights, AlphaShadowMapCache* shadowMaps,
                              const kcore::gl::KtVertexBufferObjectPtr& stream, const LightRanges& ranges,
                              std::int32_t passes);

    // A text draws its sample, flat and lit runs in a way of its own (frame/TextDraws.h).
    MaterialDraws Draws() const override { return MaterialDraws::Text; }

    // The pixels a flat content render's glyphs reached (with the scissor margin), in a picture of
    // width x height used pixels; everything else in it is transparent. Only without masks and
    // effects, which may reach beyond the glyphs; none after any other render.
    struct Ink {
        PixelRect box;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    std::optional<Ink> ink;

    oxel::project::TextLayerPtr GlyphLayer() const override { return layer; }

    oxel::project::TextLayerPtr layer;
};

} // namespace oxel::glaro::lib
