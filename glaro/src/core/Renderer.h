#pragma once
// The renderer core: owns every render pass, compositor, cache and shared GL resource of one engine
// for the engine's whole life. It is built once, with the host's GL context current; every program
// of the engine is compiled and linked while it is built, so a driver that cannot build one makes
// construction fail.
//
// Its fields are built in the order they are declared. The materials, passes and compositors reach
// them through `context` (core/RenderContext.h), and the renderer's operations through
// RenderServices; only the facade and the renderer's own code see the whole renderer.

#include <caches/ImageCaches.h>
#include <caches/ResourceCacheManager.h>
#include <core/Canvas.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderServices.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <gl/KtVertexBufferObject.h>
#include <glaro/RenderSteps.h>
#include <glaro/gl/KtTexture.h>
#include <records/Lights.h>
#include <records/ListRange.h>

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::project {
class Project;
class FontCache;
class CompositionAsset;
class AbstractLayer;
class CompositionRenderSettings;
} // namespace oxel::project

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

class AbstractMaterial;
class FontRenderer;
class MaskRenderer;
class GradeCompositor;
class DepthOfFieldRenderer;
class MotionBlurRenderer;
class AbstractCompositor;
class PlanarCompositor;
class PlanarParticleCompositor;
class AlphaShadowMapRenderer;
class WorldGrid;
class PlaybackReadAhead;
class SequencePrefetcher;
class PlanePictureDraw;
class TriangleList;
class CompositionLayerMaterial;
struct VisualObjectTransition;
struct KeptSolidPictures;

// A composition of the project and one of its layers; both empty when none was found.
struct ProjectLayer {
    std::shared_ptr<project::CompositionAsset> composition;
    std::shared_ptr<project::AbstractLayer> layer;
};

// Whether the GL vendor or renderer text names Intel, in any case.
bool IsIntelGraphics();

class Renderer final : public RenderServices {
public:
    static constexpr std::uint32_t StagingBufferSize = lib::StagingBufferSize;

    // Builds every member in order (see the member list); the size arguments size the first
    // ping-pong and the float-buffer probe. Exceptions of the program builds (KtGLSLexception), of
    // GL resource creation (KtGLexception) and "Unsupported BPC" propagate, and what was built is
    // released.
    Renderer(std::int32_t batchLimit, std::shared_ptr<project::Project> project, std::int32_t width,
             std::int32_t height, std::int32_t colourDepth, std::shared_ptr<project::FontCache> fontCache,
             const std::wstring& registryKey, bool logShaders, std::int32_t textureBudget,
             std::int32_t renderBufferBudget, std::int32_t textureCacheCapacity,
             std::int32_t pixelDataCacheCapacity);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A renderer is handed where its render context is asked for (a host that drives plug-ins on a
    // bare renderer builds their services from it).
    operator RenderContext&() { return context; }

    // Whether a colour texture and a multisample render buffer of that size in the bit depth's
    // format can be made, and a framebuffer on them is complete and can be drawn into. Every failure
    // of the probe answers false after cleaning up; an unsupported bit depth throws
    // std::runtime_error "Unsupported BPC". Leaves framebuffer 0, no program and texture 0 bound.
    bool IsBufferSupported(std::int32_t width, std::int32_t height, std::int32_t bpc);

    // The kept multisample render buffer, replaced from the render-buffer cache when there is none
    // or it has other samples or format or is smaller than asked.
    kcore::gl::KtRenderBufferPtr& MultisampleRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                          std::int32_t width, std::int32_t height) override;

    // The 32 x 32 soft dot (the particle sprite): every channel of texel (row r, column c) is 255
    // when its distance d from (16, 16) is below 14.25, 0 beyond 15, else
    // trunc((1 - (d - 14.25) / 0.75) x 255 + 0.5); premultiplied white. Wrap GL_CLAMP, filter
    // GL_LINEAR. Replaces dotTexture; a GL failure throws KtGLexception and leaves it as it was.
    void CreateDotTexture();

