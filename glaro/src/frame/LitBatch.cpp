/*
 * Draws a range of triangle lists in one call with lights, shadows and fog over a picture.
 * DrawLitBatch supplies an emitter for lists with several instances and hands over to DrawLitRun,
 * which decides whether the run is lit, has AccumulateLightPasses put lights into a light map
 * first, prepares the ping-pong, gathers the vertices in one buffer and issues them through
 * DrawLightPass. Both stages work on the context's one ping-pong, so the light map has to be
 * complete before the final draw is set up. A run uses the compositor of its first list's kind.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <frame/LitBatch.h>
#include <geometry/Camera.h>
#include <geometry/Subdivision.h>
#include <geometry/VertexFormat.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/shadows/AlphaShadowMapCache.h>

#include <frame/LitRun.h>

#include <algorithm>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// A lit stream has one stride: a list without lighting properties is drawn lit as a surface that
// takes no light.
const MaterialPropertiesPtr& PropertiesOrNone(const TriangleList& list) {
    // One shared instance serves the lists that have no properties, so it must not be modified.
    // The result is a reference that may point into the list and must not outlive it.
    static const MaterialPropertiesPtr none = std::make_shared<MaterialProperties>();
    return list.properties ? list.properties : none;
}

// A context without fog gets a default-constructed Fog, so the draw can take a reference without
// testing for null.
const Fog& FogOf(const RenderContext& context) {
    static const Fog none;
    return context.fog ? *context.fog : none;
}

// The range's indices checked against the lists before anything is drawn.
bool CheckedRange(const TriangleListVector& lists, const ListRange& range) {
    // An empty range is tested first and is not an error: {0, -1} returns false even for an empty
    // vector, and the caller draws nothing. A range that is not empty but reaches outside the
    // lists throws.
    if (range.last < range.first)
        return false;
    if (range.first < 0 || std::size_t(range.last) >= lists.size())
        throw std::out_of_range("lit draw: the range reaches outside the triangle lists");
    return true;
}

// Pairs the rendered size of both canvases with the full size of the textures holding them, since
// the two can differ. The base is what the draw is measured against and the source is what it
// samples, so swapping the arguments changes the meaning.
CompositeSizes SizesOf(const Canvas& target, const Canvas& source) {
    CompositeSizes sizes;
    sizes.baseContent[0] = float(target.RenderedWidth());
    sizes.baseContent[1] = float(target.RenderedHeight());
    sizes.baseMap[0] = float(target.Texture()->Width());
    sizes.baseMap[1] = float(target.Texture()->Height());
    sizes.sourceContent[0] = float(source.RenderedWidth());
    sizes.sourceContent[1] = float(source.RenderedHeight());
    sizes.sourceMap[0] = float(source.Texture()->Width());
    sizes.sourceMap[1] = float(source.Texture()->Height());
    return sizes;
}

// Without a camera both results are reset to default-constructed matrices, so nothing the caller
// had in them survives.
void CameraMatrices(const GlaroCameraPtr& camera, KtMatrix44_32f& clip, KtMatrix44_32f& eye) {
    clip = camera ? camera->ClipMatrix() : KtMatrix44_32f();
    eye = camera ? camera->EyeMatrixView() : KtMatrix44_32f();
}

// The batch's environment: the instances kept share the layer's opacity between them.
TextureEnvModePtr InstanceEnvironment(const TextureEnvModePtr& environment, std::int32_t kept) {
    // The alpha factor a works out as percent / 100 + 1 / kept: four instances at percent 0 get
    // 0.25 each, at percent 50 they get (2 + 1) / 4 = 0.75. Since kept is a divisor it must not be
    // 0, which EmitLitVertices ensures by returning before it calls this.
    const TextureEnvMode base = environment ? *environment : TextureEnvMode(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    const float a = ((base.percent * float(kept) / 100.0f) + 1.0f) / float(kept);
    // Mode 0 has no colour to scale, so it becomes mode 3 with white and a as the alpha.
    if (base.mode == 0)
        return std::make_shared<TextureEnvMode>(3, 1.0f, 1.0f, 1.0f, a, 0.0f);
    // Other modes keep their mode and colour and scale their own alpha, capped at 1: an alpha of
    // 0.8 with a = 0.75 gives 0.6. A new object is made because the list's environment may be
    // shared and must stay as it is.
    return std::make_shared<TextureEnvMode>(base.mode, base.color[0], base.color[1], base.color[2],
                                            std::min(1.0f, base.color[3] * a), 0.0f);
}

} // namespace

// Appends one list's triangles to out and returns the number of vertices, so that several lists
// can follow one another in the same buffer. The surface normal comes from the coordinate
// generator; a list without one adds nothing and returns 0.
int EmitLitTriangles(const TriangleList& list, const Camera& camera, float scale, float scaleS, float scaleT,
                     std::vector<float>& out, const TextureEnvModePtr& textureEnv,
                     const MaterialPropertiesPtr& properties, bool lightsOn, bool shadowsOn) {
    const TextureCoordGenerator* generator = list.geometry.coordGenerator.get();
    if (!generator)
        return 0;
    const float normal[3] = {generator->Normal().x, generator->Normal().y, generator->Normal().z};
    VertexFormat format(200, list.kind, true, true, normal, textureEnv, properties, lightsOn, shadowsOn);
    // The compositors read 24 floats per lit vertex and 11 per unlit one.
    format.hasTexEnv = true;
    // Normals are written exactly when properties are given, and this decides the stride. Lists
    // that share a buffer must therefore agree on it, which is why AccumulateLightPasses passes
    // PropertiesOrNone and never a null pointer.
    format.hasNormal = static_cast<bool>(properties);
    return EmitTriangles(list.geometry, camera, scale, format, scaleS, scaleT, out);
}

// Flags instances that lie almost where the last kept one lies, so that they are not drawn again,
// and returns how many remain. A list holds two more matrices than instances: with 5 matrices
// there are 3 instances, and below 3 there are none. In instanceValues, 0 means draw and 1 means
// skip; entries past the instance count may be left from an earlier call and are not read here.
std::int32_t MarkDuplicateInstances(TriangleList& list) {
    const std::size_t matrices = list.geometry.modelMatrices.size();
    if (matrices < 3)
        return 0;
    const std::size_t instances = matrices - 2;
    if (list.instanceValues.size() < instances)
        list.instanceValues.resize(instances, 0);
    const std::vector<KtPoint3_32f>& corners = list.instanceCorners;
    std::int32_t kept = 0;
    // The comparison is with the last kept instance, not with the one just before, so slow drift
    // adds up until it counts. With steps of 0.3 along x, instance 1 is dropped (0.09) and
    // instance 2 is kept (0.6 squared is 0.36) and becomes the new reference.
    std::size_t ref = 0;
    for (std::size_t k = 0; k < instances; ++k) {
        // This holds for instance 0 alone, as ref lies behind k from then on. The first instance
        // is thus kept without a comparison, and kept is at least 1 whenever there are instances.
        bool moved = k == ref;
        for (std::size_t c = 0; c < 3 && !moved; ++c) {
            const KtPoint3_32f& p = corners.at(4 * k + c);
            const KtPoint3_32f& q = corners.at(4 * ref + c);
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            // The distance is squared, so a corner counts as moved beyond half a unit. One of the
            // first three corners is enough, and the loop stops there.
            moved = dx * dx + dy * dy + dz * dz > 0.25f;
        }
        // The last corner is read too, so that a short corner list fails here and not mid-draw.
        corners.at(4 * k + 3);
        if (moved) {
            list.instanceValues[k] = 0;
            ++kept;
            ref = k;
        } else {
            list.instanceValues[k] = 1;
        }
    }
    return kept;
}

// Gives the eye matrix of one camera sample to lists of mode 1; other lists, an empty sample
// vector and a null sample get a default-constructed matrix. For mode 1 the index must lie within
// the samples, as at() throws otherwise.
KtMatrix44_32f InstanceEyeMatrix(const TriangleList& list, const std::vector<GlaroCameraPtr>& samples,
                                 std::size_t index) {
    if (samples.empty() || list.mode != 1)
        return KtMatrix44_32f();
    const GlaroCameraPtr& camera = samples.at(index);
    return camera ? camera->EyeMatrixView() : KtMatrix44_32f();
}

// Emits the kept instances of a list as two triangles each and returns the vertex count. It writes
// the duplicate flags into the list, so the list cannot be const, and instanceCorners must hold
// four corners per instance or at() throws. Fewer than three matrices or a missing coordinate
// generator gives 0 with out untouched.
int EmitLitVertices(TriangleList& list, const std::vector<GlaroCameraPtr>& samples,
                    const KtMatrix44_32f& clipMatrix, bool withTexCoords, bool lit, bool withNormals,
                    float scaleS, float scaleT, std::vector<float>& out, bool lightsOn, bool shadowsOn) {
    const LayerGeometry& geometry = list.geometry;
    const std::size_t matrices = geometry.modelMatrices.size();
    const TextureCoordGenerator* generator = geometry.coordGenerator.get();
    if (matrices < 3 || !generator)
        return 0;
    // The duplicates are marked before the environment is built, because the opacity is divided
    // among the instances that are really drawn.
    const std::int32_t kept = MarkDuplicateInstances(list);
    if (kept == 0)
        return 0;
    const TextureEnvModePtr environment = InstanceEnvironment(list.textureEnv, kept);
    const MaterialPropertiesPtr material = lit ? PropertiesOrNone(list) : nullptr;
    const float normal[3] = {generator->Normal().x, generator->Normal().y, generator->Normal().z};
    VertexFormat format(200, list.kind, true, withTexCoords, normal, environment, material, lightsOn,
                        shadowsOn);
    // The caller sets the normals apart from the material, and the two must match the stride of
    // the compositor that reads the buffer.
    format.hasNormal = withNormals;

    const std::array<KtPoint2_32f, 4>& t = generator->TexCoords();
    const std::array<VertexFormat::Color, 3> noColours{};
    // The conditional yields a temporary pointer, which this reference keeps alive to the end of
    // the function. It is null when there are no samples, and subdivision is then skipped.
    const GlaroCameraPtr& firstSample = samples.empty() ? GlaroCameraPtr() : samples.front();
    const ViewFrustum* frustum = firstSample ? firstSample->Frustum().get() : nullptr;
    int emitted = 0;
    for (std::size_t k = 0; k + 2 < matrices; ++k) {
        if (list.instanceValues.at(k) == 1)
            continue;
        const std::array<KtPoint3_32f, 4> q{
            list.instanceCorners.at(4 * k), list.instanceCorners.at(4 * k + 1),
            list.instanceCorners.at(4 * k + 2), list.instanceCorners.at(4 * k + 3)};
        // The four corners are in strip order: triangles 0-1-2 and 1-2-3 share the edge between
        // corners 1 and 2. The texture corners are split the same way and must stay in step.
        const std::array<KtPoint3_32f, 3> first{q[0], q[1], q[2]};
        const std::array<KtPoint3_32f, 3> second{q[1], q[2], q[3]};
        const std::array<KtPoint2_32f, 3> firstTex{t[0], t[1], t[2]};
        const std::array<KtPoint2_32f, 3> secondTex{t[1], t[2], t[3]};
        if (geometry.subdivide && firstSample) {
            // Instances run through the camera samples backwards. With 5 matrices, k = 0, 1, 2
            // takes samples 4, 3, 2, so a list of mode 1 needs as many samples as it has matrices.
            const std::size_t c = matrices - 1 - k;
            const KtMatrix44_32f eye = InstanceEyeMatrix(list, samples, c);
            const KtMatrix44_32f projection = (clipMatrix * eye).Transposed();
            // The generator is built from this instance's own corners, since the list's generator
            // is shared by all its instances. The image plane size and the frustum come from the
            // first sample for each instance; the eye matrix alone varies.
            const AffineCoordGenerator instance(2, generator->Width(), generator->Height(), q, t);
            const std::uint32_t w = firstSample->ImagePlaneWidth();
            const std::uint32_t h = firstSample->ImagePlaneHeight();
            emitted += EmitSubdividedTriangle(format, 0, projection, w, h, frustum, first, firstTex,
                                              noColours, scaleS, scaleT, &instance, out);
            emitted += EmitSubdividedTriangle(format, 0, projection, w, h, frustum, second, secondTex,
                                              noColours, scaleS, scaleT, &instance, out);
        } else {
            // Not subdivided: the instance's two triangles as they are.
            emitted += format.EmitTriangle(first, firstTex, noColours, scaleS, scaleT, out);
            emitted += format.EmitTriangle(second, secondTex, noColours, scaleS, scaleT, out);
        }
    }
    return emitted;
}

// Issues one draw of ready vertices into the target with the given range of lights. It does not
// bind or swap the ping-pong; the caller has to have prepared the target and the source. With no
// vertices it returns before it touches the target or the GL state.
void DrawLightPass(Canvas& target, RenderContext& context, ShaderManager& shaders, const float* vertices,
                   std::int32_t count, std::int32_t width, std::int32_t height, int downsample,
                   const CompositeSizes& sizes, const KtMatrix44_32f& clipMatrix,
                   const KtMatrix44_32f& eyeMatrix, const LightList& lights, const LightRange& lightRange,
                   const AlphaShadowMapCache* shadowMaps, const CanvasPtr& previousLightMap,
                   AbstractCompositor& compositor, std::int32_t key, const Fog& fog) {
    if (count == 0)
        return;
    const GlApi& gl = Gl();
    // The dimensions are set first because the viewport is read back from the canvas, where the
    // downsample has been taken into account.
    target.SetDimensions(width, height, downsample);
    gl.Viewport(0, 0, GLsizei(target.RenderedWidth()), GLsizei(target.RenderedHeight()));
    const ScopedSwitch texturing(target.Texture()->Target(), true);
    compositor.DrawTriangles(context, shaders, lights, lightRange, shadowMaps, previousLightMap, clipMatrix,
                             eyeMatrix, vertices, count, sizes, key, fog);
    // The particle compositor leaves its blend current; the pass ends with the blending off.
    shaders.ReleaseProgram();
}

// Renders lights into a light map ahead of the final draw and reports in firstLight where that
// draw has to continue. The splitting into ranges is left to AccumulateIntoLightMap, which
// receives drawPasses to do the drawing.
void AccumulateLightPasses(std::int32_t lightsPerDraw, std::int32_t width, std::int32_t height,
                           const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                           const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                           const LightList& lights, AlphaShadowMapCache* shadowMaps, CanvasPtr& lightMap,
                           std::int32_t& firstLight) {
    // Reset before the early return, so that a call that accumulates nothing leaves the whole
    // light list to the final draw.
    firstLight = 0;
    if (!CheckedRange(lists, range) || !lists[std::size_t(range.first)])
        return;
    AbstractCompositor& compositor =
        *context.services.CompositorForKind(lists[std::size_t(range.first)]->kind);
    // The ping-pong's target, source and texture extents are read inside the callback and not
    // before it, because they have to be those current when the passes are drawn.
    const auto drawPasses = [&](const LightRanges& ranges, std::int32_t passes) {
        PingPong& pingPong = *context.pingPong;
        const CompositeSizes sizes = SizesOf(*pingPong.Target(), *pingPong.Source());
        const float maxS = pingPong.Source()->MaxS();
        const float maxT = pingPong.Source()->MaxT();
        const RenderSettings& settings = *context.renderSettings;
        const Camera* view = camera ? camera->RenderCamera().get() : nullptr;
        std::vector<float> vertices;
        // 144 floats are the two triangles of one list: 6 vertices of 24 floats. Subdivided lists
        // exceed this and the vector grows.
        vertices.reserve(144 * std::size_t(range.last - range.first + 1));
        int total = 0;
        // Without a camera view the loop does not run, total stays 0 and no pass is drawn.
        for (std::int32_t i = range.first; view && i <= range.last; ++i) {
            const TriangleListPtr& list = lists[std::size_t(i)];
            if (!list || list->geometry.modelMatrices.empty())
                continue;
            total += EmitLitTriangles(*list, *view, 1.01f, maxS, maxT, vertices, list->textureEnv,
                                      PropertiesOrNone(*list), settings.lights, settings.shadows);
        }
        KtMatrix44_32f clip, eye;
        CameraMatrices(camera, clip, eye);
        // The vertices are emitted once and drawn again for each light range. The passes get no
        // earlier light map, hence the nullptr.
        for (std::int32_t p = 0; total > 0 && p < passes; ++p)
            DrawLightPass(*pingPong.Target(), context, *context.shaderManager, vertices.data(), total, width,
                          height, downsample, sizes, clip, eye, lights, ranges.at(std::size_t(p)), shadowMaps,
                          nullptr, compositor, 2, FogOf(context));
    };
    AccumulateIntoLightMap(compositor, lightsPerDraw, picture, context, downsample, lights, lightMap,
                           firstLight, drawPasses);
}

// The common frame of a lit draw; the caller decides through emitList how a list becomes vertices
// and through floatsPerList how much room to reserve. A null picture, an empty range or a null
// first list draws nothing, since the first list supplies the compositor and the shadow key.
void DrawLitRun(const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                const GlaroCameraPtr& camera, std::int32_t key, RenderContext& context, int downsample,
                const LightList& lights, AlphaShadowMapCache* shadowMaps,
                const KtRenderBufferPtr& multisample, bool keepBoundSource, std::size_t floatsPerList,
                const LitListEmitter& emitList) {
    if (!picture || !CheckedRange(lists, range) || !lists[std::size_t(range.first)])
        return;
    const PingPongPtr pingPong = context.pingPong;
    AbstractCompositor& compositor =
        *context.services.CompositorForKind(lists[std::size_t(range.first)]->kind);
    ShaderManager& shaders = *context.shaderManager;
    const RenderSettings& settings = *context.renderSettings;
    const std::int32_t width = picture->RequestedWidth();
    const std::int32_t height = picture->RequestedHeight();
    const bool multisampled = static_cast<bool>(multisample);

    // One list that uses lighting makes the whole run lit, because all its lists go into one
    // buffer with one stride.
    bool lit = false;
    for (std::int32_t i = range.first; i <= range.last && !lit; ++i) {
        const TriangleListPtr& list = lists[std::size_t(i)];
        lit = list && list->properties && list->properties->UsesLighting();
    }
    const std::int32_t count = std::int32_t(lights.Count());
    const std::int32_t level = LightProgramIndex(count);
    bool useLights = lit && (settings.lights || settings.shadows) && level > 0;
    CanvasPtr lightMap;
    std::int32_t firstLight = 0;
    // The draw reads the shadow maps rendered for its receiver: the lists of a run share the first
    // list's shadow key.
    if (useLights && shadowMaps)
        shadowMaps->SelectReceiver(lists[std::size_t(range.first)]->geometry.stamp, lights);
    if (useLights) {
        // The capacity is asked for the final draw's own blend key.
        const std::int32_t capacity = compositor.LightsPerPass(level, key);
        // A final draw that can take no light draws the batch unlit, without a light map.
        useLights = capacity >= 1;
        if (useLights)
            AccumulateLightPasses(capacity, width, height, picture, lists, range, camera, context, downsample,
                                  lights, shadowMaps, lightMap, firstLight);
    }
    // Holds the light map's texture, or null, for the set-up and the matching finish of the draw,
    // which must be given the same one.
    KtTexturePtr extra = lightMap ? lightMap->Texture() : KtTexturePtr();

    // Negative sizes are clamped before the conversion, as -1 would become 4294967295 in an
    // unsigned 32-bit value.
    DrawLayerQuadIntoTarget(*pingPong, key, picture, std::uint32_t(std::max(width, 0)),
                            std::uint32_t(std::max(height, 0)), downsample, shaders,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, extra);
    if (multisampled)
        pingPong->AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    // A blend program reads the destination itself, so its sizes describe the destination.
    const bool inPlace = compositor.TargetState(key).drawsInPlace != 0;
    // Taken after the set-up above, which also decides what the ping-pong's source is. In the
    // other case the base is the picture passed in.
    const CompositeSizes sizes = SizesOf(inPlace ? *pingPong->Target() : *picture, *pingPong->Source());
    const float maxS = pingPong->Source()->MaxS();
    const float maxT = pingPong->Source()->MaxT();

    // Emitting can throw, for instance on a short corner list, at a point where the layer quad
    // draw has already been opened. The handler closes it before the exception goes on.
    try {
        std::vector<float> vertices;
        vertices.reserve(floatsPerList * std::size_t(range.last - range.first + 1));
        int total = 0;
        for (std::int32_t i = range.first; i <= range.last; ++i) {
            const TriangleListPtr& list = lists[std::size_t(i)];
            // A list without a placement has nothing to draw; the batch goes on with the next one.
            if (!list || list->geometry.modelMatrices.empty())
                continue;
            total += emitList(*list, useLights, maxS, maxT, vertices);
        }
        // When no list produced a vertex the draw is skipped, but the finish below still runs to
        // match the set-up.
        if (total > 0) {
            // The final draw takes the lights that the light map does not hold: with 5 lights and
            // firstLight = 3 the range is 3 to 4. The unlit range {0, -1} is empty.
            const LightRange lightRange = useLights ? LightRange{firstLight, count - 1} : LightRange{0, -1};
            KtMatrix44_32f clip, eye;
            CameraMatrices(camera, clip, eye);
            DrawLightPass(*pingPong->Target(), context, shaders, vertices.data(), total, width, height,
                          downsample, sizes, clip, eye, lights, lightRange, shadowMaps, lightMap, compositor,
                          key, FogOf(context));
        }
    } catch (...) {
        // Passes false in place of multisampled, and the light map is not handed to KeepLightMap
        // on this path.
        FinishLayerQuadDraw(*pingPong, key, compositor, picture, false, extra, keepBoundSource);
        throw;
    }
    FinishLayerQuadDraw(*pingPong, key, compositor, picture, multisampled, extra, keepBoundSource);
    // The extra reference to the texture is dropped before the light map is handed on. Without
    // lights, lightMap is null here.
    extra.reset();
    KeepLightMap(context, lightMap);
}

// Draws lists that may hold several instances, as motion blur produces them. The first two
// arguments are not used; width and height are taken from the picture in DrawLitRun.
void DrawLitBatch(std::int32_t, std::int32_t, const CanvasPtr& picture, const TriangleListVector& lists,
                  const ListRange& range, const GlaroCameraPtr& camera, std::int32_t key,
                  RenderContext& context, int downsample, const LightList& lights,
                  AlphaShadowMapCache* shadowMaps, const KtRenderBufferPtr& multisample,
                  bool keepBoundSource) {
    const RenderSettings& settings = *context.renderSettings;
    const KtMatrix44_32f clip = camera ? camera->ClipMatrix() : KtMatrix44_32f();
    // The frame's camera samples, handed to the motion-blur renderer before a motion-blurred batch.
    static const std::vector<GlaroCameraPtr> none;
    const std::vector<GlaroCameraPtr>& samples =
        context.motionBlurRenderer ? context.motionBlurRenderer->Cameras() : none;
    // 2880 floats hold 20 instances of 6 lit vertices with 24 floats each; this is a reservation
    // and not a limit.
    DrawLitRun(picture, lists, range, camera, key, context, downsample, lights, shadowMaps, multisample,
               keepBoundSource, 2880,
               [&](TriangleList& list, bool useLights, float maxS, float maxT, std::vector<float>& out) {
                   // useLights is passed both for the material and for the normals, so the vertex
                   // layout follows the decision made for the whole run and not the single list's
                   // properties.
                   return EmitLitVertices(list, samples, clip, true, useLights, useLights, maxS, maxT, out,
                                          settings.lights, settings.shadows);
               });
}

} // namespace oxel::glaro::lib
