#pragma once
// Where on the target a batch's lists can put pixels, so that the work around a multisampled batch
// (filling and copying into the multisample buffer, resolving it back) can stay inside that region.
// Every answer is conservative: a rectangle that holds every pixel the draw may touch, or no
// rectangle when that cannot be told.

#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/TriangleList.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <optional>

#include <GL/glew.h>

namespace oxel::glaro::lib {

class ShaderManager;

// The screen box (ScreenBox) of the corners of the lists range.first..range.last put through `clip`
// (row-major, to clip space) into a viewportWidth x viewportHeight viewport at the origin, with
// `margin`; empty when the range has no corner. std::nullopt where the box would be the whole
// viewport for want of certainty (a corner not finite, or on or behind the eye plane). Null lists
// are skipped; the range must lie inside the lists.
std::optional<PixelRect> ProjectedCornersBox(const TriangleListVector& lists, const ListRange& range,
                                             const kcore::matl::KtMatrix44_32f& clip,
                                             std::int32_t viewportWidth, std::int32_t viewportHeight,
                                             std::int32_t margin = 2);

// Whether a quad drawn now writes its fragments' colours over whatever the bound framebuffer held, at
// every sample it covers: nothing may blend, test, mask, cull or clip them. The scissor test is left
// out: callers weigh it themselves.
bool DrawOverwrites();

// Leaves the state FillRectangle(width, height, shaders, ...) leaves behind: its viewport, no
// program, no array buffer, its attributes disabled; for a clear that stands in for that fill.
void TakeFillState(std::int32_t width, std::int32_t height, ShaderManager& shaders);

// A glClear of `rect` alone to transparent black; the clear colour and the scissor come back as
// they were.
void ClearToTransparent(const PixelRect& rect);

// Writes transparent black where FillRectangle(width, height, shaders, 0, 0, 0, 0, 0, 0) would, over
// `box` only when one is given (as under a ScissorScope of it), and leaves the state that fill leaves
// (its viewport, no program, no array buffer, its attributes disabled). Where DrawOverwrites holds, a
// scissored glClear writes those same samples: no program runs over each of them.
void FillTransparent(std::int32_t width, std::int32_t height, ShaderManager& shaders,
                     const std::optional<PixelRect>& box);

// Keeps GL's scissor test to a box while it lives (nothing without one), then puts back the switch
// and rectangle it found.
class ScissorScope {
public:
    explicit ScissorScope(const std::optional<PixelRect>& box);
    ~ScissorScope();
    ScissorScope(const ScissorScope&) = delete;
    ScissorScope& operator=(const ScissorScope&) = delete;

private:
    bool active_;
    bool wasOn_ = false;
    GLint saved_[4] = {0, 0, 0, 0};
};

// Sets the ping-pong's resolve region while it lives and puts back the one it found, however the
// draw ends.
class ResolveRegionScope {
public:
    ResolveRegionScope(PingPong& pingPong, const std::optional<PixelRect>& box);
    ~ResolveRegionScope();
    ResolveRegionScope(const ResolveRegionScope&) = delete;
    ResolveRegionScope& operator=(const ResolveRegionScope&) = delete;

private:
    PingPong& pingPong_;
    std::optional<PixelRect> saved_;
};

} // namespace oxel::glaro::lib
