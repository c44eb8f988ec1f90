#include <core/RenderSettings.h>
#include <facade/GlaroImpl.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtTexture.h>
#include <prefetch/PlaybackReadAhead.h>
#include <prefetch/SequencePrefetcher.h>
#include <prefetch/VideoFrameSource.h>
#include <scene/CompositionLayerMaterial.h>

#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

namespace oxel::glaro {

GlaroImpl::GlaroImpl(const glcontext::ContextHandle& own, std::shared_ptr<project::Project> project_,
                     std::shared_ptr<project::FontCache> fontCache, const std::wstring& registryKey,
                     int batchLimit, bool log, int texturePoolLimit, int renderBufferPoolLimit,
                     int textureCacheBudget, int pixelCacheBudget)
    : ownContext(own), project(std::move(project_)) {
    if (!project)
        throw std::invalid_argument("The render engine needs a project");
    renderer = std::make_shared<lib::Renderer>(
        batchLimit, project, width, height, project->Settings().ColorBitDepth(), std::move(fontCache),
        registryKey, log, texturePoolLimit, renderBufferPoolLimit, textureCacheBudget, pixelCacheBudget);
}

std::int32_t GlaroImpl::ColourDepth() const {
    return project->Settings().ColorBitDepth();
}

std::int32_t GlaroImpl::ViewKindFromHeading(float x, float y, float z) {
    const auto equal = [](float a, float b) {
        return std::fabs(a - b) <= 1e-5f * std::max(1.0f + std::fabs(a), 1.0f + std::fabs(b));
    };
    struct Heading {
        lib::ViewKind kind;
        float x, y, z;
    };
    static constexpr Heading headings[] = {{lib::AxisViewMinusZ, 0, 0, -1}, {lib::AxisViewPlusZ, 0, 0, 1},
                                           {lib::AxisViewPlusX, 1, 0, 0},   {lib::AxisViewMinusX, -1, 0, 0},
                                           {lib::AxisViewMinusY, 0, -1, 0}, {lib::AxisViewPlusY, 0, 1, 0}};
    for (const Heading& heading : headings)
        if (equal(x, heading.x) && equal(y, heading.y) && equal(z, heading.z))
            return heading.kind;
    return lib::ViewerCameraView;
}

void GlaroImpl::EnsurePingPong(std::int32_t mode, std::int32_t w, std::int32_t h) {
    // A frame's picture must not depend on what the engine rendered before: a layer larger than
    // the canvases is drawn at the canvases' scale, so they are always the same size for the same
    // request, never whatever size an earlier render (an export, a pass that grew a canvas) left.
    // A frame request gets at least the preview's size, as a fresh engine's first frame and the
    // viewer do; larger frames get their own size.
    const std::int32_t wanted[2] = {mode != 0 ? std::max(w, width) : w, mode != 0 ? std::max(h, height) : h};
    const lib::PingPongPtr& pingPong = renderer->pingPong;
    const auto exact = [&](const lib::CanvasPtr& canvas) {
        return canvas && canvas->Texture()->Width() == wanted[0] && canvas->Texture()->Height() == wanted[1];
    };
    const bool sameKind =
        pingPong && (mode != 0) == (renderMode != 0) && ColourDepth() == pingPong->BitsPerChannel();
    if (sameKind && exact(pingPong->CanvasA()) && exact(pingPong->Target()))
        return;
    // A pass that made a clip's picture the frame leaves that picture's canvas in the pair, so that
    // every frame of such a sequence comes here: the pair takes canvases of its size back from the
    // pool, where a rebuild would wait for the rasteriser twice and make its framebuffers anew.
    if (sameKind && pingPong->Width() == wanted[0] && pingPong->Height() == wanted[1]) {
        pingPong->RenewCanvases(*renderer->resourceCaches);
        return;
    }
    // A render can leave a picture of the composition's own size in a canvas (the viewer's buffer is
    // taller): the pair is made again at full size, but the cached textures still serve a render of
    // the same kind, and dropping them made every viewer frame create and zero its textures anew.
    if (!sameKind)
        renderer->resourceCaches->Purge();
    renderMode = mode != 0 ? 1 : 0;
    renderer->RecreatePingPong(wanted[0], wanted[1], ColourDepth());
}

std::array<std::int32_t, 2> GlaroImpl::ViewSize(const GlaroView* view) const {
    if (!view || !view->SceneAtCanvasSize() || view->ViewCamera() || !view->Canvas() ||
        !view->Canvas()->Texture())
        return {width, height};
    const kcore::gl::KtTexture& texture = *view->Canvas()->Texture();
    return {std::clamp(texture.Width(), 1, width), std::clamp(texture.Height(), 1, height)};
}

void GlaroImpl::PrepareRenderSettings(std::int32_t mode,
                                      const project::PanelRenderState::RenderOptions& options,
                                      const GlaroCameraPtr& camera, std::int32_t w, std::int32_t h) {
    EnsurePingPong(mode, w, h);
    std::int32_t viewKind = lib::NoViewerCamera;
    lib::CameraPtr renderCamera;
    if (camera) {
        if (camera->GetCameraType() == Orthographic) {
            const kcore::matl::KtVector3_32f heading = camera->HeadingVector();
            viewKind = ViewKindFromHeading(heading[0], heading[1], heading[2]);
        } else {
            viewKind = lib::ViewerCameraView;
        }
        renderCamera = camera->RenderCamera();
    }
    lib::RenderSettings& settings = *renderer->renderSettings;
    if (mode == 1) {
        settings.exportFlag = 1;
        settings.lights = settings.shadows = settings.motionBlur = settings.depthOfField = true;
        settings.background[0] = settings.background[1] = settings.background[2] = settings.background[3] =
            0.0f;
        settings.worldAxes = false;
        settings.viewKind = viewKind;
        settings.camera = renderCamera;
    } else if (mode == 0) {
        settings.exportFlag = 0;
        settings.viewerWidth = std::min(w, width);
        settings.viewerHeight = std::min(h, height);
        settings.background[0] = options.backgroundColor.R;
        settings.background[1] = options.backgroundColor.G;
        settings.background[2] = options.backgroundColor.B;
        settings.background[3] = 0.0f;
        settings.worldAxes = options.floorPlane;
        settings.motionBlur = options.motionBlur;
        settings.depthOfField = options.depthOfField;
        settings.lights = options.lights;
        settings.shadows = options.shadows;
        settings.viewKind = viewKind;
        settings.camera = renderCamera;
    }
}

ContextBracket::ContextBracket(GlaroImpl& impl) : impl_(impl) {
    // A bracketed entry point called from inside another would overwrite the one saved context and
    // the outer call would give the caller the wrong one back.
    assert(!impl_.inBracket && "Glaro entry points are not re-entrant");
    impl_.inBracket = true;
    impl_.savedContext = glcontext::Current();
    glcontext::MakeCurrent(impl_.ownContext);
    // Between two entries the caller's own GL calls (Qt's among them) went round the state record;
    // and before the first one the context holds GL's defaults, not the engine's resting state that
    // every pass starts from and gives back.
    kcore::gl::GlStateRecord::Forget();
    if (impl_.renderer)
        impl_.renderer->ReturnToRestingState(lib::Renderer::RestingFramebuffer::Default);
    // Last: a constructor that throws runs no destructor to let go.
    pin_.emplace();
}

ContextBracket::~ContextBracket() {
    RestoreCamera();
    pin_.reset();
    if (!impl_.savedContext.IsNull())
        glcontext::MakeCurrent(impl_.savedContext);
    impl_.inBracket = false;
}

void ContextBracket::OverrideCamera(const std::shared_ptr<lib::CompositionLayerMaterial>& material,
                                    const GlaroCameraPtr& camera, std::int32_t w, std::int32_t h) {
    RestoreCamera();
    if (!material)
        return;
    overridden_ = material;
    overriddenCamera_ = material->camera;
    overriddenWidth_ = material->width;
    overriddenHeight_ = material->height;
    material->previousCamera = material->camera;
    material->ownCamera = false;
    material->camera = camera;
    material->width = w;
    material->height = h;
}

void ContextBracket::RestoreCamera() {
    if (!overridden_)
        return;
    // The composition's own camera is the one the scene was built with and kept above.
    overridden_->ownCamera = true;
    overridden_->camera = overriddenCamera_;
    overridden_->previousCamera.reset();
    overriddenCamera_.reset();
    overridden_->width = overriddenWidth_;
    overridden_->height = overriddenHeight_;
    overridden_.reset();
}

void GlaroImpl::NoteSequenceFrame(const std::shared_ptr<project::EditorSequence>& sequence,
                                  std::int32_t frame) {
    lib::SequencePrefetcher& prefetcher = *renderer->prefetcher;
    const auto previous = currentSequence.lock();
    if (previous && previous != sequence)
        prefetcher.Stop();
    currentSequence = sequence;
    if (renderer->playbackMode)
        prefetcher.SetCurrentFrame(frame);
    currentFrame = frame;
}

void GlaroImpl::PrimeExportClips(const project::EditorSequence& sequence, std::int32_t frame) {
    using lib::ReadAheadLane;
    const bool shared = renderer->sharedReads != nullptr;
    lib::PlaybackReadAhead* reads = shared ? renderer->sharedReads.get() : renderer->readAhead.get();
    if (!reads || !project || !renderer->renderSettings)
        return;
    const lib::RenderSettings& settings = *renderer->renderSettings;
    const double rate = sequence.Settings().FrameRate();
    const auto window = static_cast<std::int32_t>(std::ceil(rate));
    for (const auto& track : sequence.VideoTracks()) {
        if (!track->IsVisible())
            continue;
        // A clip whose dissolve runs before its start is shown from there: one with a lead-in up to
        // the window's length is still started a whole window ahead.
        track->Objects().ForEachInRange(
            frame + 1, frame + 2 * window + 1, [&](const project::ConstSequenceObjectPtr& clip) {
                if (clip->AssetType() != project::AssetType::MediaAsset)
                    return;
                std::int32_t shown = clip->StartFrame();
                if (const auto incoming = clip->IncomingTransition())
                    shown += std::min(incoming->RelativeStartFrame(), 0);
                if (shown <= frame || shown > frame + window)
                    return;
                const auto media = std::dynamic_pointer_cast<project::MediaAsset>(
                    project->Assets().GetByID(clip->AssetID()));
                // A missing or unreadable file is left to its render, which stops the export naming it.
                if (!media || !media->HasVideo() || media->MediaFileStatus() != 0)
                    return;
                const project::MediaVideoStreamPtr video = media->VideoStream();
                if (!video)
                    return;
                const lib::VideoFrameSourcePtr stream = lib::StreamFrameSource(video);
                const std::int32_t frames = stream->FrameCount(rate);
                if (frames <= 0)
                    return;
                // The source frame and the lane the clip's material asks for at that frame.
                const std::int32_t source =
                    std::clamp(shown - clip->StartFrame() + clip->AssetInstanceStart(), 0, frames - 1);
                const bool planes = settings.exportPlaneVideoFrames && stream->PixelBitCount() != 32;
                if (shared)
                    reads->Prime({clip->ID(), 0}, stream, rate, settings.MaxWidth(), settings.MaxHeight(),
                                 source, ReadAheadLane::Mode::Shared, renderer->sharedReadsKept, planes);
                else
                    reads->Prime({clip->ID(), 0}, stream, rate, settings.MaxWidth(), settings.MaxHeight(),
                                 source, ReadAheadLane::Mode::InStep, 0, planes);
            });
    }
}

} // namespace oxel::glaro
