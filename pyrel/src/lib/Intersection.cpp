#include <pyrel/lib/Intersection.h>

#include <cmath>

namespace oxel::pyrel::lib {

namespace {

constexpr double kParallel = 0.001; // |direction . normal| at most this: no hit
constexpr double kSlack = 0.01;     // on the barycentric terms, the segment's ends and a ray's start

KtPoint3_64f Moved(const KtPoint3_64f& start, double t, const KtVector3_64f& direction) {
    return KtPoint3_64f(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z);
}

// The barycentric part shared by the segment and the ray test, for a direction D from a point whose
// offset from V0 is Q. The terms are scaled by the cross product N = E1 x E2, so the slack is not a
// distance. Gives the sign s and D . N (made positive) on success.
bool InsideTriangle(const KtVector3_64f& D, const KtVector3_64f& Q, const Triangle3D& triangle,
                    const KtVector3_64f& unitNormal, double& s, double& DdN, KtVector3_64f& N) {
    const KtVector3_64f E1 = Between(triangle.V0, triangle.V1);
    const KtVector3_64f E2 = Between(triangle.V0, triangle.V2);
    N = E1.Cross(E2);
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

bool Intersection::SegmentIntersectingTriangle(const KtPoint3_64f& p0, const KtPoint3_64f& p1,
                                               const Triangle3D& triangle, const KtVector3_64f& normal,
                                               PointList& hits) {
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
    if (t < -h || t > h)
        return false;
    hits.Append(Narrow(Moved(M, t, D)));
    return true;
}

bool Intersection::SegmentIntersectingQuad(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                           PointList& hits) {
    const bool first = SegmentIntersectingTriangle(p0, p1, face.First, face.Normal, hits);
    const bool second = SegmentIntersectingTriangle(p0, p1, face.Second, face.Normal, hits);
    return first || second;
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
    hits.Append(Moved(origin, QdN / DdN, direction));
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
