#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/CompositeRecord.h>
#include <glaro/lib/Compositor.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/FontRenderer.h>
#include <glaro/lib/LitRun.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/TextLayerMaterial.h>
#include <glaro/lib/VertexStream.h>

#include <project/ProjectSettings.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// A matrix for column vectors as the column-major floats GL and the mask placement take.
std::array<float, 16> ColumnMajor(const KtMatrix44_32f& matrix) {
    return matrix.Transposed().Elements();
}

// The projection SetOrthographicViewport writes (column-major), as a matrix for column vectors.
KtMatrix44_32f FromColumnMajor(const float columns[16]) {
    std::array<float, 16> elements;
    std::copy(columns, columns + 16, elements.begin());
    return KtMatrix44_32f(elements).Transposed();
}

} // namespace

TextLayerMaterial::TextLayerMaterial(const oxel::project::TextLayerPtr& layer_, std::int32_t globalTime,
                                     std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                     std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                     const oxel::project::EffectInstanceList& effects_,
                                     std::int32_t cacheResult_)
    : AbstractMaterial(TextMaterialKind, static_cast<std::int32_t>(layer_->Width()),
                       static_cast<std::int32_t>(layer_->Height()), 1.0f,
                       Point2(layer_->MinX(), layer_->MinY()), globalTime, layerTime, frame, layerFrame,
                       layerLength, blend, masks_, effects_, cacheResult_),
      layer(layer_) {}

namespace {

// The glyphs go into a multisample buffer, resolved into the target afterwards.
bool DrawsMultisampled(const Renderer& renderer, const PingPong& pingPong, int downsample) {
    return downsample == 3 &&
           (renderer.floatMultisampleSupported || pingPong.BitsPerChannel() != oxel::project::BPC_16BitFloat);
}

} // namespace

bool TextLayerMaterial::ContentClearsTarget(const CanvasPtr& sizeCanvas, const TriangleList& list,
                                            const GlaroCameraPtr& camera, const Renderer& renderer,
                                            int downsample) const {
    return renderer.fontRenderer && renderer.pingPong && sizeCanvas && (list.mode == 0 || !camera) &&
           !DrawsMultisampled(renderer, *renderer.pingPong, downsample);
}

