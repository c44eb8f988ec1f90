#pragma once
// The parallel pass that runs over a batch of triangle lists before it is drawn. Only particle lists
// are touched: a motion-blurred one gets the corners of its quad for the extra motion samples, and
// every one is told whether its quad must be subdivided because a triangle is too large on screen.
// Each task writes only its own list.

#include <geometry/Camera.h>
#include <geometry/TriangleList.h>
#include <geometry/ViewFrustum.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// Edges longer than this on screen (pixels) are split.
inline constexpr float kSubdivisionThreshold = 200.0f;

// Runs BuildParticleMotionCorners (motion-blurred particle lists) and TestParticleQuadSubdivision
// over every particle list of the batch on TBB workers and returns when all are done. renderView
// holds the render's frustum and the target's size.
void RunParticleGeometryPass(const TriangleListVector& batch, const std::vector<ViewFrustumPtr>& sampleViews,
                             const Camera& renderView);
// The same work on the calling thread, list after list.
void RunParticleGeometryPassSerially(const TriangleListVector& batch,
                                     const std::vector<ViewFrustumPtr>& sampleViews,
                                     const Camera& renderView);

// Corner set k (entries 4k .. 4k + 3 of the list's instance corners) is the quad of sample
// M - 1 - k, for k = 0 while the sample index is at least 2, seen through the first sample's view:
// inverse(view 0) . view i . the sample's quad matrix, applied to (0, 0), (w, 0), (0, h), (w, h)
// with w and h the quad's truncated edge lengths. Nothing with fewer than three samples.
void BuildParticleMotionCorners(TriangleList& list, const std::vector<ViewFrustumPtr>& sampleViews);

// subdivide = TriangleNeedsSplit of (P0, P1, P2), or else of (P1, P2, P3), on copies of the corners.
void TestParticleQuadSubdivision(LayerGeometry& geometry, const Camera& renderView);

// Whether an edge of the triangle is longer than threshold pixels on the width x height target
// (after clipping the edges that leave a perspective frustum), unless the triangle is a sliver: a
// height of 0.04 or less clears every flag. The flags of E01, E12 and E20 are written to `splits`.
bool TriangleNeedsSplit(float threshold, const kcore::matl::KtMatrix44_32f& clipEye, std::uint32_t width,
                        std::uint32_t height, const ViewFrustum* frustum,
                        const std::array<kcore::matl::KtPoint3_32f, 3>& points, std::array<bool, 3>& splits);

// Moves the outside end(s) of the edge (start, end) onto the nearest crossing with a frustum plane.
// False, with the edge unchanged, when both ends are inside or no plane is crossed within the edge.
bool ClipEdgeToFrustum(const ViewFrustum& frustum, bool startInside, bool endInside,
                       kcore::matl::KtPoint3_32f& start, kcore::matl::KtPoint3_32f& end);

// Whether the point is inside all six planes (within 0.001).
bool IsInsideFrustum(const ViewFrustum& frustum, const kcore::matl::KtPoint3_32f& point);

// The quad of one motion sample for that sample's view: the sample's final matrix (camera-facing
// for lists that face the camera). The corners are left as they are.
kcore::matl::KtMatrix44_32f BuildQuadGeometryClipped(const TriangleList& list,
                                                     const std::vector<ViewFrustumPtr>& sampleViews,
                                                     std::size_t sample,
                                                     std::array<kcore::matl::KtPoint3_32f, 4>& corners);

} // namespace oxel::glaro::lib
