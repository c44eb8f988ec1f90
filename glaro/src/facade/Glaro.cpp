#include <glaro/facade/GlaroImpl.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/ImageCaches.h>

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/FontCache.h>
#include <project/Project.h>

#include <cassert>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace oxel::glaro {

AbstractGlaroContext::~AbstractGlaroContext() = default;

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
    static constexpr float headings[6][3] = {{0, 0, -1}, {0, 0, 1},  {1, 0, 0},
                                             {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    for (int kind = 0; kind < 6; ++kind)
        if (equal(x, headings[kind][0]) && equal(y, headings[kind][1]) && equal(z, headings[kind][2]))
            return kind;
    return 6;
}

void GlaroImpl::EnsurePingPong(std::int32_t mode, std::int32_t w, std::int32_t h) {
    const lib::PingPongPtr& pingPong = renderer->pingPong;
    const auto fits = [&](const lib::CanvasPtr& canvas) {
        return canvas && canvas->Texture()->Width() >= w && canvas->Texture()->Height() >= h;
    };
    if (pingPong && mode == renderMode && ColourDepth() == pingPong->BitsPerChannel() &&
        fits(pingPong->CanvasA()) && fits(pingPong->Target()))
        return;
    renderer->resourceCaches->Purge();
    if (mode != 0) {
        renderer->RecreatePingPong(w, h, ColourDepth());
        renderMode = 1;
    } else {
        renderMode = 0;
        renderer->RecreatePingPong(width, height, ColourDepth());
    }
}

void GlaroImpl::PrepareRenderSettings(std::int32_t mode,
                                      const project::PanelRenderState::RenderOptions& options,
                                      const GlaroCameraPtr& camera, std::int32_t w, std::int32_t h) {
    EnsurePingPong(mode, w, h);
    std::int32_t viewKind = 7;
    lib::CameraPtr renderCamera;
    if (camera) {
        if (camera->GetCameraType() == Orthographic) {
            const kcore::matl::KtVector3_32f heading = camera->HeadingVector();
            viewKind = ViewKindFromHeading(heading[0], heading[1], heading[2]);
        } else {
            viewKind = 6;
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
    kcore::gl::Gl().ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

ContextBracket::ContextBracket(GlaroImpl& impl) : impl_(impl) {
    // A bracketed entry point called from inside another would overwrite the one saved context and
    // the outer call would give the caller the wrong one back.
    assert(!impl_.inBracket && "Glaro entry points are not re-entrant");
    impl_.inBracket = true;
    impl_.savedContext = glcontext::Current();
    glcontext::MakeCurrent(impl_.ownContext);
}

ContextBracket::~ContextBracket() {
    RestoreCamera();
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

Glaro::~Glaro() {
    const glcontext::ContextHandle caller = glcontext::Current();
    glcontext::MakeCurrent(impl_->ownContext);
    void* display = impl_->ownContext.display;
    impl_.reset();
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    gl.Flush();
    gl.Finish();
    glcontext::MakeCurrent(caller, display);
}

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

std::uint32_t Glaro::FrameBufferSize(int width, int height, kstw::media::KtChannelOrder order) {
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) *
           (order == kstw::media::BGRA ? 4u : 3u);
}

std::uint32_t Glaro::FrameBufferSize(const std::shared_ptr<project::CompositionAsset>& composition,
                                     kstw::media::KtChannelOrder order) {
    return FrameBufferSize(composition->Width(), composition->Height(), order);
}

std::uint32_t Glaro::FrameBufferSize(const std::shared_ptr<project::EditorSequence>& sequence,
                                     kstw::media::KtChannelOrder order) {
    return FrameBufferSize(sequence->Settings().Width(), sequence->Settings().Height(), order);
}

void Glaro::SetProject(const std::shared_ptr<project::Project>& project) {
    if (!project)
        throw std::invalid_argument("The render engine needs a project");
    const ContextBracket bracket(*impl_);
    impl_->project = project;
    impl_->renderer->project = project;
    impl_->EnsurePingPong(impl_->renderMode, impl_->width, impl_->height);
    impl_->renderer->resourceCaches->Purge();
    impl_->renderer->RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
}

void Glaro::SetComposition(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                           const std::shared_ptr<GlaroView>& view) {
    const ContextBracket bracket(*impl_);
    if (!composition || composition->Settings().Width() == 0 || composition->Settings().Height() == 0)
        return;
    lib::Renderer& renderer = *impl_->renderer;
    try {
        const project::PanelRenderState::RenderOptions options =
            view ? view->Options() : project::PanelRenderState::RenderOptions{};
        impl_->PrepareRenderSettings(impl_->renderMode, options, view ? view->ViewCamera() : nullptr,
                                     impl_->width, impl_->height);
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
    impl_->scene.rebuild = true;
    impl_->currentFrame = frame;
}

void Glaro::SetSequence(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                        const std::shared_ptr<GlaroView>& view) {
    const ContextBracket bracket(*impl_);
    if (!sequence || sequence->Settings().Width() == 0 || sequence->Settings().Height() == 0)
        return;
    lib::Renderer& renderer = *impl_->renderer;
    try {
        impl_->NoteSequenceFrame(sequence, frame);
        const project::PanelRenderState::RenderOptions options =
            view ? view->Options() : project::PanelRenderState::RenderOptions{};
        impl_->PrepareRenderSettings(impl_->renderMode, options, view ? view->ViewCamera() : nullptr,
                                     impl_->width, impl_->height);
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
    return material && material->kind == 0;
}

bool Glaro::HasSequence() const {
    const auto& material = impl_->renderer->rootMaterial;
    return material && material->kind == 3;
}

void Glaro::BeginExport() {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.resourceCaches->Purge();
    renderer.RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
    renderer.resourceCaches->SetExportMark(1);
}

void Glaro::EndExport() {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.resourceCaches->Purge();
    renderer.RecreatePingPong(impl_->width, impl_->height, impl_->ColourDepth());
    renderer.resourceCaches->DropExportEntries();
    renderer.resourceCaches->SetExportMark(0);
}

void Glaro::RemovePixelData(const std::wstring& path) {
    impl_->renderer->pixelDataCache->Remove(path);
    impl_->renderer->textureCache->Remove(path);
}

} // namespace oxel::glaro
