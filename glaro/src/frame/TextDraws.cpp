/*
 * Draws a text layer's pixels, waiting in the ping-pong's source, onto a destination canvas: flat,
 * through a camera, or as one motion-blur sample. The flat and camera paths both end in
 * CompositePictureIntoCanvas; the flat one first works out a scissor box from the ink's bounds,
 * the camera one first cuts the pixels along clip planes. They share the render context's
 * ping-pong, so the layer must be its source on entry and again when compositing starts. The free
 * function at the end feeds the same text's glyphs to the light-map accumulation instead.
 */
#include <compositing/Compositor.h>
#include <compositing/LightMaps.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <frame/LayerPictures.h>
#include <frame/TextDraws.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

std::int32_t TextDraws::DrawSample(const CompositeRecord& record) {
    const CanvasPtr sample = record.target;
    if (!record.context || !sample)
        return 0;
    RenderContext& context = *record.context;
    PingPong& pingPong = *context.pingPong;
    // The size is read before AttachTarget, because attaching moves the sample's texture and size
    // to the ping-pong's target.
    const float w = float(sample->RequestedWidth());
    const float h = float(sample->RequestedHeight());
    pingPong.AttachTarget(sample);
    const CanvasPtr source = pingPong.Source();
    const float s = source->MaxS(), t = source->MaxT();
    context.shaderManager->ReleaseProgram();
    // The target (now holding the sample canvas's texture and size) is sized for the draw, not the
    // source: the picture keeps its own used size for the draws after this one.
    DrawCanvasQuad(*pingPong.Target(), TexturedQuad{0, 0, w, h, 0, 0, s, t}, std::uint32_t(w),
                   std::uint32_t(h), record.downsample, *context.shaderManager->ProgramTable(),
                   KtShaderProgramTable::TextureRGBA);
    // Second half of the pair around the quad. Accumulation below is handed the sample canvas
    // itself, so it has to come after this call.
    pingPong.AttachTarget(sample);
    const TriangleListVector* lists = record.lists;
    if (lists && record.index < lists->size() && (*lists)[record.index] &&
        (*lists)[record.index]->perInstance && context.motionBlurRenderer &&
        context.motionBlurRenderer->active) {
        // ListRange includes both ends, so {index, index} accumulates exactly the one list this
        // record stands for.
        const std::int32_t index = static_cast<std::int32_t>(record.index);
        context.motionBlurRenderer->AccumulateSample(context, pingPong, record.downsample, record.value,
                                                     *context.resourceCaches, *lists, ListRange{index, index},
                                                     sample);
    }
    return 0;
}

// Here `picture` is the canvas drawn into, while the layer's own pixels come from the ping-pong's
// source. A missing list or an index past the end draws nothing. The unnamed float is ignored and
// 1.0f is passed on in its place.
std::int32_t TextDraws::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists, std::size_t index,
                               std::int32_t key, RenderContext& context, int downsample, float,
                               const KtRenderBufferPtr& multisample) {
    if (index >= lists.size() || !lists[index])
        return 0;
    const TriangleListPtr& list = lists[index];
    const TextureEnvModePtr environment = list->textureEnv;
    // Must stay a named local: the scope has to outlive the composite call below, and a temporary
    // would end before it.
    const ScissorScope scissor(CompositeBox(picture, *list, key, context, downsample, bool(multisample)));
    CompositePictureIntoCanvas(picture, *list, environment, key, context, downsample, 1.0f, multisample,
                               true);
    return 0;
}

