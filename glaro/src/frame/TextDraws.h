#pragma once
// The draws of a text layer's finished picture: its sample is the picture stretched onto the sample
// canvas, its flat run the layer quad scissored to the ink where that is known, and its lit run the
// same quad after the lines where other layers' planes cut the text have erased what lies beyond
// them. The dispatch and the sample paths are the shared ones. Beside them, the light map of a lit
// text's content, whose glyphs the material draws.

#include <frame/LayerDraws.h>
#include <geometry/ScreenBox.h>
#include <materials/TextLayerMaterial.h>

#include <optional>

namespace oxel::glaro::lib {

class TextDraws : public LayerDraws {
public:
    explicit TextDraws(TextLayerMaterial& drawn) : LayerDraws(drawn), text(drawn) {}

    // Copies the finished picture (the ping-pong's current source) into the record's target (the
    // sample canvas), stretched to that canvas's requested size; the ping-pong is as before afterwards. A
    // list drawn with motion blur then goes to the motion-blur accumulation.
    std::int32_t DrawSample(const CompositeRecord& record) override;

    // The finished picture composited as the layer quad (its post-filtered size, scale 1). Where the
    // blend leaves the destination as it is under transparent texels and the ink of a flat picture
    // is known, the draw is scissored to the ink's pixels in the destination.
    std::int32_t Draw2D(const CanvasPtr& picture, const TriangleListVector& lists, std::size_t index,
                        std::int32_t key, RenderContext& context, int downsample, float scale,
                        const kcore::gl::KtRenderBufferPtr& multisample) override;

    // With a camera, the lines where other layers' planes cut the 3D lists of the range first erase
    // the part of the picture away from the lists' centroid (the lines' records are turned so that
    // the centroid lies on their negative side); then the first list is drawn as Draw2D draws it.
    std::int32_t Draw3D(const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                        const GlaroCameraPtr& camera, std::int32_t key, RenderContext& context,
                        int downsample, const kcore::gl::KtRenderBufferPtr& multisample,
                        const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    std::optional<PixelRect> FlatCompositeBox(const CanvasPtr& destination, const TriangleList& list,
                                              std::int32_t key, const RenderContext& context,
                                              int downsample) const override {
        return CompositeBox(destination, list, key, context, downsample, false);
    }

    // The destination pixels the composite of the picture can change, or none for the whole target.
    std::optional<PixelRect> CompositeBox(const CanvasPtr& destination, const TriangleList& list,
                                          std::int32_t key, const RenderContext& context, int downsample,
                                          bool multisampled) const;

private:
    TextLayerMaterial& text;
};

// The lights that the final draw of a lit text's content (capacity lights, at least 1) cannot take
// are drawn group by group, added up in a new light map of the picture canvas's used size, the
// groups split by the compositor of the first list's kind; `firstLight` becomes the first light of
// the final draw (0 when every light fits, and then no light map is made). Only the first list of
// the range is drawn.
void AccumulateTextLightPasses(TextLayerMaterial& text, std::int32_t capacity, const CanvasPtr& picture,
                               const TriangleListVector& lists, const ListRange& range,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps, CanvasPtr& lightMap,
                               std::int32_t& firstLight);

} // namespace oxel::glaro::lib
