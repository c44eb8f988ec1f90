/*
 * Sets up the objects that frames are drawn with, and draws or finds parts of the scene on
 * request. The constructor creates compositors, caches and the ping-pong in the order they need
 * each other; later calls forward sequence items, grade backdrops and compositions to the frame
 * code. FindLayerInScene looks a layer up in the scene already built, while PrepareObjectScene
 * builds a list for one object from the project. RenderLayerStages draws one list by itself,
 * parking the caller's ping-pong textures meanwhile and exchanging them back afterwards.
 */
#include <compositing/Compositor.h>
#include <core/Canvas.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/VertexStream.h>
#include <frame/GradeCompositor.h>
#include <frame/LayerDraws.h>
#include <frame/SequenceRecordDraw.h>
#include <frame/ShotLoop.h>
#include <frame/TextDraws.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>
#include <materials/AbstractMaterial.h>
#include <materials/WorldGrid.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/masks/MaskRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>
#include <prefetch/PlaybackReadAhead.h>
#include <prefetch/SequencePrefetcher.h>
#include <renderer/PlaceholderPictures.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/SingleLayerList.h>
#include <scene/VisualObjectTransition.h>
#include <text/FontRenderer.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

using namespace oxel::project;

namespace {

// A null list, a list without a material and the invalid kind all count as nothing to draw. The
// null tests come first because the last one dereferences both.
bool HasNoPicture(const TriangleListPtr& list) {
    return !list || !MaterialOf(*list) || MaterialOf(*list)->kind == InvalidMaterialKind;
}

// The size and camera of the composition a found list is drawn in: the outermost nested composition
// that holds it when there is one, else the scene itself.
void SizeAndCamera(const AbstractMaterialPtr& scene, const TriangleListPtr& containing, std::int32_t& width,
                   std::int32_t& height, GlaroCameraPtr& camera) {
    const AbstractMaterialPtr reference =
        containing && MaterialOf(*containing) ? MaterialPtrOf(*containing) : scene;
    width = reference->width;
    height = reference->height;
    // Cleared before the test, so a reference material that is no composition leaves the camera
    // null instead of one from an earlier lookup.
    camera.reset();
    if (const CompositionLayerMaterial* composition = reference->AsComposition())
        camera = CompositionLayerMaterial::CameraAt(composition->composition, composition->project,
                                                    composition->sourceFrame, 0);
}

} // namespace

using namespace kcore::gl;

namespace {

std::string LowerCaseGlString(GLenum name) {
    // glGetString returns null on an error, and building a std::string from null is undefined,
    // hence the replacement below.
    const GLubyte* text = Gl().GetString(name);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

// A match in either string is enough. The constructor stores the answer once, and StreamBuffer
// depends on it.
bool IsIntelGraphics() {
    return LowerCaseGlString(GL_VENDOR).find("intel") != std::string::npos ||
           LowerCaseGlString(GL_RENDERER).find("intel") != std::string::npos;
}

// Needs a current GL context, since blend tables are filled, a limit is queried and textures are
// created here. The order of the steps counts: the resource caches and render settings come before
// the ping-pong, and the ping-pong before the buffer probe that borrows its framebuffer.
Renderer::Renderer(std::int32_t batchLimit, std::shared_ptr<project::Project> project_, std::int32_t width,
                   std::int32_t height, std::int32_t colourDepth,
                   std::shared_ptr<project::FontCache> fontCache, const std::wstring& registryKey,
                   bool logShaders, std::int32_t textureBudget, std::int32_t renderBufferBudget,
                   std::int32_t textureCacheCapacity, std::int32_t pixelDataCacheCapacity)
    : project(std::move(project_)) {
    // Not cleared: a picture is read into it before anything reads it, and an engine that never
    // reads one there (an export lane's, which takes its pictures from the shared reads) then
    // never has its pages resident.
    stagingBuffer.bytes = boost::shared_array<std::uint8_t>(new std::uint8_t[StagingBufferSize]);
    stagingBuffer.size = StagingBufferSize;
    playbackMode = false;
    LogShaders = logShaders;
    shaderManager = std::make_shared<ShaderManager>(logShaders);
    // Without a font cache the renderer draws no text (suites that need none).
    if (fontCache)
        fontRenderer = std::make_shared<FontRenderer>(std::move(fontCache));
    maskRenderer = std::make_shared<MaskRenderer>();
    gradeCompositor = std::make_shared<GradeCompositor>();
    depthOfFieldRenderer = std::make_shared<DepthOfFieldRenderer>();
    motionBlurRenderer = std::make_shared<MotionBlurRenderer>();
    planarCompositor = std::make_shared<PlanarCompositor>();
    FillPlanarBlendTable(planarCompositor->Table(), PlanarCompositor::UnlitRow, 0);
    FillPlanarBlendTable(planarCompositor->Table(), PlanarCompositor::LitRow, 1);
    FillPlanarBlendTable(planarCompositor->Table(), PlanarCompositor::LitWithoutShadowMapsRow, 1, false);
    Gl().Flush();
    particleCompositor = std::make_shared<PlanarParticleCompositor>();
    // Pairs of table index and light count. They agree only up to 2: index 3 stands for 4 lights,
    // 4 for 8, 5 for 12 and 6 for 15, so a light count can't be used as an index directly.
    for (const auto& [index, lights] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 12}, {6, 15}})
        FillParticleBlendTable(particleCompositor->Table(), index, lights);
    Gl().Flush();
    resourceCaches = std::make_shared<ResourceCacheManager>(static_cast<std::uint32_t>(textureBudget),
                                                            static_cast<std::uint32_t>(renderBufferBudget));
    textureCache = std::make_shared<ImageTextureCache>(textureCacheCapacity);
    pixelDataCache = std::make_shared<PixelDataCache>(pixelDataCacheCapacity);
    alphaShadowMapRenderer = std::make_shared<AlphaShadowMapRenderer>();