    // Placeholder picture 0 (the offline card) or 1 (the transparent square), each
    // ImageAsset::OfflineWidth x OfflineHeight, built on first use and then kept. Any other number
    // is taken as 1.
    const kcore::gl::KtTexturePtr& PlaceholderPicture(int picture) override;
    // The builders of the two placeholder pictures; they render small compositions of their own.
    void CreateOfflineTexture();
    void CreateEmptyTexture();

    // --- One layer by itself, and editor-sequence frames -----------------------------------------

    // Renders the chosen stages of the layer's material (RenderStep bits; the effects run up to
    // stopID, and the null ID runs every effect) into canvases of its own and describes the picture in
    // `result`; the picture's texture is entered in the resource cache's texture table, where it stays until
    // released. A grade or text layer renders at the parent list's material's size (else the shown scene's).
    // The ping-pong framebuffer must be bound; the ping-pong's canvases, bound source and viewport are the
    // caller's again afterwards. A non-zero status of the content stage is returned after that restore,
    // without writing the result; GL failures throw, after the same restore.
    std::int32_t RenderLayerStages(const kcore::KtID& layer, std::uint8_t groupFlag,
                                   const TriangleListPtr& list, const TriangleListPtr& parentList,
                                   const std::shared_ptr<oxel::glaro::GlaroCamera>& camera, int downsample,
                                   std::uint32_t stages, const kcore::KtID& stopID,
                                   tagOxelTexture& result) override;

    // Draws the composition's layers before stopLayer (every layer for the null identifier) into
    // the ping-pong's target through the frame loop (ShotLoop), in `context`; the caller swaps. The
    // ping-pong framebuffer must be bound; the resting state is restored when a draw throws.
    void RenderComposition(CompositionLayerMaterial& composition, const kcore::KtID& stopLayer,
                           std::uint8_t groupFlag, RenderContext& context, int downsample) override;

    // The list of the layer or sequence clip `key` in the scene shown (rootMaterial: a composition
    // or the editor sequence), with the size and camera of the composition it is drawn in and the
    // outermost nested composition's list that holds it (left empty at the top level). False, with
    // the outputs untouched, when the scene has no such list or is of another kind.
    bool FindLayerInScene(const kcore::KtID& key, TriangleListPtr& found, std::int32_t& width,
                          std::int32_t& height, TriangleListPtr& containing,
                          std::shared_ptr<oxel::glaro::GlaroCamera>& camera) override;
    // A one-list scene for a layer (asset, grade or text) of the project's compositions, or a clip
    // of the editor sequence, at `frame` counted from its start. False without writing anything when
    // no such object exists or it is a layer of another type; false after writing the size, rate,
    // global frame, list (and for a layer the camera) when it has no picture at that frame.
    bool PrepareObjectScene(const kcore::KtID& key, const std::int32_t& frame, TriangleListPtr& list,
                            std::int32_t& width, std::int32_t& height, std::int32_t& globalFrame,
                            double& frameRate, TriangleListPtr& compositionList,
                            std::shared_ptr<oxel::glaro::GlaroCamera>& camera) override;
    // The first composition in asset-list order that holds the layer, with the layer.
    ProjectLayer FindProjectLayer(kcore::KtID key);

    // Draws one record of the editor sequence at its frame (a clip, or a transition's two clips mixed
    // by the transition's plug-in) over the picture of `accumulation`, which holds the result
    // afterwards. `scratch` and the two transition canvases are working canvases of the frame size;
    // `target` is the ping-pong's target canvas. `overEmptyFrame`: nothing is drawn into
    // `accumulation` since its whole clear, or, with `clearPending` at true, since the frame began, the
    // clear put off until something reads it (RenderSequenceRecord). Returns 0.
    std::int32_t RenderSequenceItem(const std::shared_ptr<VisualObjectTransition>& item, int downsample,
                                    float pixelAspect, std::int32_t width, std::int32_t height,
                                    const CanvasPtr& scratch, const CanvasPtr& accumulation,
                                    const std::pair<CanvasPtr, CanvasPtr>& transitionCanvases,
                                    const CanvasPtr& target, bool overEmptyFrame = false,
                                    bool* clearPending = nullptr) override;

    // glFlush and glFinish, a new ping-pong of that size and bit depth in place of the old one,
    // glFlush and glFinish.
    void RecreatePingPong(std::int32_t width, std::int32_t height, std::int32_t bpc);

