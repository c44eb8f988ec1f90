/*
 * Checks 4x4 matrices, and the quaternion, projection and view helpers built on them, under one
 * convention: row-major storage, column vectors, and products whose right factor acts first.
 * Hand-worked numbers and two locally written rotation builders give a reference that does not
 * depend on the library's own rotation code. Product and Rotate are tested against that reference,
 * and the quaternion, Euler and orientation tests then use them as their yardstick, so a failure
 * there is best read after the basic tests pass. The tests share no state and can run in any
 * order.
 */
#include <kcore/matl/KtMatrix.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

using namespace kcore::matl;
using M = KtMatrix44_32f;
using P3 = KtPoint3_32f;
using V3 = KtVector3_32f;

namespace {
// Radians in one degree, so 90 * kDeg is about 1.5708. Rotate and FromAxisAngle take radians,
// while QuaternionFromOrientation below is given plain degrees.
constexpr float kDeg = 0.017453292f;

// The tolerance is absolute and applies to each element. For entries near 120 the default 1e-5 is
// little more than one float step, so tests with large translations leave almost no room for
// rounding.
void ExpectNear(const M& actual, const M& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void ExpectNear(const P3& actual, const P3& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Rz(a) written out by hand for column vectors: (1, 0, 0) turns towards (0, 1, 0).
M RotationZ(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return M({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}
// The same convention about x: (0, 1, 0) turns towards (0, 0, 1), so the minus sign sits in row 1,
// column 2.
M RotationX(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return M({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
}
} // namespace

TEST(KtMatrix, StorageIsRowMajorWithTheTranslationInTheLastColumn) {
    const M identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(identity(r, c), r == c ? 1.0f : 0.0f);

    // Element (r, c) is stored at index 4 * r + c, so the translation occupies 3, 7 and 11, and
    // t(1, 3) is the same element as t[7].
    const M t = M::Translation(5, 6, 7);
    EXPECT_EQ(t[3], 5.0f);
    EXPECT_EQ(t[7], 6.0f);
    EXPECT_EQ(t[11], 7.0f);
    EXPECT_EQ(t(1, 3), 6.0f);
    ExpectNear(TransformPoint3(t, P3(1, 1, 1)), P3(6, 7, 8));
}

TEST(KtMatrix, ProductStoresThisTimesOtherSoTheRightFactorActsFirst) {
    const M a({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const M b({2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    // a . b worked out by hand, row by column.
    const M expected({5, 6, 3, 5, 17, 18, 7, 13, 29, 30, 11, 21, 41, 42, 15, 29});
    // The in-place product and the operator are checked separately, and both must keep the left
    // operand on the left. Element 0 shows the order: a * b gives 1*2 + 3*1 = 5, whereas b * a
    // gives 2*1 + 1*13 = 15.
    M product = a;
    product *= b;
    EXPECT_EQ(product, expected);
    EXPECT_EQ(a * b, expected);
    EXPECT_NE(b * a, expected);

    // Translate then scale: the point is scaled first, then moved.
    const M ts = M::Translation(10, 0, 0) * M::Scaling(2, 3, 4);
    // Scaling first takes (1, 1, 1) to (2, 3, 4) and the move then adds 10 to x. In the opposite
    // order x would be (1 + 10) * 2 = 22.
    ExpectNear(TransformPoint3(ts, P3(1, 1, 1)), P3(12, 3, 4));
    // The in-place builders multiply on the right in the same way.
    M built;
    built.Translate(10, 0, 0).Scale(2, 3, 4);
    EXPECT_EQ(built, ts);
}

TEST(KtMatrix, DeterminantOfHandComputedCases) {
    struct Case {
        M m;
        float determinant;
    } cases[] = {
        {M(), 1.0f},
        {M::Scaling(2, 3, 4), 24.0f},
        {M::Translation(100, -50, 7) * M::Scaling(0.5f, 2, 1), 1.0f},
        {M({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}), 0.0f},        // a zero row
        {M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0.0f}, // dependent rows
        {M({3, 2, 0, 1, 4, 0, 1, 2, 3, 0, 2, 1, 9, 2, 3, 1}), 24.0f},
    };
    // The entries are small integers or powers of two, which float holds without rounding, so the
    // singular cases can cancel to a true zero. IsInvertible is compared with that zero directly,
    // with no threshold for small determinants.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.m.Determinant(), c.determinant);
        EXPECT_EQ(c.m.IsInvertible(), c.determinant != 0.0f);
    }
    // A zero scale gives exactly zero, which the callers' singular tests rely on.
    EXPECT_EQ(M::Scaling(1, 0, 1).Determinant(), 0.0f);
}

TEST(KtMatrix, InverseUndoesTheMatrix) {
    M identity;
    identity.Invert();
    EXPECT_EQ(identity, M());

    // The inverse of a pure move is the opposite move, so the expected matrix needs no tolerance
    // for trigonometric rounding.
    EXPECT_EQ(M::Translation(5, -6, 7).Inverted(), M::Translation(-5, 6, -7));

    // The uneven scale, with a determinant of 2 * 0.5 * 1.5 = 1.5, rules out a shortcut that
    // transposes the rotation block, since that only inverts pure rotations.
    const M general =
        M::Translation(120, -40, 30) * RotationZ(0.7f) * RotationX(-0.3f) * M::Scaling(2, 0.5f, 1.5f);
    const M inverse = general.Inverted();
    // Both orders are tested because rounding spreads differently: the large translation enters
    // the two products in different places.
    ExpectNear(general * inverse, M());
    ExpectNear(inverse * general, M());
    // Inverted leaves its source alone.
    EXPECT_EQ(general,
              M::Translation(120, -40, 30) * RotationZ(0.7f) * RotationX(-0.3f) * M::Scaling(2, 0.5f, 1.5f));
}

TEST(KtMatrix, InvertingASingularMatrixThrowsAndChangesNothing) {
    M singular = M::Scaling(1, 0, 1);
    const M before = singular;
    EXPECT_THROW(singular.Invert(), std::runtime_error);
    EXPECT_EQ(singular, before);
    // Row 1 is twice row 0, so this matrix is singular although none of its rows or columns is
    // zero. Inverted must report that with the same exception as Invert.
    EXPECT_THROW(M({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}).Inverted(), std::runtime_error);
}

TEST(KtMatrix, TransposeSwapsRowsAndColumns) {
    const M a({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(a.Transposed(), M({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    EXPECT_EQ(a.Transposed().Transposed(), a);
}

TEST(KtMatrix, RotateIsRightHandedAboutTheNormalisedAxisAndAppendsOnTheRight) {
    M r;
    // With the axis (0, 0, 5) used as it stands, the factor 5 would leak into the matrix and the
    // comparison with RotationZ would fail.
    r.Rotate(0, 0, 5, 90 * kDeg); // a long axis is normalised
    ExpectNear(TransformPoint3(r, P3(1, 0, 0)), P3(0, 1, 0));
    ExpectNear(r, RotationZ(90 * kDeg));

    M x;
    x.Rotate(1, 0, 0, 90 * kDeg);
    ExpectNear(TransformPoint3(x, P3(0, 1, 0)), P3(0, 0, 1));

    // After a translation the rotation acts first, about the origin of the rotated space.
    M tr = M::Translation(10, 0, 0);
    // The point (1, 0, 0) turns to (0, 1, 0) and is then moved to (10, 1, 0). Multiplying the
    // rotation on the left would instead turn the moved point (11, 0, 0) to (0, 11, 0).
    tr.Rotate(0, 0, 1, 90 * kDeg);
    ExpectNear(TransformPoint3(tr, P3(1, 0, 0)), P3(10, 1, 0));
}

TEST(KtMatrix, OrthoMapsTheBoxOntoClipSpaceAndIgnoresAFlatBox) {
    // The 2D pane projection: a 1920 x 1080 frame, world (0, 0) at its centre.
    M flat;
    // Translate is appended on the right, so it acts first: world (0, 0) becomes (960, 540), the
    // middle of the box, and x maps to 2 * 960 / 1920 - 1 = 0. Depth maps to -2z - 1, which is why
    // z = 1 ends at -3.
    flat.Ortho(0, 1920, 0, 1080, 0, 1).Translate(960, 540, 0);
    ExpectNear(TransformPoint3(flat, P3(0, 0, 0)), P3(0, 0, -1));
    ExpectNear(TransformPoint3(flat, P3(960, 540, 0)), P3(1, 1, -1));
    ExpectNear(TransformPoint3(flat, P3(-960, -540, 1)), P3(-1, -1, -3));

    const M start = M::Translation(1, 2, 3);
    // Each box has no extent along one axis, where the projection would divide by zero. Starting
    // from a translation shows that the call leaves the matrix alone instead of resetting it to
    // the identity.
    for (const auto& box : {std::array<float, 6>{5, 5, 0, 1, 0, 1}, std::array<float, 6>{0, 1, 2, 2, 0, 1},
                            std::array<float, 6>{0, 1, 0, 1, 4, 4}}) {
        M m = start;
        m.Ortho(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_EQ(m, start);
    }
}

TEST(KtQuaternionMatrix, QuaternionMatrixEqualsTheAxisRotation) {
    // The last two axes are not unit length, (1, 2, -2) having length 3, so FromAxisAngle and
    // Rotate must both normalise to agree.
    const V3 axes[] = {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(1, 2, -2), V3(-0.3f, 0.1f, 0.9f)};
    const float angles[] = {0.4f, -1.3f, 2.9f};
    for (const V3& axis : axes) {
        for (float angle : angles) {
            const Quaternion q = Quaternion::FromAxisAngle(axis, angle);
            EXPECT_NEAR(q.Norm(), 1.0f, 1e-6f);
            M fromQuaternion;
            fromQuaternion.RotateByQuaternion(q);
            M fromAxis;
            fromAxis.Rotate(axis.x, axis.y, axis.z, angle);
            ExpectNear(fromQuaternion, fromAxis);
        }
    }
}

TEST(KtQuaternionMatrix, ProductOfQuaternionsIsTheProductOfTheirMatrices) {
    const Quaternion qx = Quaternion::FromAxisAngle(V3(1, 0, 0), -0.5f);
    const Quaternion qz = Quaternion::FromAxisAngle(V3(0, 0, 1), 1.1f);
    M fromProduct;
    // The order of the factors carries over: in qx * qz the turn about z reaches the point first,
    // as in Rx . Rz.
    fromProduct.RotateByQuaternion(qx * qz);
    ExpectNear(fromProduct, RotationX(-0.5f) * RotationZ(1.1f));
}

TEST(KtQuaternionMatrix, OrientationTurnsAboutXThenYThenZAgainstTheRightHandRule) {
    M fromOrientation;
    // The arguments are degrees with the sign reversed: 20, -35 and 50 correspond to right-handed
    // turns of -20, 35 and -50 degrees.
    fromOrientation.RotateByQuaternion(QuaternionFromOrientation(20, -35, 50));
    M expected;
    expected.Rotate(1, 0, 0, -20 * kDeg).Rotate(0, 1, 0, 35 * kDeg).Rotate(0, 0, 1, -50 * kDeg);
    ExpectNear(fromOrientation, expected);
}

TEST(KtQuaternionMatrix, FromMatrixCoversEveryBranchAndRoundTripsThroughEuler) {
    // Each rotation lands in another branch of the trace test: positive trace, then the largest
    // diagonal element at 0, 5 and 10 (turns by 180 degrees have a trace of -1).
    const struct {
        V3 axis;
        float angle;
    } cases[] = {
        {V3(0, 0, 1), -40 * kDeg}, {V3(1, 0, 0), 180 * kDeg}, {V3(0, 1, 0), 180 * kDeg},
        {V3(0, 0, 1), 180 * kDeg}, {V3(1, 1, 0), 170 * kDeg}, {V3(0.2f, -0.5f, 0.8f), 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z << " " << c.angle);
        M m;
        m.Rotate(c.axis.x, c.axis.y, c.axis.z, c.angle);
        // The trace is 1 + 2 cos(angle): about 2.53 for -40 degrees but about -0.97 for 170
        // degrees. The axis (1, 1, 0) also makes diagonal elements 0 and 5 equal, which tests the
        // tie between two branches.
        const Quaternion q = QuaternionFromMatrix(m);
        EXPECT_NEAR(q.Norm(), 1.0f, 1e-6f);
        M back;
        back.RotateByQuaternion(q);
        // Matrices are compared, not quaternions, because q and -q describe the same rotation and
        // either sign is a valid answer.
        ExpectNear(back, m, 1e-5f);

        // Euler angles (x, y, z) rebuild the matrix as Rx . Ry . Rz.
        const V3 e = QuaternionToEuler(q);
        M rebuilt;
        rebuilt.Rotate(1, 0, 0, e.x).Rotate(0, 1, 0, e.y).Rotate(0, 0, 1, e.z);
        ExpectNear(rebuilt, m, 1e-5f);
    }

    // A single moderate turn about z has one natural answer, so here the angles can be checked
    // directly, which fixes their sign and their unit, radians.
    const V3 e = QuaternionToEuler(QuaternionFromMatrix(RotationZ(-40 * kDeg)));
    EXPECT_NEAR(e.z, -40 * kDeg, 1e-4f);
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
    EXPECT_NEAR(e.y, 0.0f, 1e-6f);
}

TEST(KtMatrixTools, TransformPoint3DividesByANonZeroW) {
    // The last row makes w = z / 2. For z = 8 that is 4, and (4, 6, 8) becomes (1, 1.5, 2).
    const M projective({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0});
    ExpectNear(TransformPoint3(projective, P3(4, 6, 2)), P3(4, 6, 2)); // w = 1
    ExpectNear(TransformPoint3(projective, P3(4, 6, 8)), P3(1, 1.5f, 2));
    // w exactly zero: the components are returned undivided.
    const M flat({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    ExpectNear(TransformPoint3(flat, P3(4, 6, 8)), P3(4, 6, 8));
}

TEST(KtMatrixTools, ColumnAndRotationPart) {
    M m = M::Translation(7, 8, 9) * RotationZ(30 * kDeg) * M::Scaling(3, 2, 0);
    EXPECT_NEAR(m.Column(0).Length(), 3.0f, 1e-5f);
    // Only the three axis columns are served: index 3 gives a zero vector although the matrix
    // holds the translation (7, 8, 9) there, and so does a negative index.
    EXPECT_TRUE(m.Column(3).IsZero());
    EXPECT_TRUE(m.Column(-1).IsZero());

    const M r = RotationPart(m);
    EXPECT_EQ(r[3], 0.0f);
    EXPECT_EQ(r[7], 0.0f);
    EXPECT_EQ(r[11], 0.0f);
    EXPECT_EQ(r[15], 1.0f);
    // The scaled columns come back as the rotation's; the zero-scale column as the z axis.
    ExpectNear(r, RotationZ(30 * kDeg));

    M projective = RotationZ(10 * kDeg);
    // Indices 12 and 14 lie in the bottom row, the projective part, which must not survive into a
    // rotation.
    projective[12] = 3;
    projective[14] = 1;
    const M cleared = RotationPart(projective);
    EXPECT_EQ(cleared[12], 0.0f);
    EXPECT_EQ(cleared[14], 0.0f);
}

TEST(KtMatrixTools, RotateDirectionIgnoresScaleAndTranslation) {
    const M m = M::Translation(50, 60, 70) * RotationZ(90 * kDeg) * M::Scaling(4, 4, 4);
    V3 v(0, 1, 0);
    // The vector turns onto -x and keeps length 1, in spite of the fourfold scale and the large
    // translation.
    RotateDirection(m, v);
    EXPECT_NEAR(v.x, -1.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

TEST(KtMatrixTools, LookAtTurnsTheDirectionOntoMinusZ) {
    // Looking down -z with y up is no turn at all.
    ExpectNear(LookAt(V3(0, 0, -100), V3(0, 1, 0)), M());

    // The last two directions are parallel to the up vector, where its cross product with the
    // direction is zero and gives no side axis to normalise.
    const V3 directions[] = {V3(3, -2, 5), V3(-1, 0, 0), V3(0, 0, 1), V3(0, 1, 0), V3(0, -1, 0)};
    for (const V3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        const M look = LookAt(d, V3(0, 1, 0));
        // Elements are tested for NaN and infinity first, so that a degenerate basis is reported
        // as such. A determinant of 1 then excludes scaling and mirroring.
        for (float element : look.Elements())
            EXPECT_TRUE(std::isfinite(element));
        EXPECT_NEAR(look.Determinant(), 1.0f, 1e-5f);
        V3 n = d;
        n.Normalise();
        ExpectNear(TransformPoint3(look, P3(n.x, n.y, n.z)), P3(0, 0, -1), 1e-5f);
    }
    // Straight up: up is replaced by (-1, 0, 0), so s = (0, 0, 1) and u = (-1, 0, 0).
    ExpectNear(LookAt(V3(0, 5, 0), V3(0, 1, 0)), M({0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
}

TEST(KtMatrixTools, IsEqualUsesTheSmallerMagnitude) {
    // At 1000 the allowance is 1000 * 0.00001 = 0.01, so a gap of 0.005 passes. Against zero an
    // allowance of about 0.00001 remains, as the next two lines show.
    EXPECT_TRUE(IsEqual(1000.0f, 1000.005f));
    EXPECT_FALSE(IsEqual(0.0f, 0.00002f));
    EXPECT_TRUE(IsEqual(0.0f, 0.00001f));
    EXPECT_FALSE(IsEqual(0.0f, 100.0f)); // the larger value alone would allow 0.001
    EXPECT_TRUE(V3(0.00001f, -0.00001f, 0).IsTiny());
    EXPECT_FALSE(V3(0, 0.00002f, 0).IsTiny());
}
