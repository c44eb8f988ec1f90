/*
 * Runs the render engine behind its public interface. SetComposition and SetSequence bind a scene
 * as the renderer's rootMaterial, which Render then draws into a view and the picking queries
 * search; RenderFrame builds a scene of its own in that same place and writes its picture into the
 * caller's buffer. Both ways share the one renderer held by impl_, with its caches, render
 * settings and ping-pong targets, so one call's scene replaces another's. BeginExport and
 * EndExport go round a run of RenderFrame calls and switch the caches and the read-ahead over. The
 * text queries use only the font layout.
 */
#include <caches/ImageCaches.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/TextureDraws.h>
#include <core/YuvPlanesPass.h>
#include <facade/GlaroImpl.h>
#include <facade/GlaroRender.h>
#include <facade/Picking.h>
#include <frame/LayerRender.h>
#include <geometry/HitTests.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>
#include <prefetch/PlaybackReadAhead.h>
#include <prefetch/SequencePrefetcher.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <text/FontRenderer.h>
#include <text/TextCursor.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/FontCache.h>
#include <project/Project.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <malloc.h>

namespace oxel::glaro {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {
// One render while playback or an export is on, as the read-ahead counts renders.
class ReadAheadRender {
public:
    // The modes are read once, here, so that each BeginRender gets its EndRender even if a mode
    // flag changes while the render runs. Outside playback and export both pointers are null and
    // nothing is counted; with both modes on, only the renderer's own read-ahead is, not the
    // shared one.
    explicit ReadAheadRender(lib::Renderer& renderer)
        : readAhead_(renderer.playbackMode || renderer.exportMode ? renderer.readAhead.get() : nullptr),
          shared_(renderer.exportMode && !renderer.playbackMode ? renderer.sharedReads.get() : nullptr) {
        if (readAhead_)
            readAhead_->BeginRender();
        if (shared_)
            shared_->BeginRender();
    }
    // Runs on early returns and thrown errors too, so that a render that fails half way is still
    // counted as ended.
    ~ReadAheadRender() {
        if (readAhead_)
            readAhead_->EndRender();
        if (shared_)
            shared_->EndRender();
    }
    // A copy would end the same render twice.
    ReadAheadRender(const ReadAheadRender&) = delete;
    ReadAheadRender& operator=(const ReadAheadRender&) = delete;

private:
    // Neither pointer owns its read-ahead: the renderer has to keep both alive until the render
    // ends. EndExport and ShareSourceReads, which let go of the shared one, must therefore not be
    // called during a render.
    lib::PlaybackReadAhead* readAhead_;
    lib::PlaybackReadAhead* shared_;
};
} // namespace

// Takes the OpenGL context that is current at the call as the engine's own; the context argument
// has no name and is not looked at. The checks come before any set-up, so a refused call throws
// with nothing to undo, and the font check is what lets the text queries rely on a layout being
// there.
std::shared_ptr<Glaro> Glaro::Create(const std::shared_ptr<AbstractGlaroContext>&,
                                     const std::shared_ptr<project::Project>& project,
                                     const std::shared_ptr<project::FontCache>& fontCache,
                                     const std::wstring& registryKey, int batchLimit, bool log,
                                     int texturePoolLimit, int renderBufferPoolLimit, int textureCacheBudget,
                                     int pixelCacheBudget) {
    const glcontext::ContextHandle own = glcontext::Current();
    if (own.IsNull())
        throw std::runtime_error("The render engine needs a current OpenGL context");
    if (!project)
        throw std::invalid_argument("The render engine needs a project");
    if (!fontCache || fontCache->FontFamilies().Count() == 0)
        throw std::runtime_error("The render engine found no TrueType font to draw text layers with");
    kcore::gl::InitialiseGl();
    auto impl =
        std::make_unique<GlaroImpl>(own, project, fontCache, registryKey, batchLimit, log, texturePoolLimit,
                                    renderBufferPoolLimit, textureCacheBudget, pixelCacheBudget);
    return std::shared_ptr<Glaro>(new Glaro(std::move(impl)));
}

Glaro::Glaro(std::unique_ptr<GlaroImpl> impl) : impl_(std::move(impl)) {}

// GL objects can be deleted only in a context that holds them, so the engine's own context is made
// current before impl_ goes, and the caller's is put back last, whatever it was.
Glaro::~Glaro() {
    const glcontext::ContextHandle caller = glcontext::Current();
    glcontext::MakeCurrent(impl_->ownContext);
    // Copied out first, because ownContext is destroyed with impl_ and the last call still needs
    // the display.
    void* display = impl_->ownContext.display;
    impl_.reset();
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    // The deletions are carried out in full before the engine's context is let go.
    gl.Flush();
    gl.Finish();
    glcontext::MakeCurrent(caller, display);
}

// Afterwards HasComposition and HasSequence both give false, and Render returns at once with
// nothing drawn, until a scene is set again.
void Glaro::Clear() {
    const ContextBracket bracket(*impl_);
    impl_->renderer->rootMaterial.reset();
}

const kcore::gl::KtShaderProgramTablePtr& Glaro::Shaders() const {
    return impl_->renderer->shaderManager->ProgramTable();
}

bool Glaro::IsBufferSupported(int width, int height, std::int32_t bpc) {
    return impl_->renderer->IsBufferSupported(width, height, bpc);
}

void Glaro::PreviewBufferSize(int& width, int& height) const {
    width = impl_->width;
    height = impl_->height;
}

// Tight rows with no padding: four bytes a pixel for BGRA and three for any other order. A 1920 x
// 1080 frame takes 2,073,600 x 4 = 8,294,400 bytes in BGRA, or 6,220,800 in a three-byte order.
std::uint32_t Glaro::FrameBufferSize(int width, int height, kstw::media::KtChannelOrder order) {
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) *
           (order == kstw::media::BGRA ? 4u : 3u);
}