    // The buffer every draw streams its vertices through on graphics that need one (intelGraphics;
    // made on first use), else null, and the draws submit client arrays: the one place where the
    // vendor makes a difference.
    kcore::gl::KtVertexBufferObjectPtr StreamBuffer() override;

    // The published PluginRenderServices over `context`, made afresh for each module call: a
    // render given up is answered for that call, and the renders nested in it ask their own.
    std::unique_ptr<PluginCallServices> PluginServices(RenderContext& context) override;

    // The one GL state every engine operation starts from and leaves behind: no program, blending
    // off with the plain equation and the factors (one, one) (RestingBlending), no scissor, depth or
    // stencil test, every colour channel written, texture unit 0 active, the clear colour
    // transparent black, and `framebuffer` bound.
    using RestingFramebuffer = lib::RestingFramebuffer;
    void ReturnToRestingState(RestingFramebuffer framebuffer) override;

    // The motion-blur renderer follows the render settings' switch and the composition's own; the
    // fog follows the composition's settings.
    void UpdateMotionBlurAndFog(const project::CompositionRenderSettings& settings) override;

    // Renders the composition that holds the grade layer (the parent list's material, or the
    // top-level composition material when parent is empty) up to, not including, the grade layer
    // into the grade canvas. The ping-pong's source and target are as before afterwards; only a
    // composition material (kind 0) draws, any other leaves the grade canvas transparent.
    void RenderGradeBackdrop(const kcore::KtID& gradeLayer, std::uint8_t groupFlag,
                             const std::shared_ptr<TriangleList>& parent, int downsample,
                             const CanvasPtr& gradeCanvas);

    // The compositor of a triangle list's kind: the particle compositor for kind 1, the layer
    // compositor for every other value.
    AbstractCompositor* CompositorForKind(std::int32_t kind) override;

    // The light map of a lit text's content draw, which the frame's text draws make
    // (AccumulateTextLightPasses).
    void AccumulateTextLights(TextLayerMaterial& text, std::int32_t capacity, const CanvasPtr& picture,
                              const TriangleListVector& lists, const ListRange& range,
                              const std::shared_ptr<oxel::glaro::GlaroCamera>& camera, RenderContext& context,
                              int downsample, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                              CanvasPtr& lightMap, std::int32_t& firstLight) override;

