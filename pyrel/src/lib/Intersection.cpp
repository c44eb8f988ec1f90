#include <pyrel/lib/Intersection.h>

#include <cmath>
#include <limits>

namespace oxel::pyrel::lib {

using kcore::matl::KtPoint3_32f;

namespace {

constexpr double kParallel = 0.001; // |direction . normal| at most this: no hit
constexpr double kSlack = Intersection::Slack;

KtPoint3_64f Moved(const KtPoint3_64f& start, double t, const KtVector3_64f& direction) {
    return KtPoint3_64f(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z);
}

// The barycentric part shared by the segment and the ray test, for a direction D from a point whose
// offset from V0 is Q. The terms are scaled by the cross product N = E1 x E2, so the slack is not a
// distance. Gives the sign s and D . N (made positive) on success.
bool InsideTriangle(const KtVector3_64f& D, const KtVector3_64f& Q, const Triangle3D& triangle,
                    const KtVector3_64f& unitNormal, double& s, double& DdN, KtVector3_64f& N) {
    const KtVector3_64f& E1 = triangle.E1;
    const KtVector3_64f& E2 = triangle.E2;
    N = triangle.N;
    DdN = D.Dot(N);
    const double c = D.Dot(unitNormal);
    if (c > kParallel) {
        s = 1.0;
    } else if (c < -kParallel) {
        s = -1.0;
        DdN = -DdN;
    } else {
        return false;
    }
    const double b1 = s * D.Dot(Q.Cross(E2));
    if (b1 < -kSlack)
        return false;
    const double b2 = s * D.Dot(E1.Cross(Q));
    if (b2 < -kSlack)
        return false;
    return b1 + b2 <= DdN + kSlack;
}

} // namespace

double Intersection::SignedDistanceToQuad(const KtPoint3_64f& point, const Quad3D& face) {
    return face.Normal.Dot(Between(face.Corners[0], point));
}

namespace {

bool TriangleHit(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Triangle3D& triangle,
                 const KtVector3_64f& normal, KtPoint3_32f& hit) {
    // The test runs from the segment's midpoint, so that both ends get the same slack.
    const KtPoint3_64f M((p0.x + p1.x) / 2.0, (p0.y + p1.y) / 2.0, (p0.z + p1.z) / 2.0);
    KtVector3_64f D = Between(p0, p1);
    const double L = D.Length();
    if (!IsNegligible(D))
        D = KtVector3_64f(D.x / L, D.y / L, D.z / L);
    const KtVector3_64f Q = Between(triangle.V0, M);
    double s = 0.0, DdN = 0.0;
    KtVector3_64f N;
    if (!InsideTriangle(D, Q, triangle, normal, s, DdN, N))
        return false;
    const double t = -s * Q.Dot(N) / DdN;
    const double h = L / 2.0 + kSlack;
    // A triangle without area (the second one of a quad whose last corner is its first) gives no
    // number here: it is not hit.
    if (!(t >= -h && t <= h))
        return false;
    hit = Narrow(Moved(M, t, D));
    return true;
}

} // namespace

bool Intersection::SegmentIntersectingTriangle(const KtPoint3_64f& p0, const KtPoint3_64f& p1,
                                               const Triangle3D& triangle, const KtVector3_64f& normal,
                                               PointList& hits) {
    KtPoint3_32f hit;
    if (!TriangleHit(p0, p1, triangle, normal, hit))
        return false;
    hits.Append(hit);
    return true;
}

namespace {

// How far from its corners a segment test can put a hit on the triangle. A hit has barycentric
// terms within kSlack / |D . N| of the triangle, N = E1 x E2 and D the unit direction; the parallel
// limit bounds |D . N| from below by (kParallel - turn) |N|, turn being how far the triangle's own
// unit normal is from the face's (nothing for the first triangle, a little for the second one of a
// quad that is not flat). The terms then lie in [-e, 1 + 2e], which reaches 2e (|E1| + |E2|) beyond
// the corners. rounding gains the factor by which rounding errors of the terms grow on the way to a
// position. Infinite where the limit does not bound |D . N|.
double TriangleReach(const Triangle3D& triangle, const KtVector3_64f& faceNormal, double& rounding) {
    const KtVector3_64f& E1 = triangle.E1;
    const KtVector3_64f& E2 = triangle.E2;
    const KtVector3_64f& N = triangle.N;
    const double n = N.Length();
    const KtVector3_64f unit(N.x / n, N.y / n, N.z / n);
    const double turn =
        Between(KtPoint3_64f(faceNormal.x, faceNormal.y, faceNormal.z), KtPoint3_64f(unit.x, unit.y, unit.z))
            .Length();
    const double floor = kParallel - turn;
    const double edges = E1.Length() + E2.Length();
    rounding = 1.0 + edges * edges / n;
    if (!(n > 0.0) || !std::isfinite(n) || !(floor >= kParallel / 2.0) || !std::isfinite(edges))
        return std::numeric_limits<double>::infinity();
    return 2.0 * (kSlack / (floor * n)) * edges;
}

} // namespace

SegmentReach Intersection::ReachOf(const Quad3D& face) {
    SegmentReach result;
    KtPoint3_64f& low = result.Low;
    KtPoint3_64f& high = result.High;
    double& roundingScale = result.RoundingScale;
    double firstRounding = 0.0, secondRounding = 0.0;
    const double reach = std::fmax(TriangleReach(face.First, face.Normal, firstRounding),
                                   TriangleReach(face.Second, face.Normal, secondRounding));
    low = high = face.Corners[0];
    double largest = 0.0;
    for (const KtPoint3_64f& c : face.Corners)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::fmin(low[k], c[k]);
            high[k] = std::fmax(high[k], c[k]);
            largest = std::fmax(largest, std::fabs(c[k]));
        }
    // Some thousand times the few ulps of the terms' rounding, which grows with the coordinates
    // and the triangles' thinness.
    roundingScale = 1e-9 * std::fmax(firstRounding, secondRounding);
    const double widen = reach * (1.0 + 1e-9) + roundingScale * (1.0 + largest);
    const bool bounded = std::isfinite(widen) && std::isfinite(largest);
    for (int k = 0; k < 3; ++k) {
        low[k] = bounded ? low[k] - widen : -std::numeric_limits<double>::infinity();
        high[k] = bounded ? high[k] + widen : std::numeric_limits<double>::infinity();
    }
    if (!bounded)
        roundingScale = std::numeric_limits<double>::infinity();
    return result;
}