bool Glaro::PlaneFramesWanted() {
    return lib::PlaneReadBackWanted();
}

bool Glaro::PlaneFramesOnlyWhereMixed() {
    return lib::PlaneReadBackOnlyWhereMixed();
}

bool Glaro::PixelStagesFused() {
    return lib::PixelStagesFusedWanted();
}

EffectCounts Glaro::ProcessEffectCounts() {
    const lib::EffectCensus c = lib::ProcessEffectCensus();
    // The counts are handed over by position, so this list has to keep the order of the fields of
    // EffectCounts; a field added there needs its place here.
    return {c.modulePasses,      c.fusedPasses,        c.fusedStages, c.targetClears,
            c.runsLeftForPlanes, c.mixesLeftForPlanes, c.runsInBlend, c.picturesLeftForPlanes};
}

// The bytes of the Y, U and V planes, or 0 for an empty size and for one whose planes do not fit a
// 32-bit count. Odd sizes round the chroma up: 5 x 3 has chroma planes of 3 x 2, so 15 + 6 + 6 =
// 27 bytes, and 1920 x 1080 gives 2,073,600 + 2 x 518,400 = 3,110,400.
std::uint32_t Glaro::PlanesBufferSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const std::uint64_t bytes = lib::YuvPlanesLayout::Of(width, height).PlaneBytes();
    // Compared while still in 64 bits; after the cast a size too large would look like a small
    // valid one.
    return bytes > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(bytes);
}

std::uint32_t Glaro::FrameBufferSize(const std::shared_ptr<project::CompositionAsset>& composition,
                                     kstw::media::KtChannelOrder order) {
    return FrameBufferSize(composition->Width(), composition->Height(), order);
}

std::uint32_t Glaro::FrameBufferSize(const std::shared_ptr<project::EditorSequence>& sequence,
                                     kstw::media::KtChannelOrder order) {
    return FrameBufferSize(sequence->Settings().Width(), sequence->Settings().Height(), order);
}

// The project is held twice, by impl_ and by the renderer, and the two must change together. The
// bound scene is not touched: it stays the one built from the former project until a scene is set
// again.
void Glaro::SetProject(const std::shared_ptr<project::Project>& project) {
    if (!project)
        throw std::invalid_argument("The render engine needs a project");
    const ContextBracket bracket(*impl_);
    impl_->project = project;
    impl_->renderer->project = project;
    impl_->EnsurePingPong(impl_->renderMode, impl_->width, impl_->height);
    impl_->renderer->resourceCaches->Purge();
    // Follows the purge here as it does in BeginExport and EndExport; keep the two together and in
    // this order.
    impl_->renderer->RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
}

// Builds the scene of one frame for later Render calls. A null or zero-sized composition is
// ignored and the scene bound before stays. A scene that fails to build is reported on the error
// stream instead of thrown, and then no scene is bound.
void Glaro::SetComposition(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                           const std::shared_ptr<GlaroView>& view) {
    const ContextBracket bracket(*impl_);
    if (!composition || composition->Settings().Width() == 0 || composition->Settings().Height() == 0)
        return;
    lib::Renderer& renderer = *impl_->renderer;
    try {
        const project::PanelRenderState::RenderOptions options =
            view ? view->Options() : project::PanelRenderState::RenderOptions{};
        // The view has a say in the size only in render mode 0, the mode that Render itself
        // prepares its settings with; in other modes ViewSize is asked without a view.
        const std::array<std::int32_t, 2> size =
            impl_->ViewSize(impl_->renderMode == 0 ? view.get() : nullptr);
        // Must come before Create, which builds the materials with the renderSettings prepared
        // here.
        impl_->PrepareRenderSettings(impl_->renderMode, options, view ? view->ViewCamera() : nullptr, size[0],
                                     size[1]);
        // The old scene is let go before the new one is built, so that the renderer does not hold
        // two at once and a build that throws cannot leave the old one bound as if it were this
        // frame's.
        renderer.rootMaterial.reset();
        renderer.rootMaterial = lib::CompositionLayerMaterial::Create(composition, impl_->project,
                                                                      composition->Settings().FrameRate(),
                                                                      frame, 0, renderer.renderSettings, 0);
    } catch (const std::exception& error) {
        renderer.rootMaterial.reset();
        std::cerr << "Glaro::SetComposition: the scene of frame " << frame
                  << " could not be built: " << error.what() << std::endl;
        return;
    }
    // Reached only with a new scene in place: after a failed build the frame number and the
    // rebuild flag keep their former values.
    impl_->scene.rebuild = true;
    impl_->currentFrame = frame;
}