    renderSettings = std::make_shared<RenderSettings>();
    // glGetIntegerv leaves the variable alone when it rejects the name, so the 0 then stands for
    // no multisampling.
    GLint maxSamples = 0;
    Gl().GetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    renderSettings->maxSamples = maxSamples;
    renderSettings->batchLimit = batchLimit;

    canvasCache = std::make_shared<CanvasCache>();
    fog = std::make_shared<Fog>();
    worldGrid = std::make_shared<WorldGrid>(logShaders);
    intelGraphics = IsIntelGraphics();
    CreateDotTexture();
    RecreatePingPong(width, height, colourDepth);
    // Runs after maxSamples is set and the ping-pong exists, both of which the probe reads. It
    // asks about 16-bit float whatever depth the ping-pong itself was made with.
    floatMultisampleSupported = IsBufferSupported(width, height, project::BPC_16BitFloat);
    readAhead = std::make_shared<PlaybackReadAhead>();
    // The callback captures this and reads the member at each call, so a project set later is seen
    // too. It also means the prefetcher must not outlive the renderer, which the destructor sees
    // to.
    prefetcher = std::make_shared<SequencePrefetcher>([this] { return project; }, registryKey);
    prefetcher->SetReadAhead(readAhead);
}

Renderer::~Renderer() {
    // The prefetch worker reads the project and its media: it ends first.
    if (prefetcher)
        prefetcher->Stop();
    // Released before the read-ahead is emptied, because the prefetcher was handed that same
    // object.
    prefetcher.reset();
    if (readAhead)
        readAhead->Clear();
}

// Makes a 32 x 32 white disc with a soft rim. All four channels carry the same coverage, which is
// white with premultiplied alpha. The centre is texel (16, 16), not the middle of the square: in
// row 16 the columns 2 to 30 are full and 0, 1 and 31 are empty.
void Renderer::CreateDotTexture() {
    constexpr int size = 32;
    std::vector<std::uint8_t> pixels(size * size * 4, 255);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const int squared = (r - 16) * (r - 16) + (c - 16) * (c - 16);
            const float d = static_cast<float>(std::sqrt(static_cast<double>(squared)));
            // Full up to a distance of 14.25, nothing beyond 15 and a linear ramp between, rounded
            // by the added 0.5. Row 19, column 30 gives 9 + 196 = 205, a distance of about 14.318
            // and a value of 232.
            std::uint8_t v = 0;
            if (d < 14.25f)
                v = 255;
            else if (!(d > 15.0f))
                v = static_cast<std::uint8_t>((1.0f - (d - 14.25f) / 0.75f) * 255.0f + 0.5f);
            // Rows are packed without padding at four bytes a texel: row 1, column 2 starts at
            // byte 1 * 32 * 4 + 2 * 4 = 136.
            std::uint8_t* p = &pixels[std::size_t(r) * size * 4 + std::size_t(c) * 4];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    dotTexture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                                             GL_LINEAR, pixels.data());
}