SegmentReach Intersection::ReachOf(const QuadList& faces) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    SegmentReach all{KtPoint3_64f(infinity, infinity, infinity),
                     KtPoint3_64f(-infinity, -infinity, -infinity), 0.0};
    for (const Quad3D& face : faces) {
        for (int k = 0; k < 3; ++k) {
            all.Low[k] = std::fmin(all.Low[k], face.Reach.Low[k]);
            all.High[k] = std::fmax(all.High[k], face.Reach.High[k]);
        }
        all.RoundingScale = std::fmax(all.RoundingScale, face.Reach.RoundingScale);
    }
    return all;
}

bool Intersection::SegmentMissesReach(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face) {
    return SegmentMissesReach(BoxOfSegment(p0, p1), face.Reach);
}

bool Intersection::SegmentIntersectingQuad(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                           PointList& hits) {
    KtPoint3_32f found[2];
    const int count = SegmentHitsOnQuad(p0, p1, face, found);
    for (int i = 0; i < count; ++i)
        hits.Append(found[i]);
    return count > 0;
}

int Intersection::SegmentHitsOnQuad(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                    KtPoint3_32f (&hits)[2]) {
    if (SegmentMissesReach(p0, p1, face))
        return 0;
    return SegmentHitsOnQuadInReach(p0, p1, face, hits);
}

int Intersection::SegmentHitsOnQuadInReach(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                           KtPoint3_32f (&hits)[2]) {
    int count = 0;
    if (TriangleHit(p0, p1, face.First, face.Normal, hits[count]))
        ++count;
    if (TriangleHit(p0, p1, face.Second, face.Normal, hits[count]))
        ++count;
    return count;
}

bool Intersection::RayIntersectingTriangle(const KtPoint3_64f& origin, const KtVector3_64f& direction,
                                           const Triangle3D& triangle, const KtVector3_64f& normal,
                                           PointList64& hits) {
    const KtVector3_64f Q = Between(triangle.V0, origin);
    double s = 0.0, DdN = 0.0;
    KtVector3_64f N;
    if (!InsideTriangle(direction, Q, triangle, normal, s, DdN, N))
        return false;
    const double QdN = -s * Q.Dot(N);
    if (QdN < -kSlack)
        return false;
    const double t = QdN / DdN;
    if (!std::isfinite(t))
        return false;
    hits.Append(Moved(origin, t, direction));
    return true;
}

void Intersection::RayIntersectingCuboid(const KtPoint3_64f& origin, const KtVector3_64f& direction,
                                         const QuadList& faces, PointList64& hits) {
    hits.Clear();
    for (const Quad3D& face : faces) {
        RayIntersectingTriangle(origin, direction, face.First, face.Normal, hits);
        RayIntersectingTriangle(origin, direction, face.Second, face.Normal, hits);
    }
}

bool Intersection::HasDuplicatePoints(const PointList64& points) {
    for (auto i = points.begin(); i != points.end(); ++i)
        for (auto j = std::next(i); j != points.end(); ++j)
            if (AlmostEqual(i->x, j->x, 1e-12) && AlmostEqual(i->y, j->y, 1e-12) &&
                AlmostEqual(i->z, j->z, 1e-12))
                return true;
    return false;
}

} // namespace oxel::pyrel::lib
