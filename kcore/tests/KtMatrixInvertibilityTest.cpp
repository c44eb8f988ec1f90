// Invertibility as the render engine's callers test it: a matrix is singular only when its
// determinant is exactly zero, however small it is otherwise.

#include <kcore/matl/KtMatrix.h>

#include <gtest/gtest.h>

#include <stdexcept>

using kcore::matl::KtMatrix44_32f;

TEST(KtMatrixInvertibility, OnlyAnExactZeroDeterminantIsSingular) {
    struct Row {
        KtMatrix44_32f m;
        float determinant;
    };
    const Row rows[] = {
        {KtMatrix44_32f::Scaling(2, 3, 4), 24.0f},
        {KtMatrix44_32f::Scaling(1e-6f, 1e-6f, 1e-6f), 1e-18f}, // tiny scale: still invertible
        {KtMatrix44_32f::Scaling(1, 0, 1), 0.0f},               // a zero row
        {KtMatrix44_32f::Scaling(-1, 0, 1), -0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.determinant);
        const float d = row.m.Determinant();
        EXPECT_FLOAT_EQ(d, row.determinant);
        KtMatrix44_32f copy = row.m;
        if (d != 0.0f) {
            EXPECT_NO_THROW(copy.Invert());
            const KtMatrix44_32f product = row.m * copy;
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(product[i], KtMatrix44_32f()[i], 1e-5f);
        } else {
            EXPECT_THROW(copy.Invert(), std::runtime_error);
            EXPECT_EQ(copy, row.m) << "a failed inversion leaves the matrix as it was";
        }
    }
}
