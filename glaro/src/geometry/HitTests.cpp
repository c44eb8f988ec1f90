/*
 * Flattens a list's triangle strip into plain float triangles and tests them against a click, a
 * pick segment or a four-cornered region, appending the owner's ID to the shared hit list at the
 * first match. The screen testers get their triangles from ScreenTriangles; the 3D testers hand
 * lists of mode 0 to their screen counterpart and take the triangles of other lists from a
 * WorldTriangleSource. The single-list testers look the owner up before any triangle work, so
 * several lists of one owner add one entry. The testers for a list of lists walk it backwards,
 * which decides the order of the hits.
 */
#include <geometry/HitTests.h>
#include <geometry/Segments2D.h>
#include <geometry/Subdivision.h>
#include <geometry/TriangleListRoles.h>

#include <geometry/GeometryMath.h>

#include <cmath>

namespace oxel::glaro::lib {

using geometry::AlmostEqual2D;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The class of p against the directed edge a -> b: +1, -1, or 0 within 0.001. The edge value is
// formed in single precision and compared in double, as the edge tests always have.
int EdgeClass(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& p) {
    // This is the cross product of b - a and p - a: a = (0, 0), b = (10, 0), p = (3, 2) gives 10 *
    // 2 = 20, hence +1 for a point on the left with y up. The value grows with the edge length, so
    // for an edge of 10 pixels the 0.001 band is only 0.0001 pixels wide on each side.
    const float e = (a.x * b.y - a.y * b.x) + (a.y - b.y) * p.x + (b.x - a.x) * p.y;
    const double value = double(e);
    if (std::fabs(value) <= double(geometry::kPlaneTolerance))
        return 0;
    return value > 0.0 ? 1 : -1;
}

// Inside when no class is negative or no class is positive (either winding).
bool InsideAll(const int* classes, int count) {
    // A class of 0 agrees with either sign: {1, 0, 1} is inside, {1, -1, 0} is outside.
    bool negative = false, positive = false;
    for (int i = 0; i < count; ++i) {
        negative = negative || classes[i] < 0;
        positive = positive || classes[i] > 0;
    }
    return !negative || !positive;
}

std::array<KtPoint2_32f, 3> Vertices(const float* triangle) {
    return {KtPoint2_32f(triangle[0], triangle[1]), KtPoint2_32f(triangle[2], triangle[3]),
            KtPoint2_32f(triangle[4], triangle[5])};
}

bool PointInScreenTriangle(const float* triangle, const KtPoint2_32f& p) {
    const auto v = Vertices(triangle);
    const int classes[3] = {EdgeClass(v[0], v[1], p), EdgeClass(v[1], v[2], p), EdgeClass(v[2], v[0], p)};
    return InsideAll(classes, 3);
}

bool RegionHitsTriangle(const float* triangle, const RegionCorners& region) {
    // The three tests complete each other: the first finds a region lying within the triangle, the
    // second a triangle lying within the region, and the third an overlap where neither holds a
    // corner of the other, such as a long thin triangle passing right through.
    return RegionCornerInTriangle(region.data(), triangle) ||
           TriangleVertexInRegion(triangle, region.data()) ||
           TriangleRegionEdgesCross(triangle, region.data());
}

// Whether some screen triangle of the vector (6 floats each) satisfies hit.
template <typename Hit> bool AnyScreenTriangle(const std::vector<float>& triangles, Hit&& hit) {
    // The bound skips an incomplete tail and makes an empty vector a miss.
    for (std::size_t i = 0; i + 6 <= triangles.size(); i += 6)
        if (hit(&triangles[i]))
            return true;
    return false;
}

// The common start of the single-list testers: an object already found is not tested again.
bool AlreadyHit(const HitList& hits, const TriangleList& list) {
    std::size_t index = 0;
    return hits.IndexOf(list.OwnerID(), index);
}

std::vector<float> ScreenTrianglesOf(const TriangleList& list, const ScreenProjection& projection) {
    std::vector<float> triangles;
    ScreenTriangles(list, projection.clipMatrix, projection.width, projection.height, triangles,
                    projection.decide);
    return triangles;
}

KtVector3_32f Vector(const float* v) {
    return KtVector3_32f(v[0], v[1], v[2]);
}

} // namespace

