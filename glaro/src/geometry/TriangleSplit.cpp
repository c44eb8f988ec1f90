/*
 * Cuts one triangle list along the plane of another and builds a new list for each side.
 * SplitTriangleList collects the points where the strip's triangles meet the plane, adds them and
 * the vertices to the side they belong to, and takes a convex hull of each side in the list's
 * plane frame. Each hull is then ordered as a strip and lifted back to world space with
 * interpolated texture coordinates. The pieces share the source's coordinate generator, so they
 * can be cut again in the same frame.
 */
#include <geometry/ConvexHull2D.h>
#include <geometry/TriangleListRoles.h>
#include <geometry/TriangleSplit.h>

#include <geometry/GeometryMath.h>

namespace oxel::glaro::lib {

using geometry::Between;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// dx and dy are the signed distances of x and y and must have opposite signs, which keeps the
// divisor away from zero. Distances 2 and -1 give the ratio 2/3, a point two thirds of the way
// from x to y.
KtPoint3_32f Crossing(const KtPoint3_32f& x, const KtPoint3_32f& y, float dx, float dy) {
    const double ratio = double(dx) / (double(dx) - double(dy));
    return KtPoint3_32f(float(x.x + ratio * (double(y.x) - x.x)), float(x.y + ratio * (double(y.y) - x.y)),
                        float(x.z + ratio * (double(y.z) - x.z)));
}

TriangleListPtr MakePiece(const TriangleList& source, const std::vector<KtPoint2_32f>& hull,
                          const HalfPlane& cut) {
    // Copying the list carries over its surface, owner, flags and earlier cuts; the new cut goes
    // into the copy's attachments, so the source list keeps its own.
    auto piece = std::make_shared<TriangleList>(source);
    piece->geometry = BuildPieceGeometry(source.geometry, hull);
    piece->culled = false;
    piece->picked = false;
    piece->attachments.push_back(std::make_shared<HalfPlane>(cut));
    return piece;
}

} // namespace

// Returns 3 only for a triangle lying in the plane, 0 for one strictly on one side, and otherwise
// 1 or 2 points. Distances (0, 1, -1) give the first vertex and one crossing; (0, 1, 1) give just
// the touching vertex.
int IntersectTrianglePlane(const std::array<KtPoint3_32f, 3>& t, const KtVector3_32f& normal,
                           const KtPoint3_32f& point, std::array<KtPoint3_32f, 3>& out) {
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = geometry::SignedDistance(normal, point, t[i]);
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
        out = t;
        return 3;
    }
    if ((d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) || (d[0] < 0.0f && d[1] < 0.0f && d[2] < 0.0f))
        return 0;
    int count = 0;
    for (int i = 0; i < 3 && count < 3; ++i) {
        const int j = (i + 1) % 3;
        // A vertex on the plane is added only as the start of its edge, and the crossing test
        // demands strictly opposite signs, so no vertex is reported twice.
        if (d[i] == 0.0f)
            out[count++] = t[i];
        if (count < 3 && ((d[i] > 0.0f && d[j] < 0.0f) || (d[i] < 0.0f && d[j] > 0.0f)))
            out[count++] = Crossing(t[i], t[j], d[i], d[j]);
    }
    return count;
}

KtPoint2_32f ToPlaneCoordinates(const TriangleList& list, const KtPoint3_32f& p) {
    if (!list.geometry.coordGenerator)
        return KtPoint2_32f(0, 0);
    const KtPoint3_32f q = kcore::matl::TransformPoint3(list.geometry.coordGenerator->PlaneMatrix(), p);
    return KtPoint2_32f(q.x, q.y);
}

std::pair<KtPoint3_32f, KtPoint3_32f> CutSegment(const std::vector<KtPoint3_32f>& points) {
    if (points.size() < 2)
        return {KtPoint3_32f(), KtPoint3_32f()};
    const KtPoint3_32f& start = points.front();
    KtPoint3_32f end;
    float farthest = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float distance = Between(start, points[i]).Length();
        if (distance > farthest) {
            farthest = distance;
            end = points[i];
        }
    }
    return {start, end};
}

