/*
 * Builds the geometry that the segment and ray tests read: a triangle's edges with their unscaled
 * cross product, and a quad's two triangles, shared normal and reach.
 */
#include <pyrel/lib/Quad3D.h>

#include <pyrel/lib/Intersection.h>

namespace oxel::pyrel::lib {

Triangle3D::Triangle3D(const KtPoint3_64f& v0, const KtPoint3_64f& v1, const KtPoint3_64f& v2)
    : V0(v0), V1(v1), V2(v2), Edges{{{v0, v1}, {v1, v2}, {v2, v0}}}, E1(Between(v0, v1)), E2(Between(v0, v2)),
      N(E1.Cross(E2)) {}

namespace {
KtVector3_64f FaceNormal(const KtPoint3_64f& c0, const KtPoint3_64f& c1, const KtPoint3_64f& c2) {
    const KtVector3_64f n = Between(c0, c1).Cross(Between(c0, c2));
    // Corners nearly in line give no direction, so the tiny vector is returned as it is instead of
    // being divided by a length near 0.
    if (IsNegligible(n))
        return n;
    const double length = n.Length();
    return KtVector3_64f(n.x / length, n.y / length, n.z / length);
}
} // namespace

Quad3D::Quad3D(const kcore::matl::KtPoint3_32f& c0, const kcore::matl::KtPoint3_32f& c1,
               const kcore::matl::KtPoint3_32f& c2, const kcore::matl::KtPoint3_32f& c3)
    : Quad3D(Widen(c0), Widen(c1), Widen(c2), Widen(c3)) {}

Quad3D::Quad3D(const KtPoint3_64f& c0, const KtPoint3_64f& c1, const KtPoint3_64f& c2, const KtPoint3_64f& c3)
    : Corners{c0, c1, c2, c3}, First(c0, c1, c2), Second(c0, c2, c3), Normal(FaceNormal(c0, c1, c2)),
      unitNormal_(AlmostEqual(Normal.Length(), 1.0, 1e-12)) {
    // Comes last, since ReachOf reads the corners, both triangles and the normal.
    Reach = Intersection::ReachOf(*this);
}

} // namespace oxel::pyrel::lib