// Works as SetComposition does, with the same outcome for an empty sequence and for a failed
// build.
void Glaro::SetSequence(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                        const std::shared_ptr<GlaroView>& view) {
    const ContextBracket bracket(*impl_);
    if (!sequence || sequence->Settings().Width() == 0 || sequence->Settings().Height() == 0)
        return;
    lib::Renderer& renderer = *impl_->renderer;
    try {
        // Noted before the settings and the scene are made, and inside the try, so that an error
        // here is handled like a failed build.
        impl_->NoteSequenceFrame(sequence, frame);
        const project::PanelRenderState::RenderOptions options =
            view ? view->Options() : project::PanelRenderState::RenderOptions{};
        const std::array<std::int32_t, 2> size =
            impl_->ViewSize(impl_->renderMode == 0 ? view.get() : nullptr);
        impl_->PrepareRenderSettings(impl_->renderMode, options, view ? view->ViewCamera() : nullptr, size[0],
                                     size[1]);
        renderer.rootMaterial.reset();
        renderer.rootMaterial = lib::EditorSequenceMaterial::Create(
            sequence, impl_->project, sequence->Settings().FrameRate(), frame, 0, renderer.renderSettings, 0);
    } catch (const std::exception& error) {
        renderer.rootMaterial.reset();
        std::cerr << "Glaro::SetSequence: the scene of frame " << frame
                  << " could not be built: " << error.what() << std::endl;
        return;
    }
    impl_->scene.rebuild = true;
    impl_->currentFrame = frame;
}

bool Glaro::HasComposition() const {
    const auto& material = impl_->renderer->rootMaterial;
    return material && material->kind == lib::CompositionMaterialKind;
}

bool Glaro::HasSequence() const {
    const auto& material = impl_->renderer->rootMaterial;
    return material && material->kind == lib::EditorSequenceMaterialKind;
}

// Starts an export from emptied caches. From here until EndExport each RenderFrame is counted by
// the read-ahead, and by the shared reads where ShareSourceReads gave some.
void Glaro::BeginExport() {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.resourceCaches->Purge();
    renderer.RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
    renderer.resourceCaches->SetExportMark(1);
    // Emptied before exportMode goes up, so that what a playback left in the read-ahead is not
    // carried into the export, which uses the same object.
    renderer.readAhead->Clear();
    renderer.exportMode = true;
    // What the engine's set-up and the purge freed stays resident in the heap of the thread that
    // freed it, and an export on K lanes sets up K engines: given back now, once per job, it is not
    // counted K times over in the export's memory. The pages that a frame asks for again fault in
    // once, not every frame.
    malloc_trim(0);
    renderer.trimAfterFirstExportFrame = true;
}

// Undoes BeginExport step by step and leaves the engine ready for viewing.
void Glaro::EndExport() {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.resourceCaches->Purge();
    renderer.RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
    // The export's entries are dropped while the mark is still 1, and only then does it go back to
    // 0, in mirror order to BeginExport.
    renderer.resourceCaches->DropExportEntries();
    renderer.resourceCaches->SetExportMark(0);
    renderer.exportMode = false;
    // Put down here as well, so that an export ended before its first frame does not leave the
    // request behind.
    renderer.trimAfterFirstExportFrame = false;
    // The clips' own readers close with the export; the shared ones with the last engine using them.
    renderer.readAhead->Clear();
    renderer.sharedReads.reset();
}

// What the engines have in common: the reads themselves, which each renderer takes a share of, and
// a plain number, which ShareSourceReads copies into each.
struct SharedSourceReads::Impl {
    std::shared_ptr<lib::PlaybackReadAhead> reads;
    int kept = 0;
};

// Null ends the sharing. The renderer takes a share in the reads and not in the SharedSourceReads
// object, so the reads live on while an engine holds them, even when that object is gone.
// EndExport drops the share, so a further export on this engine has to be given it again.
void Glaro::ShareSourceReads(std::shared_ptr<SharedSourceReads> reads) {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.sharedReads = reads ? reads->impl_->reads : nullptr;
    renderer.sharedReadsKept = reads ? reads->impl_->kept : 0;
}

