/*
 * Gives geometry tests absolute-tolerance comparisons that return a gtest AssertionResult, so a
 * failed EXPECT_TRUE prints the values that differ. Apply and Turn wrap the matrix library's point
 * and direction calls as functions returning a value, so their results can go straight into Near3.
 */
#pragma once
// Comparisons and small builders shared by the scene-geometry suites.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <gtest/gtest.h>

#include <cmath>

namespace geometrytest {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

inline testing::AssertionResult Near3(const KtPoint3_32f& a, const KtPoint3_32f& b, float tolerance = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
}
inline testing::AssertionResult Near3(const KtVector3_32f& a, const KtVector3_32f& b,
                                      float tolerance = 1e-4f) {
    // Converts to points so that both overloads share one comparison and one failure text.
    return Near3(KtPoint3_32f(a.x, a.y, a.z), KtPoint3_32f(b.x, b.y, b.z), tolerance);
}

inline testing::AssertionResult MatrixNear(const KtMatrix44_32f& a, const KtMatrix44_32f& b,
                                           float tolerance = 1e-5f) {
    // The negated <= makes a NaN element fail, because a comparison with NaN is false. The first
    // failing element ends the loop.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return testing::AssertionFailure() << "element " << i << ": " << a[i] << " is not " << b[i];
    return testing::AssertionSuccess();
}

inline KtPoint3_32f Apply(const KtMatrix44_32f& m, const KtPoint3_32f& p) {
    return kcore::matl::TransformPoint3(m, p);
}

// The direction (0, 0, -1) and friends turned by a matrix's rotation part.
inline KtVector3_32f Turn(const KtMatrix44_32f& m, KtVector3_32f v) {
    // RotateDirection works in place, so v is a by-value copy and the caller's vector keeps its
    // value.
    kcore::matl::RotateDirection(m, v);
    return v;
}

} // namespace geometrytest