std::int32_t TextDraws::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                               const ListRange& range, const GlaroCameraPtr& camera, std::int32_t,
                               RenderContext& context, int downsample, const KtRenderBufferPtr& multisample,
                               const LightList&, AlphaShadowMapCache*) {
    // Both ends are inclusive and must name existing lists. Testing first for a negative value
    // keeps the size_t conversions below from wrapping.
    if (range.first < 0 || range.last < range.first || std::size_t(range.last) >= lists.size())
        return 0;
    PingPong& pingPong = *context.pingPong;
    std::vector<ClipPlanePtr> cuts;
    for (std::int32_t k = range.first; k <= range.last; ++k) {
        const TriangleListPtr& list = lists[std::size_t(k)];
        // Planes are gathered only when there is a camera, so a non-empty `cuts` also guarantees
        // that the camera can be dereferenced further down.
        if (list && list->mode == 1 && camera)
            cuts.insert(cuts.end(), list->attachments.begin(), list->attachments.end());
    }
    if (!cuts.empty() && context.depthOfFieldRenderer) {
        if (pingPong.HasBoundSource()) {
            // The cut erases pixels of the picture itself: it moves into the ping-pong's canvas A.
            const CanvasPtr bound = pingPong.Source();
            bound->UnbindTexture();
            pingPong.ReleaseBoundSource();
            pingPong.ExchangeSource(bound);
        }
        // The cut draws into the ping-pong's target, so the layer's pixels are swapped there; the
        // swap after the cut makes them the source again for the composite.
        pingPong.Swap();

        float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
        std::size_t corners = 0;
        for (std::int32_t k = range.first; k <= range.last; ++k) {
            if (!lists[std::size_t(k)])
                continue;
            for (const kcore::matl::KtPoint3_32f& corner : lists[std::size_t(k)]->geometry.corners) {
                sumX += corner.x;
                sumY += corner.y;
                sumZ += corner.z;
                ++corners;
            }
        }
        // With no corners the divisor becomes 1 and the centroid the origin, instead of a division
        // by zero.
        const float n = float(std::max<std::size_t>(corners, 1));
        const kcore::matl::KtPoint3_32f centroid(sumX / n, sumY / n, sumZ / n);
        const KtMatrix44_32f& clipEye = camera->ClipEyeMatrix();
        const auto c = kcore::matl::TransformPoint3(clipEye, centroid);
        for (const ClipPlanePtr& plane : cuts) {
            if (!plane)
                continue;
            const auto s = kcore::matl::TransformPoint3(clipEye, plane->start);
            const auto e = kcore::matl::TransformPoint3(clipEye, plane->end);
            // Signed side of the centroid relative to the line from start to end, in x and y after
            // the transform. With s (0,0), e (1,0) and c (0,1), d is 1 and the ends are swapped;
            // with them swapped, d is -1. The swap writes through the pointer, so the lists' own
            // planes change, and a plane listed twice with a clearly negative d is left alone the
            // second time.
            float d = c.x * (s.y - e.y) - c.y * (s.x - e.x) + (s.x * e.y - s.y * e.x);
            if (std::fabs(d) <= 0.001f)
                d = 0.0f;
            // The cut keeps the centroid's side: it must lie on the line's negative side.
            if (d >= 0.0f)
                std::swap(plane->start, plane->end);
        }
        context.depthOfFieldRenderer->DrawCutOut2D(*context.shaderManager, pingPong.Target(), camera, cuts);
        const CanvasPtr target = pingPong.Target();
        target->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
        pingPong.Swap();
        pingPong.Clear(*context.shaderManager);
    }
    // The range is composited once, with the first list's settings; a null first list draws
    // nothing, even after a cut.
    const TriangleListPtr& first = lists[std::size_t(range.first)];
    if (first)
        CompositePictureIntoCanvas(picture, *first, first->textureEnv, text.geometryWord, context, downsample,
                                   1.0f, multisample, true);
    return 0;
}

