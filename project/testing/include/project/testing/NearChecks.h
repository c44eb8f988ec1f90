#pragma once
// Comparisons of the document model's geometry values within a tolerance, element by element, each
// failing element named.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <gtest/gtest.h>

#include <cmath>

namespace oxel::project::testsupport {

// Relative to each expected element's size.
inline void ExpectNear(const kcore::matl::KtMatrix44_32f& actual, const kcore::matl::KtMatrix44_32f& expected,
                       float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1.0f + std::fabs(expected[i]))) << "element " << i;
}

inline void ExpectNear(const kcore::matl::KtPoint2_32f& actual, const kcore::matl::KtPoint2_32f& expected,
                       float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

} // namespace oxel::project::testsupport