// Takes at least one engine and no negative distance: (0, -3) is treated as (1, 0).
SharedSourceReads::SharedSourceReads(int engines, int framesApart) : impl_(std::make_unique<Impl>()) {
    impl_->reads = std::make_shared<lib::PlaybackReadAhead>(std::max(engines, 1));
    impl_->kept = std::max(framesApart, 0);
}

// Defaulted at this point, below the definition of Impl, because a unique_ptr can destroy its
// object only where the type is complete.
SharedSourceReads::~SharedSourceReads() = default;

int SharedSourceReads::Placements() const {
    return static_cast<int>(impl_->reads->LaneCount());
}

int SharedSourceReads::HeldPictures() const {
    return static_cast<int>(impl_->reads->HeldPictures());
}

// Both caches are keyed by the same file prefix, so one call takes out each entry made from the
// file. They have to be cleared together: a texture left behind would go on showing the old
// picture although its pixels were gone.
void Glaro::RemovePixelData(const std::wstring& path) {
    const std::wstring file = lib::ImageCacheKeyPrefix(path);
    impl_->renderer->pixelDataCache->RemoveWithPrefix(file);
    impl_->renderer->textureCache->RemoveWithPrefix(file);
}

// Turning playback on starts the prefetcher at the frame of the last scene set, so the scene
// should be set first. Turning it off also empties the read-ahead, which an export uses too.
void Glaro::SetPlaybackMode(bool on) {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.playbackMode = on;
    if (on) {
        renderer.prefetcher->SetCurrentFrame(impl_->currentFrame);
    } else {
        renderer.prefetcher->Stop();
        renderer.readAhead->Clear();
    }
}

int Glaro::PlaybackReadAheadClips() const {
    return static_cast<int>(impl_->renderer->readAhead->LaneCount());
}

int Glaro::PlaybackReadAheadPictures() const {
    return static_cast<int>(impl_->renderer->readAhead->HeldPictures());
}

// Looks where an export reads from: the shared reads when the engine was given some, otherwise its
// own read-ahead. The list is empty when there is neither.
std::vector<int> Glaro::ExportHeldFrames(const kcore::KtID& clip) const {
    const lib::Renderer& renderer = *impl_->renderer;
    const auto& reads = renderer.sharedReads ? renderer.sharedReads : renderer.readAhead;
    return reads ? reads->HeldFrames({clip, 0}) : std::vector<int>{};
}

void Glaro::Render(const std::shared_ptr<GlaroView>& view) {
    RenderView(view, nullptr);
}

// The test is lent by address and is needed only until this call returns.
bool Glaro::Render(const std::shared_ptr<GlaroView>& view, const std::function<bool()>& givenUp) {
    return RenderView(view, &givenUp);
}

// False means one thing, that the render was given up. With no scene or view, with an empty scene
// and after a failed render the result is true, so it does not tell the caller that a picture was
// drawn.
bool Glaro::RenderView(const std::shared_ptr<GlaroView>& view, const std::function<bool()>* givenUp) {
    ContextBracket bracket(*impl_);
    lib::Renderer& renderer = *impl_->renderer;
    // A share of its own, so that the scene stays alive to the end of this render.
    const lib::AbstractMaterialPtr root = renderer.rootMaterial;
    if (!root || !view)
        return true;
    // Whatever this render does not read any more (a clip passed or deleted) gives its frames back.
    ReadAheadRender readAheadRender(renderer);
    // Tested after the render has been counted, so that a scene emptied of its clips still lets go
    // of their frames.
    if (IsEmptyScene(*root)) {
        std::cerr << "Glaro::Render: the bound scene is empty" << std::endl;
        return true;
    }
    // Lends the renderer the caller's test for the length of this render. The destructor takes the
    // pointer back on each way out, so the renderer is never left pointing at a function that has
    // gone.
    struct GiveUpTest {
        lib::Renderer& renderer;
        GiveUpTest(lib::Renderer& owner, const std::function<bool()>* test) : renderer(owner) {
            renderer.givenUp = test;
        }
        ~GiveUpTest() { renderer.givenUp = nullptr; }
        GiveUpTest(const GiveUpTest&) = delete;
        GiveUpTest& operator=(const GiveUpTest&) = delete;
    } giveUpTest(renderer, givenUp);
    bool ended = true;
    GlaroView& target = *view;
    const lib::CanvasPtr& viewCanvas = target.Canvas()->Impl();
    const project::PanelRenderState::RenderOptions options = target.Options();
    try {
        const std::array<std::int32_t, 2> size = impl_->ViewSize(view.get());
        impl_->PrepareRenderSettings(0, options, target.ViewCamera(), size[0], size[1]);
        std::int32_t w = root->width;
        std::int32_t h = root->height;
        // Seen through the view's camera, a composition is drawn at the size of the canvas texture
        // instead of its own, and the camera is swapped only round the DrawScene call. The kind
        // check is what makes the cast to CompositionLayerMaterial valid.
        if (root->kind == lib::CompositionMaterialKind && target.ViewCamera()) {
            w = viewCanvas->Texture()->Width();
            h = viewCanvas->Texture()->Height();
            bracket.OverrideCamera(std::static_pointer_cast<lib::CompositionLayerMaterial>(root),
                                   target.ViewCamera(), w, h);
            DrawScene(root, renderer, options.quality);
            bracket.RestoreCamera();
        } else {
            DrawScene(root, renderer, options.quality);
        }
        // The last test before the view is touched: a render given up here leaves the view canvas
        // with the picture it had.
        lib::StopIfGivenUp(renderer.context);
        const int program = GlaroView::ChannelsShaderType(options.channels, true);
        const std::array<float, 4> clear =
            ClearColourForProgram(program, renderer.renderSettings->background);
        lib::DrawTextureIntoCanvas(w, h, options.quality, viewCanvas, FinishedFrameCanvas(*renderer.pingPong),
                                   renderer.pingPong->FrameBuffer(), *renderer.shaderManager, program,
                                   clear.data(), false);
    } catch (const lib::RenderGivenUp&) {
        // RestoreCamera can be reached here with no camera overridden, or after the try block has
        // already put it back, so it has to accept being called with nothing to restore.
        bracket.RestoreCamera();
        ended = false;
    } catch (const std::exception& error) {
        // Only the first failure is written, so that a scene failing at each frame does not fill
        // the error stream.
        if (!impl_->renderFailureLogged) {
            std::cerr << "Glaro::Render: the frame could not be rendered: " << error.what() << std::endl;
            impl_->renderFailureLogged = true;
        }
        bracket.RestoreCamera();
        // Without this the view would go on showing an earlier frame as if it were this one.
        ClearViewCanvas(renderer, viewCanvas);
    }
    renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
    return ended;
}

