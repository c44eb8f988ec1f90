#pragma once
// Where on the target a batch's lists can put pixels, so that the work around a multisampled batch
// (filling and copying into the multisample buffer, resolving it back) can stay inside that region.
// Every answer is conservative: a rectangle that holds every pixel the draw may touch, or no
// rectangle when that cannot be told.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/TriangleList.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <optional>

namespace oxel::glaro::lib {

// The pixels of a viewportWidth x viewportHeight viewport (origin bottom-left) that hold every
// corner of the lists range.first..range.last put through `clip` (to clip space) and the viewport
// transform, rounded outwards, grown by `margin` on every side and cut to the viewport; an empty
// rectangle when the range has no corner. std::nullopt when a corner is not finite or lies on or
// behind the eye plane (clip w <= 0), where the projected corners no longer bound what is drawn.
// Null lists are skipped; the range must lie inside the lists.
GLARO_API std::optional<PixelBox> ProjectedCornersBox(const TriangleListVector& lists, const ListRange& range,
                                                      const kcore::matl::KtMatrix44_32f& clip,
                                                      std::int32_t viewportWidth, std::int32_t viewportHeight,
                                                      std::int32_t margin = 2);

} // namespace oxel::glaro::lib