int ScreenTriangles(const TriangleList& list, const KtMatrix44_32f& clipMatrix, std::uint32_t width,
                    std::uint32_t height, std::vector<float>& out, const EdgeSplitDecision& decide) {
    const std::vector<KtPoint3_32f>& p = Positions(list);
    if (p.size() < 3)
        return 0;
    // Vertices are written as their canvas position (x, y): the clip-eye product with the divide,
    // then the viewport. The viewport's last row is (0, 0, 0, 1), so the divide is the clip one.
    VertexFormat format(200, list.kind, false, false, nullptr, nullptr, nullptr, false, false);
    format.transformPositions = true;
    const float halfWidth = float(width) * 0.5f, halfHeight = float(height) * 0.5f;
    // The left factor maps -1..1 to pixels: with a width of 800, x = -1, 0 and 1 become 0, 400 and
    // 800. Its offsets sit in the last column, so the clip matrix, which comes in upload order, is
    // transposed to match; the emit call below still takes it untransposed.
    format.positionMatrix =
        KtMatrix44_32f({halfWidth, 0, 0, halfWidth, 0, halfHeight, 0, halfHeight, 0, 0, 1, 0, 0, 0, 0, 1}) *
        clipMatrix.Transposed();
    const std::array<KtPoint2_32f, 3> noTexCoords{};
    const std::array<VertexFormat::Color, 3> noColours{};
    int emitted = 0;
    // Each point from the third on closes a triangle with the two before it, so 4 points give (0,
    // 1, 2) and (1, 2, 3). Neighbouring strip triangles wind in opposite directions, which is why
    // the inside tests must accept both windings. Writing i + 2 on the left avoids an unsigned
    // wrap for short lists.
    for (std::size_t i = 0; i + 2 < p.size(); ++i)
        emitted +=
            EmitSubdividedTriangle(format, 0, clipMatrix, width, height, nullptr, {p[i], p[i + 1], p[i + 2]},
                                   noTexCoords, noColours, 1.0f, 1.0f, nullptr, out, decide);
    return emitted;
}

int WorldTriangles(const TriangleList& list, std::vector<float>& out) {
    const std::vector<KtPoint3_32f>& p = Positions(list);
    int emitted = 0;
    // Shared strip points are written out again for each triangle: 4 points append 18 floats and
    // return 6.
    for (std::size_t k = 0; k + 2 < p.size(); ++k) {
        for (std::size_t i = k; i < k + 3; ++i)
            out.insert(out.end(), {p[i].x, p[i].y, p[i].z});
        emitted += 3;
    }
    return emitted;
}

int IntersectSegmentTriangle(const float segment[6], const float triangle[9], KtPoint3_32f& point) {
    const KtVector3_32f p0 = Vector(segment), p1 = Vector(segment + 3);
    const KtVector3_32f v0 = Vector(triangle), v1 = Vector(triangle + 3), v2 = Vector(triangle + 6);
    // The segment is handled as a centre, a unit direction and a half length. For (0.25, 0.25, 3)
    // to (0.25, 0.25, -1) these are (0.25, 0.25, 1), (0, 0, -1) and 2.
    const KtVector3_32f centre = (p0 + p1) * 0.5f;
    KtVector3_32f direction = p1 - p0;
    const float length = direction.Length();
    // A tiny direction stays unscaled, which avoids dividing by a length near zero.
    if (!direction.IsTiny())
        direction = direction * (1.0f / length);
    const KtVector3_32f diff = centre - v0;
    const KtVector3_32f edge1 = v1 - v0;
    const KtVector3_32f edge2 = v2 - v0;
    // The normal is not normalised. The values b1, b2 and q below all carry the factor dDotN, so
    // the one division waits until a hit is certain.
    const KtVector3_32f normal = edge1.Cross(edge2);
    float dDotN = direction.Dot(normal);
    float sign = 0.0f;
    if (dDotN > geometry::kPlaneTolerance) {
        sign = 1.0f;
    } else if (dDotN < -geometry::kPlaneTolerance) {
        // Flipping both signs lets one set of comparisons serve a segment arriving from either
        // side.
        sign = -1.0f;
        dDotN = -dDotN;
    } else {
        return 0;
    }
    const float b1 = sign * direction.Dot(diff.Cross(edge2));
    // Written as a negated comparison so that a NaN is rejected as well.
    if (!(b1 >= 0.0f))
        return 0;
    const float b2 = sign * direction.Dot(edge1.Cross(diff));
    if (!(b2 >= 0.0f) || b1 + b2 > dDotN)
        return 0;
    // q / dDotN is the signed distance from the centre to the plane, so it must lie within half
    // the length. With the segment above and the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), q = 1,
    // the extent is 2, and the hit is (0.25, 0.25, 0).
    const float q = -sign * diff.Dot(normal);
    const float extent = (length * 0.5f) * dDotN;
    if (!(q >= -extent && q <= extent))
        return 0;
    const KtVector3_32f hit = centre + direction * (q / dDotN);
    point = KtPoint3_32f(hit.x, hit.y, hit.z);
    return 1;
}

bool RegionCornerInTriangle(const KtPoint2_32f region[4], const float triangle[6]) {
    const auto v = Vertices(triangle);
    for (int r = 0; r < 4; ++r) {
        int classes[3];
        for (int e = 0; e < 3; ++e) {
            const KtPoint2_32f& a = v[e];
            const KtPoint2_32f& b = v[(e + 1) % 3];
            classes[e] = AlmostEqual2D(a, b) ? -1 : EdgeClass(a, b, region[r]);
        }
        if (InsideAll(classes, 3))
            return true;
    }
    return false;
}

