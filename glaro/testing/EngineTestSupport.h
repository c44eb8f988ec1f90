#pragma once
// What the engine suites share: the machine's installed fonts (the engine needs one TrueType font),
// a new engine on the current context, and the way into the engine's state.

#include <glaro/Glaro.h>

#include <project/FontCache.h>
#include <project/Project.h>

#include <memory>

namespace oxel::glaro {
namespace lib {
class Renderer;
}
class GlaroImpl;

struct GlaroTestAccess {
    static lib::Renderer& TheRenderer(Glaro& g);
    static GlaroImpl& Impl(Glaro& g);
    // The frame render of the scene bound now (a test binds a stand-in material itself).
    static void RenderFrameOfScene(Glaro& g, std::int32_t bpc, kstw::media::KtChannelOrder order,
                                   ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                                   std::uint32_t size, void* buffer);
};
} // namespace oxel::glaro

namespace enginetest {

// Enumerated once per test program: fontconfig's listing is the slow part.
std::shared_ptr<oxel::project::FontCache> InstalledFonts();

// An engine on the current context for the project (a new 8-bit one when none is given).
oxel::glaro::GlaroPtr NewEngine(std::shared_ptr<oxel::project::Project> project = nullptr);

} // namespace enginetest
