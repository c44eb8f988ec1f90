/*
 * Implements the render engine's facade and the context switching around it. Create adopts the
 * OpenGL context that is current at the call and builds the state and its Renderer in it. Clear
 * wraps its work in a ContextBracket, and the destructor switches contexts by hand, because the
 * state holding the handles dies halfway through.
 */
#include "GlaroImpl.h"

#include <glaro/Glaro.h>
#include <glaro/gl/GlApi.h>

#include <project/Project.h>

#include <stdexcept>

namespace oxel::glaro {

AbstractGlaroContext::~AbstractGlaroContext() = default;

GlaroImpl::GlaroImpl(const glcontext::ContextHandle& own, std::shared_ptr<project::Project> project_,
                     std::shared_ptr<project::FontCache> fontCache, const std::wstring& registryKey,
                     int batchLimit, bool log, int texturePoolLimit, int renderBufferPoolLimit,
                     int textureCacheBudget, int pixelCacheBudget)
    : ownContext(own), project(std::move(project_)) {
    // Checked before the Renderer is built, since its arguments read the colour bit depth through
    // this pointer. The sizes passed are the member defaults, 1920 x 1088.
    if (!project)
        throw std::invalid_argument("The render engine needs a project");
    renderer = std::make_shared<lib::Renderer>(
        batchLimit, project, width, height, project->Settings().ColorBitDepth(), std::move(fontCache),
        registryKey, log, texturePoolLimit, renderBufferPoolLimit, textureCacheBudget, pixelCacheBudget);
}

// The caller's handle goes into the engine's single slot, so a bracket opened inside another would
// overwrite it with the engine's own context.
ContextBracket::ContextBracket(GlaroImpl& impl) : impl_(impl) {
    impl_.savedContext = glcontext::Current();
    glcontext::MakeCurrent(impl_.ownContext);
}

ContextBracket::~ContextBracket() {
    // A caller that had no current context gives a null handle; the engine's context then stays
    // current.
    if (!impl_.savedContext.IsNull())
        glcontext::MakeCurrent(impl_.savedContext);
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
    // Runs once a context is known to be current and before the Renderer is constructed.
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
    // Copied out because ownContext is destroyed with impl_, while the last MakeCurrent still
    // needs the display even when the caller's handle is null.
    void* display = impl_->ownContext.display;
    impl_.reset();
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    gl.Flush();
    gl.Finish();
    glcontext::MakeCurrent(caller, display);
}

void Glaro::Clear() {
    // Resources released with the root material are let go while the engine's context is current.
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

} // namespace oxel::glaro