// Picture 0 selects the offline card, other numbers the transparent square. A first request
// renders through the ping-pong and ends with framebuffer 0 bound, so it changes GL state that a
// repeated request leaves alone. The reference is to the member itself; a caller that must keep
// the texture copies the pointer.
const KtTexturePtr& Renderer::PlaceholderPicture(int picture) {
    if (picture == 0) {
        if (!offlineTexture)
            CreateOfflineTexture();
        return offlineTexture;
    }
    if (!emptyTexture)
        CreateEmptyTexture();
    return emptyTexture;
}

void Renderer::CreateOfflineTexture() {
    offlineTexture = BuildPlaceholderPicture(context, true);
}

void Renderer::CreateEmptyTexture() {
    emptyTexture = BuildPlaceholderPicture(context, false);
}

void Renderer::RecreatePingPong(std::int32_t width, std::int32_t height, std::int32_t bpc) {
    const GlApi& gl = Gl();
    // glFinish blocks until the commands issued so far are done, so nothing queued still works on
    // the old ping-pong when it is replaced.
    gl.Flush();
    gl.Finish();
    // The canvases a frame works on are the ping-pong's size: the budget follows it.
    resourceCaches->FitTextureBudgetTo(width, height);
    // The new ping-pong is complete before the assignment lets go of the old one. Both can
    // therefore take up memory for a moment, and a throw leaves the old one in place.
    pingPong = std::make_shared<PingPong>(width, height, bpc, *resourceCaches, renderSettings);
    gl.Flush();
    gl.Finish();
}

// Puts the shared GL state back to fixed values before other code draws. Blending goes through
// GlStateRecord instead of a direct GL call, so that the record and the context don't drift apart.
void Renderer::ReturnToRestingState(RestingFramebuffer framebuffer) {
    const GlApi& gl = Gl();
    shaderManager->ReleaseProgram();
    GlStateRecord::SetBlending(RestingBlending);
    // What a pass left on when an exception cut it short.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    // The colour mask limits glClear as well as draws: a channel left off would keep its old
    // contents through the next clear.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (framebuffer == RestingFramebuffer::PingPong)
        pingPong->Bind();
    else
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

// Returns null unless the constructor recognised the graphics hardware, so callers must handle
// both results. Otherwise they all get the one shared buffer, and two users at the same time would
// work on the same storage.
KtVertexBufferObjectPtr Renderer::StreamBuffer() {
    if (!intelGraphics)
        return nullptr;
    EnsureStreamVertexBuffer(streamVertexBuffer);
    return streamVertexBuffer;
}

// Keeps one buffer and reuses it while samples and format match exactly and it is large enough. A
// 1920 x 1080 buffer serves a request for 1280 x 720, but one for 1280 x 1200 replaces it. The
// result is a reference to the member, which the next call with other needs changes.
KtRenderBufferPtr& Renderer::MultisampleRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                     std::int32_t width, std::int32_t height) {
    if (!multisampleBuffer || multisampleBuffer->Samples() != samples ||
        multisampleBuffer->InternalFormat() != internalFormat || multisampleBuffer->Width() < width ||
        multisampleBuffer->Height() < height) {
        // Released before the cache is asked, so the old buffer need not exist beside the new one.
        // If the creation throws, the member stays null and the next call starts afresh.
        multisampleBuffer.reset();
        multisampleBuffer = resourceCaches->CreateRenderBuffer(samples, internalFormat, width, height);
    }
    return multisampleBuffer;
}

namespace {

// The storage probes of IsBufferSupported: a GL error at any step fails the probe; the object is
// deleted and unbound whatever happened.
bool TextureStorageWorks(std::int32_t internalFormat, std::int32_t width, std::int32_t height) {
    const GlApi& gl = Gl();
    // glGetError reports errors still pending from earlier calls, so a leftover would fail a probe
    // whose own storage works.
    DrainGLErrors("probing a texture");
    GLuint name = 0;
    gl.GenTextures(1, &name);
    if (gl.GetError() != GL_NO_ERROR)
        return false;
    gl.BindTexture(GL_TEXTURE_2D, name);
    // Null pixels allocate storage without uploading anything, which is all the probe needs.
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Read before the clean-up calls, so the answer is about the allocation alone.
    const GLenum error = gl.GetError();
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &name);
    return error == GL_NO_ERROR;
}

bool RenderBufferStorageWorks(std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                              std::int32_t height) {
    const GlApi& gl = Gl();
    DrainGLErrors("probing a render buffer");
    GLuint name = 0;
    gl.GenRenderbuffers(1, &name);
    if (gl.GetError() != GL_NO_ERROR)
        return false;
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, name);
    // GL answers too many samples or too large a size with an error, not with a lesser buffer, so
    // the error alone decides.
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER_EXT, samples, internalFormat, width, height);
    const GLenum error = gl.GetError();
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    gl.DeleteRenderbuffers(1, &name);
    return error == GL_NO_ERROR;
}

} // namespace