    // The scene shown: the material of the bound composition or editor sequence, empty while none is.
    std::shared_ptr<AbstractMaterial> rootMaterial;
    // The document whose compositions, sequence and media the scenes are built from.
    std::shared_ptr<project::Project> project;
    // Which program is in use, and the table of basic programs.
    std::shared_ptr<ShaderManager> shaderManager;
    // The passes and compositors: text layers' glyphs (none without a font cache), masks, grade
    // layers, depth of field, motion blur, and the layer and particle compositors.
    std::shared_ptr<FontRenderer> fontRenderer;
    std::shared_ptr<MaskRenderer> maskRenderer;
    std::shared_ptr<GradeCompositor> gradeCompositor;
    std::shared_ptr<DepthOfFieldRenderer> depthOfFieldRenderer;
    std::shared_ptr<MotionBlurRenderer> motionBlurRenderer;
    std::shared_ptr<PlanarCompositor> planarCompositor;
    std::shared_ptr<PlanarParticleCompositor> particleCompositor;
    // The frame target every scene render draws into; remade for another size or bit depth.
    PingPongPtr pingPong;
    // The multisample render buffer of the batches, kept for reuse by MultisampleRenderBuffer.
    kcore::gl::KtRenderBufferPtr multisampleBuffer;
    // The budgeted texture and render-buffer pools, and the table of textures lent out.
    std::shared_ptr<ResourceCacheManager> resourceCaches;
    // Image files: their finished textures and their decoded pixels, by file name.
    std::shared_ptr<ImageTextureCache> textureCache;
    std::shared_ptr<PixelDataCache> pixelDataCache;
    // The soft shadows of lit 3D compositions.
    std::shared_ptr<AlphaShadowMapRenderer> alphaShadowMapRenderer;
    // The particle sprite (CreateDotTexture).
    kcore::gl::KtTexturePtr dotTexture;
    // What every render shares: samples, export mode, background, view switches, camera.
    std::shared_ptr<RenderSettings> renderSettings;
    // Canvases kept between renders.
    std::shared_ptr<CanvasCache> canvasCache;
    // The solids' kept pictures by fill, shared by every solid of that fill (SolidLayerMaterial.cpp).
    std::shared_ptr<KeptSolidPictures> keptSolidPictures;
    // The batch being composited.
    WorkResources workResources;
    // Batches left undrawn since the renderer was made because a later solid overwrote them.
    std::uint64_t coveredBatchesSkipped = 0;
    // Sequence clips drawn single-sampled since the renderer was made, because they lie on whole
    // pixels, where the viewer's quality would otherwise multisample them.
    std::uint64_t clipsDrawnSingleSampled = 0;
    // Batches of flat layers composited by a blend program drawn single-sampled since the renderer
    // was made, because they lie on whole pixels, where multisampling would otherwise take them
    // through the buffer (BlendsOnWholePixels).
    std::uint64_t blendsDrawnSingleSampled = 0;
    // Clears of a working canvas left out since the renderer was made because nothing read it
    // before it was drawn over or cleared (RenderSettings::canvasesLeftUncleared).
    std::uint64_t canvasClearsLeft = 0;
    // Layer draws into a target just cleared to transparent black drawn with GL blending off since the
    // renderer was made (RenderSettings::firstLayerUnblended).
    std::uint64_t layersDrawnUnblended = 0;
    // Flat layer draws that took their blend's lean program since the renderer was made, because they
    // read their picture texel for texel (RenderSettings::leanLayerDraws).
    std::uint64_t layersDrawnLean = 0;
    // Video frames bound as the source from their own upload since the renderer was made, where
    // they would otherwise be drawn into it (RenderSettings::bindVideoFrames).
    std::uint64_t videoFramesBound = 0;
    // Video frames that entered as their planes since the renderer was made, converted by the draw
    // that put them into a texture (RenderSettings::planeVideoFrames).
    std::uint64_t videoFramesFromPlanes = 0;
    // Transition sides that showed their clip's picture itself since the renderer was made, where
    // they would otherwise be cleared and composited into (RenderSettings::lendCoveringSides).
    std::uint64_t sidesShownWithoutCopy = 0;
    // Transition mixes drawn by their plug-in straight into an empty sequence frame since the
    // renderer was made, where they would otherwise be composited into it as a copy
    // (RenderSettings::mixIntoEmptyFrame).
    std::uint64_t mixesDrawnIntoFrame = 0;
    // Clips whose picture became the empty sequence frame since the renderer was made, where they
    // would otherwise be composited into it (RenderSettings::clipsIntoEmptyFrame).
    std::uint64_t clipsShownWithoutCopy = 0;
    // Export frames read back from the finished frame's own texture since the renderer was made,
    // where they would otherwise be copied into an output texture first
    // (RenderSettings::readFramesInPlace).
    std::uint64_t framesReadInPlace = 0;
    // Export frames whose planes were mixed from a pair's two pictures, the frame itself not drawn.
    std::uint64_t framesMixedIntoPlanes = 0;
    // The effect loop's work since the renderer was made (AbstractMaterial::RenderEffects): the
    // passes the effect modules drew (message 10), the engine's fused passes of pixel-stage runs and
    // the stages drawn in them, and the clears of the loop's targets.
    EffectCensus effectCensus;
    // An opaque video frame with its rows reversed for that upload, grown on demand.
    ByteBuffer flippedFrameBuffer;
    // Where media frames are decoded into, grown on demand.
    ByteBuffer frameWorkBuffer;
    // One preview-size picture (StagingBufferSize) that decoded frames are converted into before they
    // are uploaded.
    ByteBuffer stagingBuffer;
    // The fog of the composition drawn.
    std::shared_ptr<Fog> fog;
    // The reference grid and axes of the 3D views.
    std::shared_ptr<WorldGrid> worldGrid;
    // Whether 4-sample 16-bit float targets of the preview size work.
    bool floatMultisampleSupported = false;
    // While on, the sequence frames rendered are reported to the prefetcher.
    bool playbackMode = false;
    // Between BeginExport and EndExport: each clip rendered reads through a read-ahead lane of its
    // own in step with the render (every frame exact, none dropped).
    bool exportMode = false;
    // Set as an export begins: the heaps are trimmed once more after its first frame, whose draws
    // compile the programs' variants, freeing their working memory on the engine's thread.
    bool trimAfterFirstExportFrame = false;
    // Reads the first pictures of upcoming sequence clips while playback mode is on.
    std::shared_ptr<SequencePrefetcher> prefetcher;
    // The pictures of the clips being played, decoded ahead while playback mode is on.
    std::shared_ptr<PlaybackReadAhead> readAhead;
    // The draw of video frames that come as their planes, made on first use.
    std::shared_ptr<PlanePictureDraw> planePictures;
    // During an export on several engines: the read-ahead they share, which each clip's pictures
    // are taken from instead of a reader of this engine's own (Glaro::ShareSourceReads).
    std::shared_ptr<PlaybackReadAhead> sharedReads;
    int sharedReadsKept = 0;
    // The shared vertex stream of the compositors, made on first use.
    kcore::gl::KtVertexBufferObjectPtr streamVertexBuffer;
    // Whether vertices go through streamVertexBuffer instead of client arrays (IsIntelGraphics).
    bool intelGraphics = false;
    // The placeholder pictures, empty until first used.
    kcore::gl::KtTexturePtr offlineTexture;
    kcore::gl::KtTexturePtr emptyTexture;
    // During Glaro::Render with a give-up test: the test, asked at the safe points; null otherwise
    // (an export never gives up).
    const std::function<bool()>* givenUp = nullptr;