std::int32_t TextLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                              const GlaroCameraPtr& camera, Renderer& renderer,
                                              int downsample, float scale, const LightList& lights,
                                              AlphaShadowMapCache* shadowMaps) {
    if (!renderer.fontRenderer || !sizeCanvas || !list)
        return 1;
    const GlApi& gl = Gl();
    FontRenderer& fonts = *renderer.fontRenderer;
    ShaderManager& shaders = *renderer.shaderManager;
    PingPong& pingPong = *renderer.pingPong;
    const CanvasPtr target = pingPong.Target();
    const std::int32_t w = sizeCanvas->RequestedWidth();
    const std::int32_t h = sizeCanvas->RequestedHeight();
    const RenderSettings& settings = *renderer.renderSettings;

    const bool multisample = DrawsMultisampled(renderer, pingPong, downsample);
    KtRenderBufferPtr multisampleBuffer;
    if (multisample)
        multisampleBuffer = renderer.MultisampleRenderBuffer(
            settings.SampleCount(), pingPong.Source()->Texture()->InternalFormat(),
            target->Texture()->Width(), target->Texture()->Height());
    const KtVertexBufferObjectPtr stream = renderer.StreamBuffer();
    const KtMatrix44_32f model =
        list->geometry.modelMatrices.empty() ? KtMatrix44_32f() : list->geometry.modelMatrices.front();
    const float factor = DownsampleFactor(downsample);

    if (list->mode == 0 || !camera) {
        target->SetDimensions(w, h, downsample);
        if (multisample)
            pingPong.AttachMultisample(multisampleBuffer, GL_COLOR_ATTACHMENT0_EXT);
        pingPong.Clear(shaders);
        float columns[16];
        SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h), std::int32_t(target->RenderedWidth()),
                                std::int32_t(target->RenderedHeight()), scale, columns);
        const KtMatrix44_32f projection = FromColumnMajor(columns);
        fonts.FlatTextProgram().DrawText(stream, shaders, projection, model, layer);
        PlaceMasks(float(target->RenderedWidth()) / factor, float(target->RenderedHeight()) / factor,
                   ColumnMajor(projection * model).data());
    } else if (list->mode == 1) {
        sizeCanvas->SetDimensions(w, h, downsample);
        const MaterialProperties none;
        const MaterialProperties& properties = list->properties ? *list->properties : none;
        // A lit draw that can take no light at all draws unlit, without passes.
        const std::int32_t capacity = fonts.LightCapacity();
        const bool accumulate =
            capacity >= 1 && properties.UsesLighting() && (settings.lights || settings.shadows);
        std::int32_t firstLight = 0;
        CanvasPtr lightMap;
        LightRange range{0, -1};
        if (accumulate) {
            AccumulateLightPasses(capacity, w, h, sizeCanvas, TriangleListVector{list}, ListRange{0, 0},
                                  camera, 2, renderer, downsample, lights, shadowMaps, lightMap, firstLight);
            range = LightRange{firstLight, std::int32_t(lights.Count()) - 1};
        }
        target->SetDimensions(w, h, downsample);
        if (multisample)
            pingPong.AttachMultisample(multisampleBuffer, GL_COLOR_ATTACHMENT0_EXT);
        pingPong.Clear(shaders);
        gl.Viewport(0, 0, GLsizei(target->RenderedWidth()), GLsizei(target->RenderedHeight()));
        const bool usesLightMap = firstLight > 0 && lightMap;
        if (usesLightMap) {
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(lightMap->Texture()->Target(), lightMap->Texture()->Id());
            gl.ActiveTexture(GL_TEXTURE0);
        }
        const float size[2] = {float(target->RenderedWidth()), float(target->RenderedHeight())};
        fonts.DrawLitGlyphs(stream, shaders, 0, size, camera->ClipMatrix(), camera->EyeMatrixView(), model,
                            layer, lights, range, shadowMaps, properties, lightMap, GL_TEXTURE1,
                            *renderer.fog, settings.lights, settings.shadows);
        if (usesLightMap) {
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(lightMap->Texture()->Target(), 0);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        PlaceMasks(float(target->RenderedWidth()) / factor, float(target->RenderedHeight()) / factor,
                   ColumnMajor(camera->ClipMatrix() * camera->EyeMatrixView() * model).data());
    }

    if (multisample)
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    width = w;
    height = h;
    target->SetDimensions(w, h, downsample);
    gl.Flush();
    pingPong.Swap();
    pixelAspect = scale;
    InitPostFilterDimensions();
    gl.ClearColor(0, 0, 0, 0);
    return 0;
}

void TextLayerMaterial::AccumulateLightPasses(std::int32_t capacity, std::int32_t, std::int32_t,
                                              const CanvasPtr& picture, const TriangleListVector& lists,
                                              const ListRange& range, const GlaroCameraPtr& camera,
                                              std::int32_t, Renderer& renderer, int downsample,
                                              const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                              CanvasPtr& lightMap, std::int32_t& firstLight) {
    firstLight = 0;
    const TriangleListPtr& list = lists.at(std::size_t(range.first));
    AbstractCompositor* compositor = renderer.CompositorForKind(list->kind);
    if (!compositor)
        return;
    const KtVertexBufferObjectPtr stream = renderer.StreamBuffer();
    // The glyphs themselves are the accumulation passes' geometry.
    const auto drawGlyphPasses = [&](const LightRanges& ranges, std::int32_t passes) {
        const CanvasPtr target = renderer.pingPong->Target();
        Gl().Viewport(0, 0, GLsizei(target->RenderedWidth()), GLsizei(target->RenderedHeight()));
        const float size[2] = {float(target->RenderedWidth()), float(target->RenderedHeight())};
        const MaterialProperties none;
        const MaterialProperties& properties = list->properties ? *list->properties : none;
        const KtMatrix44_32f model = list->geometry.modelMatrices.at(0);
        const RenderSettings& settings = *renderer.renderSettings;
        for (std::int32_t p = 0; p < passes; ++p)
            renderer.fontRenderer->DrawLitGlyphs(
                stream, *renderer.shaderManager, 2, size, camera->ClipMatrix(), camera->EyeMatrixView(),
                model, layer, lights, ranges.at(std::size_t(p)), shadowMaps, properties, nullptr, GL_TEXTURE1,
                *renderer.fog, settings.lights, settings.shadows);
    };
    AccumulateIntoLightMap(*compositor, capacity, picture, renderer, downsample, lights, lightMap, firstLight,
                           drawGlyphPasses);
}

