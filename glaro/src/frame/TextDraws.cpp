#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <frame/LayerPictures.h>
#include <frame/TextDraws.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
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
    pingPong.AttachTarget(sample);
    const TriangleListVector* lists = record.lists;
    if (lists && record.index < lists->size() && (*lists)[record.index] &&
        (*lists)[record.index]->perInstance && context.motionBlurRenderer &&
        context.motionBlurRenderer->active) {
        const std::int32_t index = static_cast<std::int32_t>(record.index);
        context.motionBlurRenderer->AccumulateSample(context, pingPong, record.downsample, record.value,
                                                     *context.resourceCaches, *lists, ListRange{index, index},
                                                     sample);
    }
    return 0;
}

std::int32_t TextDraws::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists, std::size_t index,
                               std::int32_t key, RenderContext& context, int downsample, float,
                               const KtRenderBufferPtr& multisample) {
    if (index >= lists.size() || !lists[index])
        return 0;
    const TriangleListPtr& list = lists[index];
    const TextureEnvModePtr environment = list->textureEnv;
    const ScissorScope scissor(
        text.CompositeBox(picture, *list, key, context, downsample, bool(multisample)));
    CompositePictureIntoCanvas(picture, *list, environment, key, context, downsample, 1.0f, multisample,
                               true);
    return 0;
}

std::int32_t TextDraws::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                               const ListRange& range, const GlaroCameraPtr& camera, std::int32_t,
                               RenderContext& context, int downsample, const KtRenderBufferPtr& multisample,
                               const LightList&, AlphaShadowMapCache*) {
    if (range.first < 0 || range.last < range.first || std::size_t(range.last) >= lists.size())
        return 0;
    PingPong& pingPong = *context.pingPong;
    std::vector<ClipPlanePtr> cuts;
    for (std::int32_t k = range.first; k <= range.last; ++k) {
        const TriangleListPtr& list = lists[std::size_t(k)];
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
        const float n = float(std::max<std::size_t>(corners, 1));
        const kcore::matl::KtPoint3_32f centroid(sumX / n, sumY / n, sumZ / n);
        const KtMatrix44_32f& clipEye = camera->ClipEyeMatrix();
        const auto c = kcore::matl::TransformPoint3(clipEye, centroid);
        for (const ClipPlanePtr& plane : cuts) {
            if (!plane)
                continue;
            const auto s = kcore::matl::TransformPoint3(clipEye, plane->start);
            const auto e = kcore::matl::TransformPoint3(clipEye, plane->end);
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
    const TriangleListPtr& first = lists[std::size_t(range.first)];
    if (first)
        CompositePictureIntoCanvas(picture, *first, first->textureEnv, text.geometryWord, context, downsample,
                                   1.0f, multisample, true);
    return 0;
}

} // namespace oxel::glaro::lib