LayerGeometry BuildPieceGeometry(const LayerGeometry& source, const std::vector<KtPoint2_32f>& hull) {
    LayerGeometry piece;
    piece.stamp = source.stamp;
    piece.matrix = source.matrix;
    piece.modelMatrices = source.modelMatrices;
    piece.rotation = source.rotation;
    // Shared, not copied: moving its working corners and calling UpdateFrame changes the frame for
    // the source and every piece alike.
    piece.coordGenerator = source.coordGenerator;
    piece.subdivide = true;

    // Strip order: h0, h1, then alternately from the end and from the front.
    std::vector<KtPoint2_32f> strip;
    strip.reserve(hull.size());
    // An empty hull must skip this block, because hull.size() - 1 would wrap around.
    if (!hull.empty()) {
        strip.push_back(hull[0]);
        if (hull.size() > 1)
            strip.push_back(hull[1]);
        std::size_t low = 2, high = hull.size() - 1;
        bool fromEnd = true;
        // Expects the hull in boundary order. Five points come out as h0, h1, h4, h2, h3, giving
        // the triangles (0,1,4), (1,4,2) and (4,2,3), which cover the pentagon without overlap.
        while (low <= high && high >= 2) {
            if (fromEnd)
                strip.push_back(hull[high--]);
            else
                strip.push_back(hull[low++]);
            fromEnd = !fromEnd;
        }
    }

    const TextureCoordGenerator* generator = source.coordGenerator.get();
    KtMatrix44_32f fromPlane;
    if (generator && generator->PlaneMatrix().IsInvertible())
        fromPlane = generator->PlaneMatrix().Inverted();
    for (const KtPoint2_32f& h : strip) {
        // The quad's plane is z = 0 in the frame, so the inverse matrix puts the point back on it.
        // Without an invertible plane matrix, fromPlane keeps its default value.
        const KtPoint3_32f position = kcore::matl::TransformPoint3(fromPlane, KtPoint3_32f(h.x, h.y, 0.0f));
        KtPoint2_32f texCoord;
        if (generator) {
            const auto& tc = generator->TexCoords();
            generator->InterpolateTexCoord(texCoord, h, tc[0], tc[1], tc[2]);
        }
        piece.corners.push_back(position);
        piece.originalCorners.push_back(position);
        piece.texCoords.push_back(texCoord);
    }
    return piece;
}

// Both output vectors are appended to, never cleared, and every return of 0 comes before the first
// append, so they are then unchanged.
int SplitTriangleList(const TriangleListPtr& list, const TriangleListPtr& splitter, TriangleListVector& front,
                      TriangleListVector& back) {
    const std::vector<KtPoint3_32f>& positions = Positions(*list);
    const std::vector<KtPoint3_32f>& splitterPositions = Positions(*splitter);
    if (positions.size() < 3 || splitterPositions.size() < 3 || !splitter->geometry.coordGenerator)
        return 0;
    const KtVector3_32f n = splitter->geometry.coordGenerator->Normal();
    const KtPoint3_32f p0 = splitterPositions.front();

    std::vector<KtPoint3_32f> frontPoints, backPoints, cutPoints;
    std::array<KtPoint3_32f, 3> window{positions[0], positions[1], positions[1]};
    for (std::size_t i = 2; i < positions.size(); ++i) {
        // Overwrites the oldest vertex: i = 2 fills the last slot, i = 3 gives positions 3, 1, 2.
        // The vertex order within the window rotates, which the plane test tolerates.
        window[i % 3] = positions[i];
        std::array<KtPoint3_32f, 3> found;
        const int count = IntersectTrianglePlane(window, n, p0, found);
        // One triangle lying in the splitting plane ends the whole attempt, as it belongs to
        // neither side.
        if (count == 3)
            return 0;
        // The cut points go to both sides so that the two pieces meet along the same line.
        for (int k = 0; k < count; ++k) {
            frontPoints.push_back(found[k]);
            backPoints.push_back(found[k]);
            cutPoints.push_back(found[k]);
        }
    }
    if (cutPoints.empty())
        return 0;

    bool anyFront = false, anyBack = false;
    for (const KtPoint3_32f& v : positions) {
        const float d = geometry::SignedDistance(n, p0, v);
        if (d >= 0.0f)
            frontPoints.push_back(v);
        if (d <= 0.0f)
            backPoints.push_back(v);
        anyFront = anyFront || d > 0.0f;
        anyBack = anyBack || d < 0.0f;
    }
    // Vertices at distances 0, 0, 3 and 3 produce cut points although the list merely touches the
    // plane; with nothing strictly behind it, it is left whole.
    if (!anyFront || !anyBack)
        return 0;

    const auto [cutStart, cutEnd] = CutSegment(cutPoints);
    const auto hullOf = [&](const std::vector<KtPoint3_32f>& points) {
        std::vector<KtPoint2_32f> planePoints;
        planePoints.reserve(points.size());
        for (const KtPoint3_32f& p : points)
            planePoints.push_back(ToPlaneCoordinates(*list, p));
        std::vector<KtPoint2_32f> hull;
        ConvexHull2D(planePoints).Compute(hull);
        return hull;
    };
    const std::vector<KtPoint2_32f> frontHull = hullOf(frontPoints);
    const std::vector<KtPoint2_32f> backHull = hullOf(backPoints);
    // Fewer than three hull points enclose no area, so that side gets no piece.
    if (frontHull.size() >= 3)
        front.push_back(MakePiece(*list, frontHull, HalfPlane{n, p0, cutStart, cutEnd}));
    // The normal is reversed for the back piece, so each piece lies on the non-negative side of
    // its own cut plane.
    if (backHull.size() >= 3)
        back.push_back(MakePiece(*list, backHull, HalfPlane{n * -1.0f, p0, cutStart, cutEnd}));
    return 1;
}

} // namespace oxel::glaro::lib
