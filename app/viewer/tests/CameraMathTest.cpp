// The rotation helpers of the camera gestures.

#include <viewer/CameraMath.h>

#include <glaro/GlaroCamera.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace oxel::ui::viewer;

KtMatrix44_32f FromEuler(const KtVector3_32f& e) {
    KtMatrix44_32f m;
    m.Rotate(1, 0, 0, e.x).Rotate(0, 1, 0, e.y).Rotate(0, 0, 1, e.z);
    return m;
}

void ExpectSameRotation(const KtMatrix44_32f& a, const KtMatrix44_32f& b, float tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(CameraMathTest, EulerAnglesOfQuaternions) {
    const KtVector3_32f identity =
        kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(KtMatrix44_32f()));
    EXPECT_TRUE(identity.Identical(KtVector3_32f(0, 0, 0)));

    // +90 degrees about Y sits on the pole: the whole turn goes into the gimbal branch.
    KtMatrix44_32f quarter;
    RotateAboutAxis(quarter, KtVector3_32f(0, 1, 0), Radians(90));
    const kcore::matl::Quaternion q = kcore::matl::QuaternionFromMatrix(quarter);
    const KtVector3_32f pole = kcore::matl::QuaternionToEuler(q);
    EXPECT_FLOAT_EQ(pole.x, -2.0f * std::atan2(q[1], q[0]));
    EXPECT_FLOAT_EQ(pole.y, 1.57079632679489661923f);
    EXPECT_EQ(pole.z, 0.0f);

    // Away from the poles the angles give back the rotation they came from.
    const KtVector3_32f angles(0.3f, -0.7f, 1.1f);
    const KtVector3_32f back =
        kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(FromEuler(angles)));
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);
}

TEST(CameraMathTest, RotateAboutAxisTurnsRightHandedAfterTheMatrix) {
    KtMatrix44_32f m = KtMatrix44_32f::Translation(5, 0, 0);
    RotateAboutAxis(m, KtVector3_32f(0, 0, 1), Radians(90));
    // The turn acts first on a point, then the translation.
    const KtPoint3_32f p = kcore::matl::TransformPoint3(m, KtPoint3_32f(1, 0, 0));
    EXPECT_NEAR(p.x, 5.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(CameraMathTest, RotatedEulerAnglesTurnByTheDrag) {
    // Ten pixels to the right at 0.1 degree per pixel: one degree about Y.
    const KtVector3_32f e = RotatedEulerAngles(KtMatrix44_32f(), Radians(0.1f * 0), Radians(0.1f * 10));
    EXPECT_NEAR(e.y, 0.0174533f, 1e-6f);
    EXPECT_NEAR(e.x, 0.0f, 1e-7f);
    EXPECT_NEAR(e.z, 0.0f, 1e-7f);

    // The turn follows the existing rotation, whose translation does not count.
    KtMatrix44_32f r = KtMatrix44_32f::Translation(1, 2, 3);
    r.Rotate(0, 0, 1, 0.5f);
    const KtVector3_32f turned = RotatedEulerAngles(r, 0.2f, -0.1f);
    KtMatrix44_32f expected;
    expected.Rotate(0, 0, 1, 0.5f).Rotate(1, 0, 0, 0.2f).Rotate(0, 1, 0, -0.1f);
    ExpectSameRotation(FromEuler(turned), expected, 1e-5f);
}

TEST(CameraMathTest, OrbitKeepsTheCameraAimedAtThePivot) {
    const KtPoint3_32f position(0, 0, 10), centre(0, 0, 0);
    // A camera looking at the centre: its rotation is the auto-orientation itself.
    const KtMatrix44_32f r = oxel::glaro::GlaroCamera::AutoOrientMatrix(position, centre);
    int upSign = 1;
    const OrbitResult orbit =
        OrbitWithRotation(position, centre, r, Radians(90), 0.0f, upSign, KtVector3_32f(0, 1, 0), centre);
    const float distance =
        std::sqrt(orbit.position.x * orbit.position.x + orbit.position.y * orbit.position.y +
                  orbit.position.z * orbit.position.z);
    EXPECT_NEAR(distance, 10.0f, 1e-3f);
    EXPECT_GT(std::fabs(orbit.position.x), 9.0f) << "a quarter turn about the vertical axis";
    ExpectSameRotation(FromEuler(orbit.angles),
                       oxel::glaro::GlaroCamera::AutoOrientMatrix(orbit.position, centre), 1e-4f);
}

TEST(CameraMathTest, NullVectorsAndAngleFactors) {
    EXPECT_TRUE(IsNullVector(KtVector3_32f(1e-5f, -1e-5f, 0)));
    EXPECT_FALSE(IsNullVector(KtVector3_32f(0, 2e-5f, 0)));
    EXPECT_TRUE(NormalisedUnlessNull(KtVector3_32f(1e-6f, 0, 0)).Identical(KtVector3_32f(1e-6f, 0, 0)));
    const KtVector3_32f unit = NormalisedUnlessNull(KtVector3_32f(0, 3, 4));
    EXPECT_NEAR(unit.y, 0.6f, 1e-6f);
    EXPECT_NEAR(unit.z, 0.8f, 1e-6f);
    EXPECT_EQ(Radians(180.0f), float(3.14159265358979323846));
    EXPECT_NEAR(Degrees(Radians(37.0f)), 37.0f, 1e-4f);
}

} // namespace
