#include <kcore/matl/KtQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace kcore::matl;

namespace {
constexpr float kPi = 3.14159265358979f;

KtQuaternion_32f AxisAngle(float ax, float ay, float az, float angle) {
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    return {c, s * ax, s * ay, s * az};
}
} // namespace

TEST(KtQuaternion, MultiplyIsTheHamiltonProductWithTheArgumentOnTheRight) {
    // i * j = k and j * i = -k: the order matters.
    KtQuaternion_32f q{0, 1, 0, 0};
    QuaternionMultiply(q, {0, 0, 1, 0});
    EXPECT_EQ(q, (KtQuaternion_32f{0, 0, 0, 1}));
    q = {0, 0, 1, 0};
    QuaternionMultiply(q, {0, 1, 0, 0});
    EXPECT_EQ(q, (KtQuaternion_32f{0, 0, 0, -1}));

    // General case against the component formula.
    q = {1, 2, 3, 4};
    QuaternionMultiply(q, {5, 6, 7, 8});
    EXPECT_EQ(q, (KtQuaternion_32f{1 * 5 - 2 * 6 - 3 * 7 - 4 * 8, 1 * 6 + 2 * 5 + 3 * 8 - 4 * 7,
                                   1 * 7 - 2 * 8 + 3 * 5 + 4 * 6, 1 * 8 + 2 * 7 - 3 * 6 + 4 * 5}));
}

TEST(KtQuaternion, LengthIsTheNormOfAllFourComponents) {
    EXPECT_FLOAT_EQ(QuaternionLength({1, 2, 2, 4}), 5.0f);
    EXPECT_FLOAT_EQ(QuaternionLength(AxisAngle(0, 1, 0, 1.2f)), 1.0f);
}

TEST(KtQuaternion, ToEulerRecoversSingleAxisRotationsAndHandlesThePoles) {
    struct Case {
        float ax, ay, az, angle;
        float ex, ey, ez;
    } cases[] = {
        {1, 0, 0, 0.5f, 0.5f, 0, 0},         {0, 1, 0, -0.7f, 0, -0.7f, 0}, {0, 0, 1, 1.1f, 0, 0, 1.1f},
        {0, 1, 0, kPi / 2, 0, kPi / 2, 0},   // north pole: s above 0.49999 n
        {0, 1, 0, -kPi / 2, 0, -kPi / 2, 0}, // south pole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << c.ay << c.az << " " << c.angle);
        const KtVector3_32f e = QuaternionToEuler(AxisAngle(c.ax, c.ay, c.az, c.angle));
        EXPECT_NEAR(e.x, c.ex, 1e-5);
        EXPECT_NEAR(e.y, c.ey, 1e-5);
        EXPECT_NEAR(e.z, c.ez, 1e-5);
    }
    // An unnormalised quaternion gives the same angles: the pole test scales with the norm.
    const KtQuaternion_32f q = AxisAngle(0, 1, 0, kPi / 2);
    const KtVector3_32f e = QuaternionToEuler({3 * q[0], 3 * q[1], 3 * q[2], 3 * q[3]});
    EXPECT_NEAR(e.y, kPi / 2, 1e-5);
}

TEST(KtQuaternion, ToEulerInvertsTheXYZComposition) {
    // Composing rotations about x, then y, then z (each multiplied on the right) and converting
    // back gives the three angles.
    const float ax = 0.3f, ay = -0.4f, az = 0.9f;
    KtQuaternion_32f q{1, 0, 0, 0};
    QuaternionMultiply(q, AxisAngle(1, 0, 0, ax));
    QuaternionMultiply(q, AxisAngle(0, 1, 0, ay));
    QuaternionMultiply(q, AxisAngle(0, 0, 1, az));
    const KtVector3_32f e = QuaternionToEuler(q);
    EXPECT_NEAR(e.x, ax, 1e-5);
    EXPECT_NEAR(e.y, ay, 1e-5);
    EXPECT_NEAR(e.z, az, 1e-5);
}
