#pragma once
// Two-dimensional segment helpers shared by the mask geometry and the selection tests. A vector is
// normalised only when one of its components exceeds 1e-5 in magnitude; all arithmetic is single
// precision.

#include <kcore/matl/KtPoint.h>

namespace oxel::glaro::lib {

// Where segments (a, b) and (c, d) meet: 1 with the crossing point in x; 0 when they do not meet
// (or would only when extended, or are parallel on different lines); 2 when they lie on one line
// (within 0.0001 of the direction) and an end of one is within 0.001 of the other segment, with x
// not written. Lines count as parallel when |d1 . perp(d2)| <= 0.001 for their unit directions.
int IntersectSegments(const kcore::matl::KtPoint2_32f& a, const kcore::matl::KtPoint2_32f& b,
                      const kcore::matl::KtPoint2_32f& c, const kcore::matl::KtPoint2_32f& d,
                      kcore::matl::KtPoint2_32f& x);

// The distance from p to the nearest point of the segment (a, b).
float DistanceToSegment(const kcore::matl::KtPoint2_32f& a, const kcore::matl::KtPoint2_32f& b,
                        const kcore::matl::KtPoint2_32f& p);

} // namespace oxel::glaro::lib
