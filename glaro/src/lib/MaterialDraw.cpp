/*
 * Chooses how a material's lists reach the target and carries out the depth-of-field route.
 * Composite looks at the first usable list, the camera, the render settings and the motion blur
 * state, then hands the work to Draw2D, Draw3D, Composite2D, Composite3D or DrawLitBatch.
 * Composite2D takes the lists one at a time: SampledList rebuilds the quad, DrawSample draws it
 * into a working canvas, the depth map and depth-of-field pass run if there is a depth map, and
 * the picture is composited onto the target. The renderer's ping-pong is shared by these steps, so
 * its bindings must be put back between lists.
 */
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/CompositeRecord.h>
#include <glaro/lib/DepthMap.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/LitBatch.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/ParticleGeometryPass.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ShaderManager.h>

#include <array>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// A range that starts inside the lists and does not end before it starts. A last index past the
// lists is cut to the last list.
bool UsableRange(const TriangleListVector& lists, const ListRange& range, ListRange& out) {
    // Empty lists fail here too, since no first index is below a size of 0. `out` is left alone on
    // failure. With 5 lists, 3..9 becomes 3..4, while 5..9 is refused.
    if (range.first < 0 || std::size_t(range.first) >= lists.size() || range.last < range.first)
        return false;
    out.first = range.first;
    out.last = std::min<std::int64_t>(range.last, std::int64_t(lists.size()) - 1);
    return true;
}

// The entry's quad with one model matrix per motion sample for the camera, as a new "3D Plane"
// list of the entry's material; none when the entry has no material or no sample.
TriangleListPtr SampledList(const TriangleList& entry, const GlaroCameraPtr& camera) {
    if (!entry.material)
        return nullptr;
    std::vector<ViewFrustumPtr> views;
    std::vector<KtMatrix44_32f> quads;
    std::vector<KtPoint3_32f> corners;
    // `views` grows by one in step with j, so views[j] exists by the time BuildQuadGeometryClipped
    // is given index j. Without a camera the entries are null but still keep the indices aligned.
    for (std::size_t j = 0; j < entry.geometry.modelMatrices.size(); ++j) {
        views.push_back(camera ? camera->Frustum() : nullptr);
        std::array<KtPoint3_32f, 4> sampleCorners = entry.material->BuildLayerQuad(corners);
        quads.push_back(BuildQuadGeometryClipped(entry, views, j, sampleCorners));
    }
    if (quads.empty())
        return nullptr;
    entry.material->BuildLayerQuad(corners);
    const LayerGeometry geometry = BuildLayerGeometry(entry.geometry.stamp, corners, entry.geometry.matrix,
                                                      quads, entry.geometry.rotation);
    // The copy keeps the entry's material, owner, properties and orientation, but starts with an
    // empty list of clip planes.
    return std::make_shared<TriangleList>(TriangleList::LayerKind, geometry, 1, entry.textureEnv,
                                          entry.material, entry.ownerID, entry.properties, entry.perInstance,
                                          entry.flagB, entry.flagC, entry.orientUpright, entry.orientMode,
                                          entry.flagE, nullptr, std::vector<ClipPlanePtr>{});
}

} // namespace