// Tests a colour format in two steps: bare storage first, then a real draw from a texture into a
// multisampled buffer on the ping-pong's framebuffer. Once the second step begins, the colour
// attachment is gone afterwards and framebuffer 0 is bound, so a caller in the middle of a frame
// would have to set both again.
bool Renderer::IsBufferSupported(std::int32_t width, std::int32_t height, std::int32_t bpc) {
    const std::int32_t internalFormat = GlInternalFormatForBPC(bpc);
    const std::int32_t samples = renderSettings->SampleCount();
    const bool textureWorks = TextureStorageWorks(internalFormat, width, height);
    // With a limit of 4 and 8 samples wanted, the comparison already fails and the render-buffer
    // probe isn't run.
    const bool renderBufferWorks = renderSettings->maxSamples >= samples &&
                                   RenderBufferStorageWorks(samples, internalFormat, width, height);
    if (!textureWorks || !renderBufferWorks)
        return false;

    const GlApi& gl = Gl();
    KtFrameBuffer& frameBuffer = *pingPong->FrameBuffer();
    // The probe's buffer goes back to the render-buffer cache as a free entry: kept here it would
    // hold most of the cache's budget in a format the frames may never ask for.
    struct ReleaseProbeBuffer {
        // A reference to the renderer's member, because resetting a copy would leave the member
        // holding the buffer. The destructor runs on every way out below, the early return and the
        // catch included.
        KtRenderBufferPtr& buffer;
        ~ReleaseProbeBuffer() { buffer.reset(); }
    } releaseProbeBuffer{multisampleBuffer};
    try {
        const KtTexture texture(GL_TEXTURE_2D, internalFormat, 1920, 1088, GL_RGBA, GL_UNSIGNED_BYTE,
                                GL_LINEAR);
        frameBuffer.Bind();
        frameBuffer.AttachRenderBuffer(MultisampleRenderBuffer(samples, internalFormat, width, height),
                                       GL_COLOR_ATTACHMENT0_EXT);
        // Storage that can be allocated may still be refused as an attachment; only the
        // completeness status tells.
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
            return false;
        }
        float projection[16];
        SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), width,
                                height, 1.0f, projection);
        shaderManager->UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0.0f,
                                       0.0f);
        gl.BindTexture(GL_TEXTURE_2D, texture.Id());
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // Covers the whole target and takes texture coordinates from 0 to 1, so the fixed texture
        // size above need not match the probed one.
        const TexturedQuad strip{0, 0, w, h, 0, 0, 1, 1};
        DrawTexturedQuad(strip);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        shaderManager->Unbind();
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        // Kept inside the try: if it throws over an error the draw left behind, the catch turns
        // that into false.
        CheckGLError();
        return true;
    } catch (const std::exception&) {
        // The exception can come from any step above, so all of the state is undone without asking
        // how far the draw got. The framebuffer is bound again first because detaching acts on the
        // bound one.
        gl.DisableVertexAttribArray(0);
        shaderManager->Unbind();
        gl.BindTexture(GL_TEXTURE_2D, 0);
        frameBuffer.Bind();
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        return false;
    }
}

// Kinds other than particles fall to the planar compositor. The renderer keeps ownership of the
// returned pointer.
AbstractCompositor* Renderer::CompositorForKind(std::int32_t kind) {
    if (kind == TriangleList::ParticleKind)
        return particleCompositor.get();
    return planarCompositor.get();
}

// Passes lightMap and firstLight on as references, so whatever the passes write there reaches the
// caller.
void Renderer::AccumulateTextLights(TextLayerMaterial& text, std::int32_t capacity, const CanvasPtr& picture,
                                    const TriangleListVector& lists, const ListRange& range,
                                    const GlaroCameraPtr& camera, RenderContext& drawContext, int downsample,
                                    const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                    CanvasPtr& lightMap, std::int32_t& firstLight) {
    AccumulateTextLightPasses(text, capacity, picture, lists, range, camera, drawContext, downsample, lights,
                              shadowMaps, lightMap, firstLight);
}