std::int32_t TextLayerMaterial::DrawSample(const CompositeRecord& record) {
    const CanvasPtr sample = record.target;
    if (!record.renderer || !sample)
        return 0;
    Renderer& renderer = *record.renderer;
    PingPong& pingPong = *renderer.pingPong;
    const float w = float(sample->RequestedWidth());
    const float h = float(sample->RequestedHeight());
    pingPong.AttachTarget(sample);
    const CanvasPtr source = pingPong.Source();
    const float s = source->MaxS(), t = source->MaxT();
    renderer.shaderManager->ReleaseProgram();
    // The target (now holding the sample canvas's texture and size) is sized for the draw, not the
    // source: the picture keeps its own used size for the draws after this one.
    DrawCanvasQuad(*pingPong.Target(), TexturedQuad{0, 0, w, h, 0, 0, s, t}, std::uint32_t(w),
                   std::uint32_t(h), record.downsample, *renderer.shaderManager->ProgramTable(),
                   KtShaderProgramTable::TextureRGBA);
    pingPong.AttachTarget(sample);
    const TriangleListVector* lists = record.lists;
    if (lists && record.index < lists->size() && (*lists)[record.index] &&
        (*lists)[record.index]->perInstance && renderer.motionBlurRenderer &&
        renderer.motionBlurRenderer->active) {
        const std::int32_t index = static_cast<std::int32_t>(record.index);
        renderer.motionBlurRenderer->AccumulateSample(renderer, pingPong, record.downsample, record.value,
                                                      *renderer.resourceCaches, *lists,
                                                      ListRange{index, index}, sample);
    }
    return 0;
}

std::int32_t TextLayerMaterial::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists,
                                       std::size_t index, std::int32_t key, Renderer& renderer,
                                       int downsample, float, const KtRenderBufferPtr& multisample) {
    if (index >= lists.size() || !lists[index])
        return 0;
    const TriangleListPtr& list = lists[index];
    const TextureEnvModePtr environment = list->textureEnv;
    CompositePictureIntoCanvas(picture, *list, environment, key, renderer, downsample, 1.0f, multisample,
                               true);
    return 0;
}

std::int32_t TextLayerMaterial::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                                       const ListRange& range, const GlaroCameraPtr& camera, std::int32_t,
                                       Renderer& renderer, int downsample,
                                       const KtRenderBufferPtr& multisample, const LightList&,
                                       AlphaShadowMapCache*) {
    if (range.first < 0 || range.last < range.first || std::size_t(range.last) >= lists.size())
        return 0;
    PingPong& pingPong = *renderer.pingPong;
    std::vector<ClipPlanePtr> cuts;
    for (std::int32_t k = range.first; k <= range.last; ++k) {
        const TriangleListPtr& list = lists[std::size_t(k)];
        if (list && list->mode == 1 && camera)
            cuts.insert(cuts.end(), list->attachments.begin(), list->attachments.end());
    }
    if (!cuts.empty() && renderer.depthOfFieldRenderer) {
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
        renderer.depthOfFieldRenderer->DrawCutOut2D(*renderer.shaderManager, pingPong.Target(), camera, cuts);
        const CanvasPtr target = pingPong.Target();
        target->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
        pingPong.Swap();
        pingPong.Clear(*renderer.shaderManager);
    }
    const TriangleListPtr& first = lists[std::size_t(range.first)];
    if (first)
        CompositePictureIntoCanvas(picture, *first, first->textureEnv, geometryWord, renderer, downsample,
                                   1.0f, multisample, true);
    return 0;
}

} // namespace oxel::glaro::lib