// Returns the destination pixels the ink can touch. No value means that the bounds cannot be
// relied on for this draw, whereas an empty rectangle means that there is no ink to show.
std::optional<PixelRect> TextDraws::CompositeBox(const CanvasPtr& destination, const TriangleList& list,
                                                 std::int32_t key, const RenderContext& context,
                                                 int downsample, bool multisampled) const {
    const std::optional<TextLayerMaterial::Ink>& ink = text.ink;
    // A resolve of the sample buffer would be cut by the scissor as well.
    if (!ink || multisampled || MaterialOf(list) != &text || !destination || !destination->Texture())
        return std::nullopt;
    // GL blending of a transparent texel keeps the destination's value; a blend program writes its
    // whole result into a copy, and the constant-colour function colours transparent texels too.
    if (!context.planarCompositor->TargetState(key).drawsInPlace ||
        (list.textureEnv && list.textureEnv->mode == 4))
        return std::nullopt;
    // The ink box is in pixels of a picture of exactly this size; with any other source its
    // coordinates would not apply.
    const Canvas& source = *context.pingPong->Source();
    if (source.RenderedWidth() != ink->width || source.RenderedHeight() != ink->height || ink->width == 0 ||
        ink->height == 0)
        return std::nullopt;
    const std::int32_t width = std::max(destination->RequestedWidth(), 0);
    const std::int32_t height = std::max(destination->RequestedHeight(), 0);
    std::uint32_t usedWidth = 0, usedHeight = 0;
    Canvas::UsedSize(width, height, destination->Texture()->Width(), destination->Texture()->Height(),
                     downsample, usedWidth, usedHeight);
    // Has to precede the divisions by width and height below.
    if (width == 0 || height == 0)
        return std::nullopt;
    // The layer quad shows the picture's used pixels over its post-filtered size, shifted back by the
    // post-filter offset, in a viewport of the destination's used pixels.
    const AbstractMaterial::Point2 offset = text.PostFilterOffset();
    // Example: post-filtered width 200, ink width 100, used width 400 and requested width 800 give
    // sx = 2 * 400 / 800 = 1. An offset x of -20 gives ox = 10, so ink from 10 to 40 lands on 20
    // to 50, before the margin.
    const double sx =
        double(text.PostFilteredWidth()) / double(ink->width) * double(usedWidth) / double(width);
    const double sy =
        double(text.PostFilteredHeight()) / double(ink->height) * double(usedHeight) / double(height);
    const double ox = -double(offset.x) * double(usedWidth) / double(width);
    const double oy = -double(offset.y) * double(usedHeight) / double(height);
    if (ink->box.Empty())
        return PixelRect{0, 0, 0, 0};
    // Low edges round down and high edges round up, so a partly covered pixel stays inside the
    // box.
    const auto x0 = std::int32_t(std::floor(double(ink->box.x) * sx + ox)) - ScreenBox::DefaultMargin;
    const auto y0 = std::int32_t(std::floor(double(ink->box.y) * sy + oy)) - ScreenBox::DefaultMargin;
    const auto x1 =
        std::int32_t(std::ceil(double(ink->box.x + ink->box.width) * sx + ox)) + ScreenBox::DefaultMargin;
    const auto y1 =
        std::int32_t(std::ceil(double(ink->box.y + ink->box.height) * sy + oy)) + ScreenBox::DefaultMargin;
    PixelRect box = PixelRect{x0, y0, x1 - x0, y1 - y0}.Intersection(
        PixelRect{0, 0, std::int32_t(usedWidth), std::int32_t(usedHeight)});
    // An enabled scissor can only narrow the box, so drawing never spreads beyond the limit
    // already in force.
    if (kcore::gl::GlStateRecord::IsEnabled(GL_SCISSOR_TEST)) {
        const kcore::gl::GlRect current = kcore::gl::GlStateRecord::ScissorBox();
        box = box.Intersection(PixelRect{current.x, current.y, current.width, current.height});
    }
    return box;
}

void AccumulateTextLightPasses(TextLayerMaterial& text, std::int32_t capacity, const CanvasPtr& picture,
                               const TriangleListVector& lists, const ListRange& range,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps, CanvasPtr& lightMap,
                               std::int32_t& firstLight) {
    // Reset before the compositor lookup, so the caller reads 0 even when no compositor exists for
    // this kind.
    firstLight = 0;
    // Only the first list of the range is used. An index outside the lists throws, and the entry
    // must not be null, since it is dereferenced next.
    const TriangleListPtr& list = lists.at(std::size_t(range.first));
    AbstractCompositor* compositor = context.services.CompositorForKind(list->kind);
    if (!compositor)
        return;
    const KtVertexBufferObjectPtr stream = context.services.StreamBuffer();
    // The glyphs themselves are the accumulation passes' geometry.
    const auto drawGlyphPasses = [&](const LightRanges& ranges, std::int32_t passes) {
        // The lambda captures by reference, so it is valid only while this call runs.
        text.DrawGlyphLightPasses(*list, camera, context, lights, shadowMaps, stream, ranges, passes);
    };
    AccumulateIntoLightMap(*compositor, capacity, picture, context, downsample, lights, lightMap, firstLight,
                           drawGlyphPasses);
}

} // namespace oxel::glaro::lib