// The motion blur and fog objects belong to the renderer and hold one composition's settings at a
// time, so these have to be loaded before that composition is drawn. Motion blur needs the switch
// in the render settings and the composition's own.
void Renderer::UpdateMotionBlurAndFog(const CompositionRenderSettings& settings) {
    if (motionBlurRenderer)
        motionBlurRenderer->active = renderSettings->motionBlur && settings.MotionBlurEnabled();
    if (fog)
        fog->Update(settings);
}

void Renderer::RenderGradeBackdrop(const kcore::KtID& gradeLayer, std::uint8_t groupFlag,
                                   const TriangleListPtr& parent, int downsample,
                                   const CanvasPtr& gradeCanvas) {
    // The root material is used only without a parent list. A parent whose material is missing or
    // is no composition does not fall back to it and ends in the clear below.
    const AbstractMaterialPtr material = parent ? MaterialPtrOf(*parent) : rootMaterial;
    CompositionLayerMaterial* composition = material ? material->AsComposition() : nullptr;
    if (!composition) {
        // Only a composition can lie beneath a grade layer; anything else shows nothing through it.
        pingPong->Clear(*shaderManager, ClearArea::Whole(), gradeCanvas);
        return;
    }
    const GlApi& gl = Gl();
    // The order matters because attachment calls act on the framebuffer bound at the time: detach
    // while the old binding stands, rebind by name, then reattach.
    pingPong->Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, pingPong->FrameBuffer()->Id());
    pingPong->Reattach();

    // Swaps the canvas with the ping-pong's own target for the length of the draw, so the
    // composition is drawn into the grade canvas's texture without a copy.
    pingPong->AttachTarget(gradeCanvas);
    {
        // The second exchange gives the ping-pong its own target back, also after a failure.
        struct Exchange {
            PingPong& pingPong;
            const CanvasPtr& canvas;
            ~Exchange() { pingPong.AttachTarget(canvas); }
        } exchange{*pingPong, gradeCanvas};
        composition->RenderComposition(gradeLayer, groupFlag, context, downsample);
    }
}

// Draws with the context it is given, not with the renderer's own member.
void Renderer::RenderComposition(CompositionLayerMaterial& composition, const kcore::KtID& stopLayer,
                                 std::uint8_t groupFlag, RenderContext& renderContext, int downsample) {
    ShotLoop::Render(composition, stopLayer, groupFlag, renderContext, downsample);
}

// A null item is no failure: nothing is drawn, clearPending and the canvases stay as they are, and
// the result is 0.
std::int32_t Renderer::RenderSequenceItem(const std::shared_ptr<VisualObjectTransition>& item, int downsample,
                                          float pixelAspect, std::int32_t width, std::int32_t height,
                                          const CanvasPtr& scratch, const CanvasPtr& accumulation,
                                          const std::pair<CanvasPtr, CanvasPtr>& transitionCanvases,
                                          const CanvasPtr& target, bool overEmptyFrame, bool* clearPending) {
    if (!item)
        return 0;
    return RenderSequenceRecord(*item, context, downsample, pixelAspect, width, height, scratch, accumulation,
                                transitionCanvases, target, overEmptyFrame, clearPending);
}

// Goes through the composition assets in list order and returns the first hit together with its
// composition. Without a project or a hit both pointers are null, so callers test the composition
// before using the layer.
ProjectLayer Renderer::FindProjectLayer(kcore::KtID key) {
    if (!project)
        return {};
    for (const AssetPtr& asset : project->Assets().All()) {
        if (!asset || asset->Type() != AssetType::CompositionAsset)
            continue;
        const auto composition = std::static_pointer_cast<CompositionAsset>(asset);
        if (LayerPtr layer = composition->FindLayerByID(key))
            return {composition, layer};
    }
    return {};
}

