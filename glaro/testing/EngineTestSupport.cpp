/*
 * Reaches an engine's private parts for tests and builds engines whose context does nothing, so
 * rendering uses whichever context the caller has made current.
 */
#include "EngineTestSupport.h"

#include <facade/GlaroImpl.h>

namespace oxel::glaro {

lib::Renderer& GlaroTestAccess::TheRenderer(Glaro& g) {
    return *g.impl_->renderer;
}

GlaroImpl& GlaroTestAccess::Impl(Glaro& g) {
    return *g.impl_;
}

void GlaroTestAccess::RenderFrameOfScene(Glaro& g, std::int32_t bpc, kstw::media::KtChannelOrder order,
                                         ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                                         std::uint32_t size, void* buffer) {
    // Lives until the function returns, so it spans both the preparation and the render.
    const ContextBracket bracket(*g.impl_);
    g.impl_->PrepareRenderSettings(1, {}, nullptr, width, height);
    g.RenderFrameOfScene(bpc, order, scaleMode, aspectMode, width, height, size, buffer);
}

} // namespace oxel::glaro

namespace enginetest {

namespace {
struct NoContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};
} // namespace

std::shared_ptr<oxel::project::FontCache> InstalledFonts() {
    // Built on the first call and then shared by each engine NewEngine makes.
    static const auto fonts = std::make_shared<oxel::project::FontCache>();
    return fonts;
}

oxel::glaro::GlaroPtr NewEngine(std::shared_ptr<oxel::project::Project> project) {
    // A missing project is replaced by a fresh one, so engines made without one share no project
    // state.
    if (!project)
        project = std::make_shared<oxel::project::Project>();
    return oxel::glaro::Glaro::Create(std::make_shared<NoContext>(), project, InstalledFonts(),
                                      L"Software\\Lorvex", 50, false, 100, 70, 128, 500);
}

} // namespace enginetest
