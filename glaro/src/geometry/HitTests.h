#pragma once
// Selection hit tests over the same triangle lists a frame is drawn from, so that a selection
// matches the pixels on screen. A tester is made for one selection call and applied to triangle
// lists (or lists of them); it appends the owner identifier of each object hit to the caller's hit
// list, once per object, and never removes or reorders anything.
//
// Screen triangles are 6 floats (x0, y0, x1, y1, x2, y2) in canvas pixels, y up; world triangles
// are 9 floats; a pick segment is 6 floats (P0 then P1); a region is four corners whose edges are
// r0r1, r1r2, r2r3, r3r0.

#include <geometry/Subdivision.h>
#include <geometry/TriangleList.h>
#include <geometry/TriangleListRoles.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

using HitList = kcore::KtList<kcore::KtID>;
using RegionCorners = std::array<kcore::matl::KtPoint2_32f, 4>;

// The list's triangle strip mapped to canvas pixels through the clip matrix (given in upload order,
// as the subdivision routine takes it) and the width x height viewport, through the subdivision
// routine at depth 0 without a frustum (so split pieces off the viewport are left out). Returns the
// vertices appended (3 per triangle).
int ScreenTriangles(const TriangleList& list, const kcore::matl::KtMatrix44_32f& clipMatrix,
                    std::uint32_t width, std::uint32_t height, std::vector<float>& out,
                    const EdgeSplitDecision& decide = DecideEdgeSplits);

// The list's strip triangles in world space as stored, 9 floats each; returns the vertices appended.
int WorldTriangles(const TriangleList& list, std::vector<float>& out);
// Where the testers take a list's world triangles from (WorldTriangles unless the selection call
// supplies its own, such as one that clips against the camera).
using WorldTriangleSource = std::function<int(const TriangleList& list, std::vector<float>& out)>;

// 1 with the crossing in `point` when the segment meets the triangle from either side; 0 otherwise,
// `point` untouched. A segment within 0.001 of parallel to the plane never meets it.
int IntersectSegmentTriangle(const float segment[6], const float triangle[9],
                             kcore::matl::KtPoint3_32f& point);

// Any region corner inside the screen triangle (either winding; an edge of coinciding ends
// classifies every point as outside).
bool RegionCornerInTriangle(const kcore::matl::KtPoint2_32f region[4], const float triangle[6]);
// Any triangle vertex inside the region quadrilateral; false when a region edge is degenerate.
bool TriangleVertexInRegion(const float triangle[6], const kcore::matl::KtPoint2_32f region[4]);
// Any triangle edge crossing any region edge.
bool TriangleRegionEdgesCross(const float triangle[6], const kcore::matl::KtPoint2_32f region[4]);
// Whether the segments a0a1 and b0b1 meet (crossing, or touching on one line); false when either is
// degenerate.
bool SegmentsCross2D(const kcore::matl::KtPoint2_32f& a0, const kcore::matl::KtPoint2_32f& a1,
                     const kcore::matl::KtPoint2_32f& b0, const kcore::matl::KtPoint2_32f& b1);

// The view the screen tests project through: the clip matrix and the canvas size, read through
// references so that a tester sees the current values, and the split decision of the extraction.
struct ScreenProjection {
    const kcore::matl::KtMatrix44_32f& clipMatrix;
    const std::uint32_t& width;
    const std::uint32_t& height;
    EdgeSplitDecision decide = DecideEdgeSplits;
};

// A click at (x, y) against lists tested in screen space; points on an edge (within 0.001) hit.
class PointHitTester {
public:
    PointHitTester(HitList& hits, const ScreenProjection& projection, float x, float y)
        : hits_(hits), projection_(projection), x_(x), y_(y) {}
    void operator()(TriangleListPtr list) const;

private:
    HitList& hits_;
    ScreenProjection projection_;
    float x_;
    float y_;
};

// The click in screen space for lists of mode 0, and the pick segment through the world triangles for
// every other list.
class PointHitTester3D {
public:
    PointHitTester3D(const std::array<float, 6>& segment, HitList& hits, const ScreenProjection& projection,
                     float x, float y, WorldTriangleSource worldTriangles = WorldTriangles)
        : segment_(segment), hits_(hits), projection_(projection), worldTriangles_(std::move(worldTriangles)),
          x_(x), y_(y) {}
    void operator()(TriangleListPtr list) const;

private:
    std::array<float, 6> segment_;
    HitList& hits_;
    ScreenProjection projection_;
    WorldTriangleSource worldTriangles_;
    float x_;
    float y_;
};

// A PointHitTester3D applied to the lists of one list, from the last to the first.
class PointListHitTester {
public:
    explicit PointListHitTester(PointHitTester3D tester) : tester_(std::move(tester)) {}
    void operator()(const TriangleListList& lists) const;

private:
    PointHitTester3D tester_;
};

// A region against lists tested in screen space: a triangle is hit when a region corner lies in it,
// one of its vertices lies in the region, or their edges cross.
class RegionHitTester {
public:
    RegionHitTester(HitList& hits, const RegionCorners& region, const ScreenProjection& projection)
        : hits_(hits), region_(region), projection_(projection) {}
    void operator()(TriangleListPtr list) const;

private:
    HitList& hits_;
    RegionCorners region_;
    ScreenProjection projection_;
};

// The region in screen space for lists of mode 0; for every other list the world triangles mapped
// through the view-projection matrix onto the canvas.
class RegionHitTester3D {
public:
    RegionHitTester3D(const kcore::matl::KtMatrix44_32f& viewProjection, const RegionCorners& region,
                      HitList& hits, const ScreenProjection& projection,
                      WorldTriangleSource worldTriangles = WorldTriangles)
        : viewProjection_(viewProjection), region_(region), hits_(hits), projection_(projection),
          worldTriangles_(std::move(worldTriangles)), width_(projection.width), height_(projection.height) {}
    void operator()(TriangleListPtr list) const;

private:
    kcore::matl::KtMatrix44_32f viewProjection_;
    RegionCorners region_;
    HitList& hits_;
    ScreenProjection projection_;
    WorldTriangleSource worldTriangles_;
    // The canvas size when the tester was made, for the mapping of world triangles.
    std::uint32_t width_;
    std::uint32_t height_;
};

// A RegionHitTester3D applied to the lists of one list, from the last to the first.
class RegionListHitTester {
public:
    explicit RegionListHitTester(RegionHitTester3D tester) : tester_(std::move(tester)) {}
    void operator()(const TriangleListList& lists) const;

private:
    RegionHitTester3D tester_;
};

} // namespace oxel::glaro::lib