// Searches the scene as it stands and builds nothing. A root composition is searched directly; in
// an editor sequence each list is compared by its owner first and then searched inside its
// composition. After false the outputs hold nothing to rely on.
bool Renderer::FindLayerInScene(const kcore::KtID& key, TriangleListPtr& found, std::int32_t& width,
                                std::int32_t& height, TriangleListPtr& containing, GlaroCameraPtr& camera) {
    // A copy of the shared pointer, which keeps the scene alive during the search even if the
    // member changes.
    const AbstractMaterialPtr scene = rootMaterial;
    if (!scene)
        return false;
    if (scene->kind == CompositionMaterialKind) {
        CompositionLayerMaterial* composition = scene->AsComposition();
        if (!composition || !composition->FindLayerList(key, containing, found, true))
            return false;
        SizeAndCamera(scene, containing, width, height, camera);
        return true;
    }
    if (scene->kind != EditorSequenceMaterialKind)
        return false;
    const auto* sequence = dynamic_cast<const EditorSequenceMaterial*>(scene.get());
    if (!sequence)
        return false;
    for (const TriangleListPtr& list : sequence->lists) {
        if (!list)
            continue;
        // A clip found by its own id is drawn in the sequence, so it gets the sequence's size. The
        // containing list and camera stay as the caller passed them.
        if (list->ownerID == key) {
            found = list;
            width = scene->width;
            height = scene->height;
            return true;
        }
        if (MaterialOf(*list) && MaterialOf(*list)->kind == CompositionMaterialKind) {
            CompositionLayerMaterial* composition = MaterialOf(*list)->AsComposition();
            if (composition && composition->FindLayerList(key, containing, found, true)) {
                // A layer at the top of the clip's composition is held by the clip's own list.
                if (!containing)
                    containing = list;
                // The containing list is set by now, either to a nested composition's or to the
                // clip's own, so size and camera come from that composition and not from the
                // sequence.
                SizeAndCamera(MaterialPtrOf(*list), containing, width, height, camera);
                return true;
            }
        }
    }
    return false;
}

// Works from the project instead of the built scene, for a frame counted from the object's own
// start. Composition layers are tried first, then the clips of the sequence. False can come after
// some outputs were already written, so they count only with true.
bool Renderer::PrepareObjectScene(const kcore::KtID& key, const std::int32_t& frame, TriangleListPtr& list,
                                  std::int32_t& width, std::int32_t& height, std::int32_t& globalFrame,
                                  double& frameRate, TriangleListPtr& compositionList,
                                  GlaroCameraPtr& camera) {
    const ProjectLayer found = FindProjectLayer(key);
    if (found.composition) {
        const LayerType type = found.layer->Type();
        // A layer of another type, such as a light, has no picture of its own. Its id was found,
        // so the sequence isn't searched any more.
        if (type != LayerType::AssetLayer && !IsGradeOrText(type))
            return false;
        frameRate = found.composition->Settings().FrameRate();
        // Frame 10 of a layer that starts at 25 is frame 35 of its composition.
        globalFrame = frame + found.layer->StartFrame();
        camera = CompositionLayerMaterial::CameraAt(found.composition, project, globalFrame, 0);
        width = found.composition->Width();
        height = found.composition->Height();
        BuildSingleLayerList(list, found.layer, found.composition, project, globalFrame, renderSettings,
                             compositionList);
        return !HasNoPicture(list);
    }

    // Without a project or a sequence the clip stays null too, and one test below covers all three
    // cases.
    const EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
    const VisualObjectPtr clip = sequence ? sequence->FindVisualObjectByID(key) : nullptr;
    if (!clip)
        return false;
    frameRate = sequence->Settings().FrameRate();
    globalFrame = frame + clip->StartFrame();
    // The builder asks for a counter; for a single clip it starts at 0 and its final value isn't
    // read.
    std::int32_t order = 0;
    // A clip has no composition around it, so compositionList and camera keep what the caller put
    // there.
    list = BuildVisualObjectLayer(clip, sequence, project, globalFrame, oxel::project::Blend::Normal,
                                  renderSettings, &order, false);
    if (HasNoPicture(list))
        return false;
    width = sequence->Settings().Width();
    height = sequence->Settings().Height();
    return true;
}

// One layer's material rendered by itself, stopped after a chosen stage.
// The caller's ping-pong textures are parked in canvases of our own while the stages run on fresh
// ones: D takes the caller's source (canvas A), T the caller's target (canvas B). Whatever happens
// afterwards (a content stage with nothing to show, an exception), exchanging them back gives the
// caller its textures, sizes and viewport again.
using namespace kcore::gl;