void Glaro::RenderLayer(const std::shared_ptr<project::AbstractLayer>& layer, int layerFrame,
                        std::shared_ptr<GlaroView> view, int renderSteps) {
    RenderSingleLayer(layer, layerFrame, true, std::move(view), renderSteps);
}

void Glaro::RenderLayer(const std::shared_ptr<project::AbstractLayer>& layer, std::shared_ptr<GlaroView> view,
                        int renderSteps) {
    // The 0 is not used: with atFrame false the layer goes to RenderLayerStandalone, which takes
    // no frame.
    RenderSingleLayer(layer, 0, false, std::move(view), renderSteps);
}

// Renders one layer by its ID into a texture, then draws that texture into the view canvas over
// the background colour. It works without a bound scene, since root may be null here; a bound
// composition only adds the view's camera.
void Glaro::RenderSingleLayer(const std::shared_ptr<project::AbstractLayer>& layer, int layerFrame,
                              bool atFrame, std::shared_ptr<GlaroView> view, int renderSteps) {
    ContextBracket bracket(*impl_);
    if (!layer || !view)
        return;
    lib::Renderer& renderer = *impl_->renderer;
    GlaroView& target = *view;
    const project::PanelRenderState::RenderOptions options = target.Options();
    const lib::CanvasPtr& viewCanvas = target.Canvas()->Impl();
    try {
        impl_->PrepareRenderSettings(0, options, target.ViewCamera(), impl_->width, impl_->height);
        const lib::AbstractMaterialPtr root = renderer.rootMaterial;
        tagOxelTexture result{};
        std::int32_t status = -7;
        renderer.pingPong->Bind();
        {
            // Unbinds the ping-pong target at the end of this block, also when the layer's render
            // throws, so that the drawing into the view canvas starts without it bound.
            struct End {
                lib::PingPong& pingPong;
                ~End() { pingPong.Unbind(); }
            } end{*renderer.pingPong};
            // The camera is swapped only for a bound composition seen through a viewer camera, at
            // the size of that camera's image plane.
            if (renderer.renderSettings->viewKind != lib::NoViewerCamera && root &&
                root->kind == lib::CompositionMaterialKind && target.ViewCamera())
                bracket.OverrideCamera(std::static_pointer_cast<lib::CompositionLayerMaterial>(root),
                                       target.ViewCamera(), target.ViewCamera()->ImagePlaneWidth(),
                                       target.ViewCamera()->ImagePlaneHeight());
            status = atFrame ? lib::RenderLayerToTarget(renderer.context, layer->ID(), true, layerFrame,
                                                        options.quality, renderSteps, kcore::KtID(), result)
                             : lib::RenderLayerStandalone(renderer.context, layer->ID(), true,
                                                          options.quality, renderSteps, result);
            bracket.RestoreCamera();
        }
        std::int32_t w = 0;
        std::int32_t h = 0;
        LayerPictureSize(*layer, *impl_->project, root, w, h);
        const int program = GlaroView::ChannelsShaderType(options.channels, true);
        const float background[4] = {options.backgroundColor.R, options.backgroundColor.G,
                                     options.backgroundColor.B, options.backgroundColor.A};
        // A failed lookup or render wrote no result: only the background is drawn, and the keyed
        // cache keeps whatever it holds.
        DrawLayerIntoViewCanvas(w, h, viewCanvas, options.quality, status == 0 ? &result : nullptr, renderer,
                                program, background);
        // Handed back only after the draw that reads it, and only when the status says that result
        // was filled in.
        if (status == 0)
            renderer.resourceCaches->ReleaseTexture(result.name);
    } catch (const std::exception& error) {
        std::cerr << "Glaro::RenderLayer: the layer could not be rendered: " << error.what() << std::endl;
        bracket.RestoreCamera();
        ClearViewCanvas(renderer, viewCanvas);
    }
    renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
}

