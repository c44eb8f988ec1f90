/*
 * Measures point-to-segment distance and finds where two segments meet. Both functions describe a
 * segment by its midpoint, unit direction and length, so a position along it is a signed offset
 * that is compared with half the length. The intersection test solves for two such offsets when
 * the directions differ, and falls back on the distance function when they are parallel.
 */
#include <geometry/Segments2D.h>

#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

namespace {

KtVector2_32f Between(const KtPoint2_32f& from, const KtPoint2_32f& to) {
    return KtVector2_32f(to.x - from.x, to.y - from.y);
}

KtVector2_32f NormalisedUnlessTiny(KtVector2_32f v) {
    // Very short vectors stay as they are, which avoids dividing by a zero length; callers then
    // work with a direction close to zero.
    if (std::fabs(v.x) > 0.00001f || std::fabs(v.y) > 0.00001f)
        v = v * (1.0f / v.Length());
    return v;
}

KtVector2_32f Perpendicular(const KtVector2_32f& v) {
    return KtVector2_32f(-v.y, v.x);
}

KtPoint2_32f Midpoint(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return KtPoint2_32f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

} // namespace

float DistanceToSegment(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& p) {
    const KtPoint2_32f m = Midpoint(a, b);
    const float half = Between(a, b).Length() / 2.0f;
    const KtVector2_32f u = NormalisedUnlessTiny(Between(a, b));
    // Offset of p along the segment from its midpoint. For a (0,0), b (4,0) and p (5,3), t is 3
    // and half is 2, so b is nearest and the distance is the root of 10. When a equals b, t and
    // half are both 0 and a is taken.
    const float t = u.Dot(Between(m, p));
    KtPoint2_32f nearest = b;
    if (t <= -half)
        nearest = a;
    else if (t < half)
        nearest = KtPoint2_32f(m.x + t * u.x, m.y + t * u.y);
    return Between(nearest, p).Length();
}

int IntersectSegments(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& c,
                      const KtPoint2_32f& d, KtPoint2_32f& x) {
    const KtPoint2_32f m1 = Midpoint(a, b);
    const KtPoint2_32f m2 = Midpoint(c, d);
    const float h1 = Between(a, b).Length();
    const float h2 = Between(c, d).Length();
    const KtVector2_32f d1 = NormalisedUnlessTiny(Between(a, b));
    const KtVector2_32f d2 = NormalisedUnlessTiny(Between(c, d));
    KtVector2_32f e = Between(m1, m2);
    // For unit directions this is, up to sign, the sine of the angle between the segments. A
    // zero-length segment gives 0 and goes down the parallel path.
    const float den = d1.Dot(Perpendicular(d2));
    if (std::fabs(den) > 0.001f) {
        const float inverse = 1.0f / den;
        // Solves m1 + t1*d1 = m2 + t2*d2; the dot product with one perpendicular removes the other
        // unknown. For (0,0)-(4,0) and (1,-1)-(1,3), den, t1 and t2 are all -1, and the crossing
        // is (1,0).
        const float t1 = e.Dot(Perpendicular(d2)) * inverse;
        const float t2 = e.Dot(Perpendicular(d1)) * inverse;
        if (std::fabs(t1) > h1 * 0.5f || std::fabs(t2) > h2 * 0.5f)
            return 0;
        x = KtPoint2_32f(m1.x + t1 * d1.x, m1.y + t1 * d1.y);
        return 1;
    }
    // Normalised so that the next test measures direction, not distance. Midpoints that coincide
    // leave e near zero, which passes as one line.
    e = NormalisedUnlessTiny(e);
    if (std::fabs(e.Dot(Perpendicular(d2))) > 0.0001f)
        return 0;
    // Two segments on one line that overlap always have an end of one lying on the other, so
    // testing the four ends is enough.
    const bool touching = DistanceToSegment(c, d, a) < 0.001f || DistanceToSegment(c, d, b) < 0.001f ||
                          DistanceToSegment(a, b, c) < 0.001f || DistanceToSegment(a, b, d) < 0.001f;
    return touching ? 2 : 0;
}

} // namespace oxel::glaro::lib
