#pragma once
// Where on the target a batch's lists can put pixels, so that the work around a multisampled batch
// (filling and copying into the multisample buffer, resolving it back) can stay inside that region.
// Every answer is conservative: a rectangle that holds every pixel the draw may touch, or no
// rectangle when that cannot be told.

#include <core/PingPong.h>
#include <geometry/TriangleList.h>
#include <records/ListRange.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <optional>

#include <glaro/gl/GlStateRecord.h>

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

// Whether every list of the range with a placement is an axis-aligned rectangle of four corners
// whose edges, put through `clip` into the viewport, lie on pixel edges (and at least one is): each
// pixel it touches is covered whole, every sample as its centre. False for anything else. When true
// and `covered` is given, it becomes the smallest rectangle holding every pixel the lists cover, cut
// to the viewport (for one list, exactly its pixels).
bool CoversWholePixels(const TriangleListVector& lists, const ListRange& range,
                       const kcore::matl::KtMatrix44_32f& clip, std::int32_t viewportWidth,
                       std::int32_t viewportHeight, PixelRect* covered = nullptr);

// Writes transparent black where FillRectangle(width, height, shaders, 0, 0, 0, 0, 0, 0) would, over
// `box` only when one is given (as under a ScissorScope of it), and leaves the state that fill leaves
// (its viewport, no program, no array buffer, its attributes disabled). Where the state record says
// a draw overwrites (GlStateRecord::DrawOverwrites), a scissored glClear writes those same samples:
// no program runs over each of them.
void FillTransparent(std::int32_t width, std::int32_t height, ShaderManager& shaders,
                     const std::optional<PixelRect>& box);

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