// Renders one frame into the caller's buffer, replacing whatever scene was bound; on success the
// frame's scene stays bound. An empty composition is reported and leaves the buffer untouched.
void Glaro::RenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                        std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                        AspectMode aspectMode, int width, int height, std::uint32_t size, void* buffer) {
    const ContextBracket bracket(*impl_);
    if (!composition || composition->Settings().Width() == 0 || composition->Settings().Height() == 0) {
        std::cerr << "Glaro::RenderFrame: the composition is empty; nothing was rendered" << std::endl;
        return;
    }
    lib::Renderer& renderer = *impl_->renderer;
    // A clip this frame does not render any more closes its reader.
    ReadAheadRender readAheadRender(renderer);
    try {
        // Default options and no camera, with the output's own size: a view's settings have no
        // part in a frame rendered to a buffer.
        impl_->PrepareRenderSettings(1, {}, nullptr, width, height);
        renderer.rootMaterial.reset();
        renderer.rootMaterial = lib::CompositionLayerMaterial::Create(composition, impl_->project,
                                                                      composition->Settings().FrameRate(),
                                                                      frame, 0, renderer.renderSettings, 0);
        RenderFrameOfScene(bpc, order, scaleMode, aspectMode, width, height, size, buffer);
    } catch (...) {
        // Errors are passed on here, where Render swallows them, because the caller has to learn
        // that its buffer does not hold the frame. The scene is dropped and the renderer put to
        // rest first, so that the engine can go on with the next frame.
        renderer.rootMaterial.reset();
        renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
        throw;
    }
}

// The same contract as for a composition, with one more step for exports.
void Glaro::RenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame, std::int32_t bpc,
                        kstw::media::KtChannelOrder order, ScaleMode scaleMode, AspectMode aspectMode,
                        int width, int height, std::uint32_t size, void* buffer) {
    const ContextBracket bracket(*impl_);
    if (!sequence || sequence->Settings().Width() == 0 || sequence->Settings().Height() == 0) {
        std::cerr << "Glaro::RenderFrame: the sequence is empty; nothing was rendered" << std::endl;
        return;
    }
    lib::Renderer& renderer = *impl_->renderer;
    // A clip this frame does not render any more closes its reader.
    ReadAheadRender readAheadRender(renderer);
    try {
        impl_->PrepareRenderSettings(1, {}, nullptr, width, height);
        renderer.rootMaterial.reset();
        renderer.rootMaterial = lib::EditorSequenceMaterial::Create(
            sequence, impl_->project, sequence->Settings().FrameRate(), frame, 0, renderer.renderSettings, 0);
        // The same condition under which ReadAheadRender counts the shared reads. It runs once the
        // frame's scene is built and before anything is drawn.
        if (renderer.exportMode && !renderer.playbackMode)
            impl_->PrimeExportClips(*sequence, frame);
        RenderFrameOfScene(bpc, order, scaleMode, aspectMode, width, height, size, buffer);
    } catch (...) {
        renderer.rootMaterial.reset();
        renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
        throw;
    }
}

// The part both RenderFrame overloads share. It relies on them for the context bracket, the
// prepared settings and the scene, and for putting the renderer to rest if the drawing throws.
void Glaro::RenderFrameOfScene(std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                               AspectMode aspectMode, int width, int height, std::uint32_t size,
                               void* buffer) {
    lib::Renderer& renderer = *impl_->renderer;
    if (!renderer.rootMaterial || IsEmptyScene(*renderer.rootMaterial) || width <= 0 || height <= 0) {
        std::cerr << "Glaro::RenderFrame: the scene or the output is empty; nothing was rendered"
                  << std::endl;
        return;
    }
    RenderToOutputFrame(renderer, 3, bpc, order, scaleMode, aspectMode, width, height, size, buffer);
    renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
}

