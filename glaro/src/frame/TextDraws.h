#pragma once
// The draws of a text layer's finished picture: its sample is the picture stretched onto the sample
// canvas, its flat run the layer quad scissored to the ink where that is known, and its lit run the
// same quad after the lines where other layers' planes cut the text have erased what lies beyond
// them. The dispatch and the sample paths are the shared ones.

#include <frame/LayerDraws.h>
#include <materials/TextLayerMaterial.h>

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

private:
    TextLayerMaterial& text;
};

} // namespace oxel::glaro::lib