namespace {

// Exactly as large: the finished picture is handed to a module, which may sample it beside
// another picture at coordinates scaled by the two textures' sizes; a larger texture that the cache
// happened to hold free would make the frame depend on what the engine drew before it.
CanvasPtr NewCanvas(Renderer& renderer, std::int32_t width, std::int32_t height) {
    return std::make_shared<Canvas>(renderer.resourceCaches->CreateTexture(
        width, height, GlInternalFormatForBPC(renderer.pingPong->BitsPerChannel()), 1, GL_RGBA,
        GL_UNSIGNED_BYTE, nullptr, 1));
}

// A canvas of at least truncate(width) x truncate(height) texels made while the source texture is
// unbound, sized for the request.
CanvasPtr GrownCanvas(Renderer& renderer, float width, float height, std::int32_t requestedWidth,
                      std::int32_t requestedHeight, int downsample) {
    PingPong& pingPong = *renderer.pingPong;
    pingPong.Source()->UnbindTexture();
    CanvasPtr canvas;
    // The source is bound again on both ways out, so a failed allocation leaves the ping-pong as
    // it was found.
    try {
        canvas = NewCanvas(renderer, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    } catch (...) {
        pingPong.Source()->BindTexture();
        throw;
    }
    pingPong.Source()->BindTexture();
    // The dimensions keep the full requested size even where the caller limited the texture itself
    // to the settings' maximum.
    canvas->SetDimensions(requestedWidth, requestedHeight, downsample);
    return canvas;
}

// Truncates as GrownCanvas does: a width of 1919.6 is allocated as 1919 and compared as 1919, so a
// canvas just grown isn't found too small again.
bool Narrower(const Canvas& canvas, float width, float height) {
    const KtTexturePtr texture = canvas.Texture();
    return texture->Width() < static_cast<std::int32_t>(width) ||
           texture->Height() < static_cast<std::int32_t>(height);
}

} // namespace

// Returns 0 with the picture described in result, or the content stage's nonzero status with
// result untouched. Exceptions pass on once the caller's canvases are back. The stages are bits,
// so content, masks and effects can be asked for in any combination, and they run in that order.
std::int32_t Renderer::RenderLayerStages(const kcore::KtID& layer, std::uint8_t groupFlag,
                                         const TriangleListPtr& list, const TriangleListPtr& parentList,
                                         const GlaroCameraPtr& camera, int downsample, std::uint32_t stages,
                                         const kcore::KtID& stopID, tagOxelTexture& result) {
    const GlApi& gl = Gl();
    const AbstractMaterialPtr material = MaterialPtrOf(*list);
    std::int32_t width = material->width;
    std::int32_t height = material->height;
    // Grade and text layers are drawn at the size of what surrounds them: the parent list's
    // material, else the root material. Their own size stands only when neither exists.
    if (material->kind == GradeMaterialKind || material->kind == TextMaterialKind) {
        const AbstractMaterialPtr& parentMaterial = parentList ? MaterialPtrOf(*parentList) : nullptr;
        if (parentMaterial) {
            width = parentMaterial->width;
            height = parentMaterial->height;
        } else if (rootMaterial) {
            width = rootMaterial->width;
            height = rootMaterial->height;
        }
    }

    PingPong& pp = *pingPong;
    // Remembered for restore, which binds it again at the end; null when the caller had none
    // bound.
    const CanvasPtr callerBound = pp.HasBoundSource() ? pp.Source() : nullptr;
    const CanvasPtr& callerSource = pp.Source();
    // Texture and sizes are noted before any exchange, because afterwards the source describes
    // other storage.
    const KtTexturePtr sourceTexture = callerSource->Texture();
    const std::int32_t sourceWidth = callerSource->RequestedWidth();
    const std::int32_t sourceHeight = callerSource->RequestedHeight();
    pp.Unbind();

    const float maxWidth = static_cast<float>(renderSettings->MaxWidth());
    const float maxHeight = static_cast<float>(renderSettings->MaxHeight());
    // Only the textures are limited. With a maximum width of 1920, a layer 3840 wide gets a
    // texture of 1920 texels, while SetDimensions below still records 3840.
    const float cw = std::min(static_cast<float>(width), maxWidth);
    const float ch = std::min(static_cast<float>(height), maxHeight);
    CanvasPtr parked; // D
    CanvasPtr target; // T
    CanvasPtr grade;  // G
    // All three canvases are allocated before anything is exchanged, so a failure here only has to
    // bind the ping-pong again.
    try {
        parked = NewCanvas(*this, sourceTexture->Width(), sourceTexture->Height());
        target = NewCanvas(*this, static_cast<std::int32_t>(cw), static_cast<std::int32_t>(ch));
        grade = NewCanvas(*this, static_cast<std::int32_t>(cw), static_cast<std::int32_t>(ch));
    } catch (...) {
        pp.Bind();
        throw;
    }
    parked->SetDimensions(sourceWidth, sourceHeight, downsample);
    target->SetDimensions(width, height, downsample);
    grade->SetDimensions(width, height, downsample);

    pp.Bind();
    // The cache may hand out textures that were used before, so old contents are wiped before a
    // stage can read them.
    for (const CanvasPtr& canvas : {parked, target, grade})
        pp.Clear(*shaderManager, ClearArea::Whole(), canvas);
    pp.AttachTarget(target);
    // The caller's bound source is released first, so that the exchange below works on the
    // ping-pong's own canvas.
    if (callerBound) {
        pp.ReleaseBoundSource();
        pp.Reattach();
    }
    pp.ExchangeSource(parked);
    pp.Clear(*shaderManager);

    // Gives the caller's canvas A, target, bound source and viewport back; `picture` is where the
    // finished picture is then found (the parked canvas when it was canvas A's).
    const auto restore = [&](CanvasPtr* picture) {
        // Also runs after a failure in the middle of a stage, so program, framebuffer and texture
        // unit are set again without trusting what the stage left.
        shaderManager->ReleaseProgram();
        pp.Bind();
        gl.ActiveTexture(GL_TEXTURE0);
        // Asked before the release: a stage can leave its result as a bound source, and then the
        // picture is that canvas and not the one exchanged back.
        const bool resultBound = pp.HasBoundSource();
        const CanvasPtr finished = pp.Source();
        pp.ReleaseBoundSource();
        pp.ExchangeSource(parked);
        if (picture)
            *picture = resultBound ? finished : parked;
        if (callerBound)
            pp.RebindSource(callerBound);
        pp.AttachTarget(target);
        // The matrix itself is dropped; the call is made for the viewport it sets.
        float projection[16];
        const Canvas& restored = *pp.Target();
        // Negative sizes are raised to 0 before the cast, which would turn -1 into 4294967295.
        SetOrthographicViewport(static_cast<std::uint32_t>(std::max(restored.RequestedWidth(), 0)),
                                static_cast<std::uint32_t>(std::max(restored.RequestedHeight(), 0)),
                                static_cast<std::int32_t>(restored.RenderedWidth()),
                                static_cast<std::int32_t>(restored.RenderedHeight()), 1.0f, projection);
    };

    try {
        // Comes before the content stage, which is handed this canvas and needs the picture
        // beneath the layer in it.
        if (material->kind == GradeMaterialKind)
            RenderGradeBackdrop(layer, groupFlag, parentList, downsample, grade);
        const LightList lights;
        if (stages & RenderStepContent) {
            const std::int32_t status =
                material->RenderContent(grade, list, camera, context, downsample, 1.0f, lights, nullptr);
            // Nothing is registered on this path, so the caller has no texture to give back.
            if (status != 0) {
                restore(nullptr);
                return status;
            }
        }
        // Masks are applied before effects, so the effects work on the masked picture.
        if (stages & RenderStepMasks)
            material->RenderMasks(context, downsample);
        if (stages & RenderStepEffects)
            material->RenderEffects(kcore::matl::KtMatrix44_32f(), camera, context, downsample, stopID);

        // When masks were asked for, a grade layer gets one more step: its result is composited as
        // if it were a scene of a single list, hence {list} and the inclusive range 0 to 0.
        if ((stages & RenderStepMasks) && material->kind == GradeMaterialKind) {
            CanvasPtr destination = grade;
            if (parentList && MaterialPtrOf(*parentList)) {
                const AbstractMaterial& parent = *MaterialOf(*parentList);
                const float pw = std::min(static_cast<float>(parent.width), maxWidth);
                const float ph = std::min(static_cast<float>(parent.height), maxHeight);
                // Compares with the texture's real size and not the recorded dimensions, so a
                // larger canvas is made only when the limited parent size doesn't fit.
                if (Narrower(*grade, pw, ph))
                    destination = GrownCanvas(*this, pw, ph, parent.width, parent.height, downsample);
                destination->SetDimensions(parent.width, parent.height, downsample);
                if (Narrower(*pp.Target(), pw, ph))
                    pp.AttachTarget(GrownCanvas(*this, pw, ph, parent.width, parent.height, downsample));
            }
            // An empty but named pointer, so that it can be passed where the compositing expects a
            // depth map variable.
            std::shared_ptr<DepthMap> noDepth;
            CompositeLayer(*material, destination, noDepth, {list}, ListRange{0, 0}, camera, context,
                           downsample, static_cast<float>(material->pixelAspect), lights, nullptr, nullptr,
                           0);
            // restore takes the picture from the source side, so the composited target is swapped
            // over to it.
            pp.Swap();
        }
    } catch (...) {
        restore(nullptr);
        throw;
    }

    CanvasPtr picture;
    restore(&picture);
    result = TextureDescription(*picture);
    // The canvas ends with this call. The registration keeps its texture reserved for the
    // receiver, who gives it back by name.
    resourceCaches->RegisterTexture(picture->Texture());
    return 0;
}

} // namespace oxel::glaro::lib