// Gives the world point under a canvas pixel of the bound composition; x and y are counted in the
// canvas's asset size. On false, point is left as it was. The first hit found wins, which is the
// topmost by drawing order and not the one nearest to the eye.
bool Glaro::ClickIntersect(const std::shared_ptr<GlaroView>& view, int x, int y, KtPoint3_32f& point) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root || root->kind != lib::CompositionMaterialKind)
        return false;
    const std::uint32_t w = view->Canvas()->AssetWidth();
    const std::uint32_t h = view->Canvas()->AssetHeight();
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const PickCamera pick = ChoosePickCamera(*view, composition);
    lib::PrimitiveGroups groups;
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    // With a determinant of zero the matrix has no inverse, so a pixel cannot be carried back into
    // the world and there is no ray to test.
    if (pick.clipEye.Determinant() == 0.0f)
        return false;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The pixel at depth 0 and at depth 1 gives the two ends of a segment through the whole depth
    // of the view.
    const KtPoint3_32f nearPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 0.0f));
    const KtPoint3_32f farPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 1.0f));
    const float segment[6] = {nearPoint.x, nearPoint.y, nearPoint.z, farPoint.x, farPoint.y, farPoint.z};
    std::vector<float> triangles;
    // Counts down from the last group, tested before the decrement so that the unsigned index does
    // not wrap: a count of 3 visits 2, 1, 0, and a count of 0 visits nothing.
    for (std::size_t g = groups.Count(); g-- > 0;) {
        const lib::TriangleListList& group = groups[g];
        for (std::size_t i = group.Count(); i-- > 0;) {
            const lib::TriangleList& list = *group[i];
            if (list.mode != 1)
                continue;
            // One buffer serves the lists in turn, which saves an allocation for each; it must be
            // emptied before it is filled again.
            triangles.clear();
            CollectWorldTriangles(list, pick.camera, triangles);
            KtPoint3_32f hit;
            // Nine floats make a triangle, three corners of x, y and z. An incomplete rest is left
            // out: with 20 floats t takes 0 and 9, and the last two are not read.
            for (std::size_t t = 0; t + 9 <= triangles.size(); t += 9) {
                if (lib::IntersectSegmentTriangle(segment, &triangles[t], hit) == 1) {
                    point = hit;
                    return true;
                }
            }
        }
    }
    return false;
}

// Gathers the IDs of what lies under a canvas pixel into result, which is not emptied here. A
// sequence is tested flat in its frame, a composition both along a ray and in the frame plane.
void Glaro::Select(const std::shared_ptr<GlaroView>& view, int x, int y,
                   kcore::KtList<kcore::KtID>& result) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root)
        return;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    if (root->kind != lib::CompositionMaterialKind) {
        // The editor sequence: every list flat in the sequence frame, last drawn first.
        auto& sequence = static_cast<lib::EditorSequenceMaterial&>(*root);
        std::uint32_t pw = static_cast<std::uint32_t>(sequence.width);
        std::uint32_t ph = static_cast<std::uint32_t>(sequence.height);
        const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, sequence.pixelAspect);
        // The projection reads frame, pw and ph in place, so all three have to live as long as the
        // tester does.
        const lib::ScreenProjection projection{frame, pw, ph};
        const lib::PointHitTester tester(result, projection, fx, fy);
        for (std::size_t i = sequence.lists.size(); i-- > 0;)
            tester(sequence.lists[i]);
        return;
    }
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const std::uint32_t w = view->Canvas()->AssetWidth();
    const std::uint32_t h = view->Canvas()->AssetHeight();
    const PickCamera pick = ChoosePickCamera(*view, composition);
    lib::PrimitiveGroups groups;
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    if (pick.clipEye.Determinant() == 0.0f)
        return;
    const KtPoint3_32f nearPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 0.0f));
    const KtPoint3_32f farPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 1.0f));
    const std::array<float, 6> segment{nearPoint.x, nearPoint.y, nearPoint.z,
                                       farPoint.x,  farPoint.y,  farPoint.z};
    // The plane's size, not the canvas's: w and h above serve the ray through the world, these the
    // lists that lie flat in the frame.
    std::uint32_t pw = pick.planeWidth;
    std::uint32_t ph = pick.planeHeight;
    const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, composition.pixelAspect);
    const lib::ScreenProjection projection{frame, pw, ph};
    // Carries both ways of testing, the segment for world triangles and the projected point for
    // flat ones. The function holds pick by reference, which is enough because the tester does not
    // outlive this call.
    const lib::PointListHitTester tester(lib::PointHitTester3D(
        segment, result, projection, fx, fy, [&pick](const lib::TriangleList& list, std::vector<float>& out) {
            return CollectWorldTriangles(list, pick.camera, out);
        }));
    for (std::size_t g = groups.Count(); g-- > 0;)
        tester(groups[g]);
}