std::int32_t AbstractMaterial::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                         const TriangleListVector& lists, const ListRange& range,
                                         const GlaroCameraPtr& camera, Renderer& renderer, int downsample,
                                         float scale, const LightList& lights,
                                         AlphaShadowMapCache* shadowMaps,
                                         const KtRenderBufferPtr& multisample, std::uint8_t lookAhead) {
    // This branch draws to the ping-pong's own target and never reads `target`, which may be null
    // here. The ping-pong must therefore have both a source and a target.
    if (!target || lists.empty()) {
        // No scene: the current picture as one full quad, rows flipped.
        PingPong& pingPong = *renderer.pingPong;
        const Canvas& source = *pingPong.Source();
        const float s1 = source.MaxS();
        const float t1 = source.MaxT();
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // Four vertices of x, y, s, t in strip order. The row y = 0 gets t1 and the row y = h gets
        // 0, which makes the flip. MaxS and MaxT stand in for 1 so that sampling ends at the
        // canvas's used part.
        const float vertices[16] = {0, 0, 0, t1, w, 0, s1, t1, 0, h, 0, 0, w, h, s1, 0};
        renderer.shaderManager->ReleaseProgram();
        // The clamp comes before the cast because a negative width would wrap to a huge unsigned
        // value: -1 would become 4294967295.
        DrawCanvasStrip(*pingPong.Target(), vertices, 4, GL_TRIANGLE_STRIP, std::uint32_t(std::max(width, 0)),
                        std::uint32_t(std::max(height, 0)), downsample,
                        *renderer.shaderManager->ProgramTable(), KtShaderProgramTable::TextureRGBA);
        return 0;
    }
    // Only the first list of the range decides the route, so lists batched together should agree
    // in kind, mode and perInstance. If that first list is null nothing is drawn, even if later
    // ones are not.
    ListRange usable;
    if (!UsableRange(lists, range, usable) || !lists[std::size_t(usable.first)])
        return 0;
    const TriangleList& entry = *lists[std::size_t(usable.first)];
    const bool particle = entry.kind == TriangleList::ParticleKind;
    const RenderSettings* settings = renderer.renderSettings.get();
    const bool motionBlurActive = renderer.motionBlurRenderer && renderer.motionBlurRenderer->active;

    // A list with a nonzero mode but no camera falls through to the flat route at the end. With a
    // camera, modes other than 1 draw nothing.
    if (entry.mode != 0 && camera) {
        if (entry.mode != 1)
            return 0;
        const Camera* lens = camera->RenderCamera().get();
        // Depth of field is tested first and so wins over motion sampling and multisampling. It
        // needs the setting and the camera lens both switched on, and particles never take it.
        // This is the one route that uses depthMap.
        if (settings && settings->depthOfField && lens && lens->depthOfField && !particle)
            return Composite2D(target, depthMap, lists, usable, camera, renderer, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        const bool sampled = motionBlurActive && entry.perInstance && settings && settings->viewKind == 7;
        CanvasPtr drawTarget = target;
        // Either motion sampling or a multisample buffer is enough for Composite3D. Particles skip
        // it: sampled ones go to DrawLitBatch, the others to Draw3D, which still receives the
        // multisample buffer.
        if ((sampled || multisample) && !particle)
            return Composite3D(drawTarget, lists, usable, camera, renderer, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        if (sampled && particle) {
            DrawLitBatch(width, height, target, lists, usable, camera, geometryWord, renderer, downsample,
                         lights, shadowMaps, multisample, lookAhead != 0);
            return 0;
        }
        return Draw3D(target, lists, usable, camera, geometryWord, renderer, downsample, multisample, lights,
                      shadowMaps);
    }
    // Flat lists need Composite3D only for per-instance motion blur, and get an empty camera
    // there. viewKind is not consulted here, unlike on the camera route. Draw2D is given a single
    // index, the first of the range, not the range itself.
    if (!entry.perInstance || !motionBlurActive || particle)
        return Draw2D(target, lists, std::size_t(usable.first), geometryWord, renderer, downsample, scale,
                      multisample);
    CanvasPtr drawTarget = target;
    return Composite3D(drawTarget, lists, usable, GlaroCameraPtr(), renderer, downsample, scale, lights,
                       shadowMaps, multisample, lookAhead, width, height, geometryWord);
}

std::int32_t AbstractMaterial::Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                           const TriangleListVector& lists, const ListRange& range,
                                           const GlaroCameraPtr& camera, Renderer& renderer, int downsample,
                                           float scale, const LightList& lights,
                                           AlphaShadowMapCache* shadowMaps,
                                           const KtRenderBufferPtr& multisample, std::uint8_t,
                                           std::int32_t width_, std::int32_t height_, std::int32_t blend) {
    const PingPongPtr pingPong = renderer.pingPong;
    const CanvasCache* cache = renderer.canvasCache.get();
    // Two working canvases are required: canvasA receives the list's picture, canvasB goes along
    // as the record's base. Without both, nothing is drawn and the result is still 0.
    if (!target || !cache || cache->working.size() < 2 || !cache->working[0] || !cache->working[1])
        return 0;
    CanvasPtr auxiliary;
    if (multisample && !cache->auxiliary.empty())
        auxiliary = cache->auxiliary[0];
    const CanvasPtr canvasA = cache->working[0];
    const CanvasPtr canvasB = cache->working[1];
    canvasA->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    canvasB->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    // Taken before the loop because each pass binds canvasA as the texture; later lists need this
    // original picture back.
    const CanvasPtr remembered = pingPong->Source();

    ListRange usable;
    if (!UsableRange(lists, range, usable))
        return 0;
    TriangleListVector working;
    for (std::int32_t i = usable.first; i <= usable.last; ++i) {
        const TriangleListPtr& entry = lists[std::size_t(i)];
        if (!entry)
            continue;
        const TriangleListPtr sampled = SampledList(*entry, camera);
        if (!sampled)
            continue;
        // `working` holds just the current list, which is why record.index is 0. The record points
        // at this vector and at the arguments rather than owning them, so it must not be kept
        // beyond the pass.
        working.assign(1, sampled);

        CompositeRecord record;
        record.lists = &working;
        record.index = 0;
        record.camera = camera;
        record.renderer = &renderer;
        record.downsample = downsample;
        record.value = scale;
        record.multisample = multisample;
        record.target = canvasA;
        record.width = width_;
        record.height = height_;
        record.base = canvasB;
        record.lights = &lights;
        record.shadowMaps = shadowMaps;
        record.auxiliary = auxiliary;
        DrawSample(record);

        // The order matters: after the exchange, previousDepthCanvas is handed to CopyDepthFrom,
        // then this list's depth is written, and only then does the depth-of-field pass get both
        // depth canvases together with canvasA. Without a depth map the list is composited with no
        // depth of field.
        if (depthMap) {
            depthMap->ExchangeDepthCanvases();
            depthMap->CopyDepthFrom(depthMap->previousDepthCanvas, renderer);
            depthMap->WriteListDepth(renderer, sampled, camera);
            renderer.depthOfFieldRenderer->Render(renderer, pingPong, downsample, *renderer.resourceCaches,
                                                  target, depthMap->previousDepthCanvas, canvasA,
                                                  depthMap->depthCanvas, sampled, entry->attachments, camera);
        }
        pingPong->BindTexture(canvasA);
        // Other materials get a fresh neutral-looking environment of ones with a last value of 0;
        // text materials use the one stored on their list.
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (kind == TextMaterialKind)
            environment = entry->textureEnv;
        CompositePictureIntoCanvas(target, *entry, environment, blend, renderer, downsample, 1.0f, nullptr,
                                   false);
        // Second exchange of the pass, matching the one before the depth-of-field step. The
        // cut-out depth is written from the original entry, not from the rebuilt quad.
        if (depthMap) {
            depthMap->ExchangeDepthCanvases();
            depthMap->WriteCutOutDepth(renderer, entry, entry->attachments, camera);
        }
        // Puts back the source picture and the target for the next list. After the last index this
        // is skipped, so callers must not count on the ping-pong's bindings being as they were.
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

} // namespace oxel::glaro::lib
