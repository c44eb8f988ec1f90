#pragma once
// Cutting a triangle list by the plane of another one, for the plane-partition tree. Each side's
// points (its positions there and where the list meets the plane) are taken into the list's own
// plane frame, reduced to their convex hull and turned back into a world-space strip: exact for a
// flat convex list, the hull of each side for any other. Pieces copy every attribute of the list,
// share its coordinate generator and carry one more half-plane: the cut.

#include <geometry/TriangleList.h>

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

// A cut: the plane's normal (pointing to the piece's side), a point of the plane, and the cut
// segment's ends.
using HalfPlane = ClipPlane;
using HalfPlanePtr = ClipPlanePtr;

// Cuts `list` by the plane of `splitter` (the normal of its coordinate generator through its first
// position; distances within 0.001 count as on the plane). Returns 1 when the list straddles the
// plane (then at most one piece is appended to each side; a side whose hull collapses gets none),
// 0 when it does not or cannot be cut (fewer than three positions on either list, no plane on the
// splitter, a strip triangle lying in the plane, or no position strictly on each side).
int SplitTriangleList(const TriangleListPtr& list, const TriangleListPtr& splitter, TriangleListVector& front,
                      TriangleListVector& back);

// The points where a triangle meets the plane through `point` with `normal`, written to out, and
// their number: 3 when the triangle lies in the plane, else vertices on the plane and crossings of
// edges whose ends lie strictly on opposite sides (ratios in double precision).
int IntersectTrianglePlane(const std::array<kcore::matl::KtPoint3_32f, 3>& triangle,
                           const kcore::matl::KtVector3_32f& normal, const kcore::matl::KtPoint3_32f& point,
                           std::array<kcore::matl::KtPoint3_32f, 3>& out);

// A world point in the list's plane frame (x and y of its generator's plane matrix applied with the
// divide); (0, 0) for a list without a generator.
kcore::matl::KtPoint2_32f ToPlaneCoordinates(const TriangleList& list, const kcore::matl::KtPoint3_32f& p);

// The first point and the first of the points farthest from it; (0, 0, 0) ends for fewer than two
// points, and an end of (0, 0, 0) when every point coincides with the first.
std::pair<kcore::matl::KtPoint3_32f, kcore::matl::KtPoint3_32f>
CutSegment(const std::vector<kcore::matl::KtPoint3_32f>& points);

// The geometry of a piece: the hull laid out as a strip (h0, h1, then alternately from the end and
// from the front), each point turned back from the plane (the identity for a singular plane
// matrix) with its texture coordinate from the generator; the source's order value, matrices and
// generator, no subdivision decided yet.
LayerGeometry BuildPieceGeometry(const LayerGeometry& source,
                                 const std::vector<kcore::matl::KtPoint2_32f>& hull);

} // namespace oxel::glaro::lib