// Selects by a region of four corners, so corners must point to at least four points. Triangles
// are mapped onto the canvas and no ray is cast, so clipEye is not tested for an inverse here.
void Glaro::Select(const std::shared_ptr<GlaroView>& view, const kcore::matl::KtPoint2_32f* corners,
                   kcore::KtList<kcore::KtID>& result) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root || !corners)
        return;
    const lib::RegionCorners region{corners[0], corners[1], corners[2], corners[3]};
    if (root->kind != lib::CompositionMaterialKind) {
        auto& sequence = static_cast<lib::EditorSequenceMaterial&>(*root);
        std::uint32_t pw = static_cast<std::uint32_t>(sequence.width);
        std::uint32_t ph = static_cast<std::uint32_t>(sequence.height);
        const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, sequence.pixelAspect);
        const lib::ScreenProjection projection{frame, pw, ph};
        const lib::RegionHitTester tester(result, region, projection);
        for (std::size_t i = sequence.lists.size(); i-- > 0;)
            tester(sequence.lists[i]);
        return;
    }
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const PickCamera pick = ChoosePickCamera(*view, composition);
    // The collected groups stay in impl_ after the call. This method therefore writes shared state
    // although it is const, and two selections on one engine must not run at the same time.
    lib::PrimitiveGroups& groups = impl_->selectionCache;
    groups = lib::PrimitiveGroups();
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    // World triangles are mapped onto the canvas (asset size); flat ones into the frame plane. The
    // tester keeps the size it was made with for the first and reads the projection's for the
    // second.
    std::uint32_t pw = view->Canvas()->AssetWidth();
    std::uint32_t ph = view->Canvas()->AssetHeight();
    KtMatrix44_32f frame;
    const lib::ScreenProjection projection{frame, pw, ph};
    const lib::RegionListHitTester tester(
        lib::RegionHitTester3D(pick.clipEye, region, result, projection,
                               [&pick](const lib::TriangleList& list, std::vector<float>& out) {
                                   return CollectWorldTriangles(list, pick.camera, out);
                               }));
    // These three assignments reach the tester through projection, so they belong after its making
    // and before the first test. With a canvas of 1280 x 720 and a plane of 1920 x 1080, world
    // triangles are tested at 1280 x 720 and flat ones at 1920 x 1080; moved above the tester,
    // they would put both at the plane's size.
    pw = pick.planeWidth;
    ph = pick.planeHeight;
    frame = FramePlaneMatrix(pw, ph, composition.pixelAspect);
    for (std::size_t g = groups.Count(); g-- > 0;)
        tester(groups[g]);
}

namespace {

// The text queries' layout: the font renderer's, which every engine has (Create refuses a font cache
// without fonts).
lib::TextCursor TextCursorOf(const GlaroImpl& impl) {
    // Made anew for each query, so nothing passes from one query to the next except what the
    // layout itself holds.
    return lib::TextCursor(*impl.renderer->fontRenderer->layout);
}

} // namespace

// This and the text queries below need no bound scene, only the layer handed in.
bool Glaro::GetCursor(const std::shared_ptr<project::TextLayer>& layer,
                      project::TextLayer::CursorDestinationType destination,
                      project::TextLayer::TokenPtr& token,
                      project::TextLayer::CursorPositionType& type) const {
    return TextCursorOf(*impl_).GetCursor(layer, destination, token, type);
}

bool Glaro::GetCursorPosition(const std::shared_ptr<project::TextLayer>& layer,
                              const project::TextLayer::TokenPtr& cursor, kcore::matl::KtPoint2_32f& bottom,
                              kcore::matl::KtPoint2_32f& top) const {
    return TextCursorOf(*impl_).GetCursorPosition(layer, cursor, bottom, top);
}

// There is no success flag, unlike in the two queries above: the token in result is the whole
// answer.
void Glaro::GetCursorToken(const std::shared_ptr<project::TextLayer>& layer,
                           const kcore::matl::KtPoint2_32f& point,
                           project::TextLayer::TokenPtr& result) const {
    TextCursorOf(*impl_).GetCursorToken(layer, point, result);
}

// Answers through three tokens at once, the cursor and the two ends of the selection, again with
// no success flag.
void Glaro::SelectText(const std::shared_ptr<project::TextLayer>& layer,
                       const kcore::matl::KtPoint2_32f& from, const kcore::matl::KtPoint2_32f& to,
                       project::TextLayer::TokenPtr& cursor, project::TextLayer::TokenPtr& start,
                       project::TextLayer::TokenPtr& end) const {
    TextCursorOf(*impl_).SelectText(layer, from, to, cursor, start, end);
}

void Glaro::GetSelectedTriangleData(const std::shared_ptr<project::TextLayer>& layer,
                                    kcore::KtList<kcore::matl::KtPoint2_32f>& points) const {
    TextCursorOf(*impl_).GetSelectedTriangleData(layer, points);
}

} // namespace oxel::glaro