    // What the materials, passes and compositors are handed instead of the renderer; declared last,
    // since it refers to the members above.
    RenderContext context{.services = *this,
                          .shaderManager = shaderManager,
                          .fontRenderer = fontRenderer,
                          .maskRenderer = maskRenderer,
                          .gradeCompositor = gradeCompositor,
                          .depthOfFieldRenderer = depthOfFieldRenderer,
                          .motionBlurRenderer = motionBlurRenderer,
                          .planarCompositor = planarCompositor,
                          .particleCompositor = particleCompositor,
                          .pingPong = pingPong,
                          .resourceCaches = resourceCaches,
                          .textureCache = textureCache,
                          .pixelDataCache = pixelDataCache,
                          .alphaShadowMapRenderer = alphaShadowMapRenderer,
                          .dotTexture = dotTexture,
                          .renderSettings = renderSettings,
                          .canvasCache = canvasCache,
                          .keptSolidPictures = keptSolidPictures,
                          .workResources = workResources,
                          .coveredBatchesSkipped = coveredBatchesSkipped,
                          .clipsDrawnSingleSampled = clipsDrawnSingleSampled,
                          .blendsDrawnSingleSampled = blendsDrawnSingleSampled,
                          .canvasClearsLeft = canvasClearsLeft,
                          .layersDrawnUnblended = layersDrawnUnblended,
                          .layersDrawnLean = layersDrawnLean,
                          .videoFramesBound = videoFramesBound,
                          .videoFramesFromPlanes = videoFramesFromPlanes,
                          .sidesShownWithoutCopy = sidesShownWithoutCopy,
                          .mixesDrawnIntoFrame = mixesDrawnIntoFrame,
                          .clipsShownWithoutCopy = clipsShownWithoutCopy,
                          .effectCensus = effectCensus,
                          .flippedFrameBuffer = flippedFrameBuffer,
                          .frameWorkBuffer = frameWorkBuffer,
                          .stagingBuffer = stagingBuffer,
                          .fog = fog,
                          .worldGrid = worldGrid,
                          .floatMultisampleSupported = floatMultisampleSupported,
                          .playbackMode = playbackMode,
                          .exportMode = exportMode,
                          .readAhead = readAhead,
                          .planePictures = planePictures,
                          .sharedReads = sharedReads,
                          .sharedReadsKept = sharedReadsKept,
                          .givenUp = givenUp};
};

} // namespace oxel::glaro::lib