bool TriangleVertexInRegion(const float triangle[6], const KtPoint2_32f region[4]) {
    // A collapsed edge gives class 0 for every point and so excludes nothing; a region shrunk to a
    // single point would otherwise take in every vertex.
    for (int e = 0; e < 4; ++e)
        if (AlmostEqual2D(region[e], region[(e + 1) % 4]))
            return false;
    for (const KtPoint2_32f& vertex : Vertices(triangle)) {
        int classes[4];
        // One sign across all four edges means inside only for a convex region with its corners in
        // order around it.
        for (int e = 0; e < 4; ++e)
            classes[e] = EdgeClass(region[e], region[(e + 1) % 4], vertex);
        if (InsideAll(classes, 4))
            return true;
    }
    return false;
}

bool TriangleRegionEdgesCross(const float triangle[6], const KtPoint2_32f region[4]) {
    const auto v = Vertices(triangle);
    for (int t = 0; t < 3; ++t)
        for (int r = 0; r < 4; ++r)
            if (SegmentsCross2D(v[t], v[(t + 1) % 3], region[r], region[(r + 1) % 4]))
                return true;
    return false;
}

bool SegmentsCross2D(const KtPoint2_32f& a0, const KtPoint2_32f& a1, const KtPoint2_32f& b0,
                     const KtPoint2_32f& b1) {
    if (AlmostEqual2D(a0, a1) || AlmostEqual2D(b0, b1))
        return false;
    KtPoint2_32f crossing;
    // Any non-zero result counts as a meeting; the crossing point itself is dropped.
    return IntersectSegments(a0, a1, b0, b1, crossing) != 0;
}

void PointHitTester::operator()(TriangleListPtr list) const {
    if (AlreadyHit(hits_, *list))
        return;
    const KtPoint2_32f click(x_, y_);
    if (AnyScreenTriangle(ScreenTrianglesOf(*list, projection_),
                          [&](const float* t) { return PointInScreenTriangle(t, click); }))
        hits_.Append(list->OwnerID());
}

void PointHitTester3D::operator()(TriangleListPtr list) const {
    if (list->mode == 0) {
        // The screen tester does its own lookup in the hit list, so none is needed before this
        // call.
        PointHitTester(hits_, projection_, x_, y_)(list);
        return;
    }
    if (AlreadyHit(hits_, *list))
        return;
    std::vector<float> triangles;
    worldTriangles_(*list, triangles);
    KtPoint3_32f point;
    // The search ends at the first triangle met, not the nearest, because only the owner is
    // recorded.
    for (std::size_t i = 0; i + 9 <= triangles.size(); i += 9) {
        if (IntersectSegmentTriangle(segment_.data(), &triangles[i], point) == 1) {
            hits_.Append(list->OwnerID());
            return;
        }
    }
}

void PointListHitTester::operator()(const TriangleListList& lists) const {
    // The test comes before the decrement, so a count of 3 visits 2, 1, 0 and a count of 0 visits
    // nothing, without the unsigned index wrapping.
    for (std::size_t i = lists.Count(); i-- > 0;)
        tester_(lists[i]);
}

void RegionHitTester::operator()(TriangleListPtr list) const {
    if (AlreadyHit(hits_, *list))
        return;
    if (AnyScreenTriangle(ScreenTrianglesOf(*list, projection_),
                          [&](const float* t) { return RegionHitsTriangle(t, region_); }))
        hits_.Append(list->OwnerID());
}

void RegionHitTester3D::operator()(TriangleListPtr list) const {
    if (list->mode == 0) {
        RegionHitTester(hits_, region_, projection_)(list);
        return;
    }
    if (AlreadyHit(hits_, *list))
        return;
    std::vector<float> world;
    worldTriangles_(*list, world);
    const float halfWidth = float(width_) * 0.5f, halfHeight = float(height_) * 0.5f;
    std::vector<float> screen;
    // Each 9 world floats become 6 screen floats, as z is dropped: 18 reserve 12.
    screen.reserve(world.size() / 9 * 6);
    for (std::size_t i = 0; i + 3 <= world.size(); i += 3) {
        const KtPoint3_32f p =
            kcore::matl::TransformPoint3(viewProjection_, KtPoint3_32f(world[i], world[i + 1], world[i + 2]));
        // The same viewport mapping as in ScreenTriangles, so region_ can be compared in the same
        // pixels: with a width of 800, x = -0.5 lands at 200.
        screen.push_back((p.x + 1.0f) * halfWidth);
        screen.push_back((p.y + 1.0f) * halfHeight);
    }
    if (AnyScreenTriangle(screen, [&](const float* t) { return RegionHitsTriangle(t, region_); }))
        hits_.Append(list->OwnerID());
}

void RegionListHitTester::operator()(const TriangleListList& lists) const {
    for (std::size_t i = lists.Count(); i-- > 0;)
        tester_(lists[i]);
}

} // namespace oxel::glaro::lib
