// Camera-facing sample matrices: the short cuts that keep the model matrix, and the turns towards
// the camera plane or position.

#include "GeometryTestSupport.h"

#include <geometry/CameraFacing.h>

#include <gtest/gtest.h>

#include <numbers>

using namespace oxel::glaro;
using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A camera at (0, 0, 10) looking along -z.
GlaroCameraPtr Camera10() {
    return GlaroCamera::Create({0, 0, 10}, {}, {}, 0.1f, 1000.0f, 1.0f, 1.0f, 100, 100, 1.0f);
}

// The layer quad: a 2 x 1 rectangle in the z = 0 plane facing +z.
const std::array<KtPoint3_32f, 4> kQuad = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(2, 0, 0),
                                           KtPoint3_32f(0, 1, 0), KtPoint3_32f(2, 1, 0)};

TriangleListPtr FacingList(std::int32_t orientUpright, std::int32_t orientMode, float rotation,
                           const KtMatrix44_32f& model, std::int32_t mode = 1) {
    auto list = MakeList(
        {kQuad.begin(), kQuad.end()},
        ListFlags{.sortKind = mode, .orientUpright = orientUpright, .autoOrient = orientMode}, {model});
    list->geometry.rotation = rotation;
    return list;
}

QuadFrame Placed(const KtMatrix44_32f& m) {
    std::array<KtPoint3_32f, 4> w;
    for (int i = 0; i < 4; ++i)
        w[i] = Apply(m, kQuad[i]);
    return FrameOfQuad(w);
}

} // namespace

TEST(SampleMatrix, ShortCutsKeepTheModelMatrix) {
    const KtMatrix44_32f model = KtMatrix44_32f::Translation(1, 2, -3).Rotate(0, 1, 0, 0.8f);
    const std::vector<GlaroCameraPtr> cameras = {Camera10()};
    struct Case {
        const char* name;
        TriangleListPtr list;
        std::vector<GlaroCameraPtr> cameras;
        std::array<KtPoint3_32f, 4> corners;
    };
    const Case cases[] = {
        {"mode 0, even with a camera", FacingList(0, 1, 0.5f, model, 0), cameras, kQuad},
        {"mode 1 with no camera", FacingList(0, 1, 0.5f, model), {}, kQuad},
        {"a degenerate quad",
         FacingList(0, 1, 0.5f, model),
         cameras,
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0), KtPoint3_32f(2, 0, 0), KtPoint3_32f(3, 0, 0)}},
        {"orientMode 0 ignores the rotation", FacingList(0, 0, 0.5f, model), cameras, kQuad},
    };
    for (const Case& c : cases) {
        KtMatrix44_32f out;
        SampleMatrix(*c.list, out, c.cameras, 0, c.corners);
        EXPECT_TRUE(MatrixNear(out, model)) << c.name;
    }
}

TEST(SampleMatrix, TurnsTowardsTheCameraPlane) {
    const auto camera = Camera10();
    // Tilted away from the camera: after the turn the quad faces +z (the camera plane) and keeps the
    // camera's up; its centre stays where it was.
    const KtMatrix44_32f tilted = KtMatrix44_32f::Translation(3, 1, -2).Rotate(1, 0, 0, 0.9f);
    KtMatrix44_32f out;
    SampleMatrix(*FacingList(0, 1, 0, tilted), out, {camera}, 0, kQuad);
    const QuadFrame before = Placed(tilted), after = Placed(out);
    EXPECT_TRUE(Near3(after.normal, {0, 0, 1}));
    EXPECT_TRUE(Near3(after.up, {0, 1, 0}));
    EXPECT_TRUE(Near3(after.centroid, before.centroid));

    // A spin turns it about its normal; upright quads ignore the spin.
    SampleMatrix(*FacingList(0, 1, kPi / 2, KtMatrix44_32f()), out, {camera}, 0, kQuad);
    EXPECT_TRUE(Near3(Placed(out).up, {-1, 0, 0}));
    SampleMatrix(*FacingList(1, 1, kPi / 2, KtMatrix44_32f()), out, {camera}, 0, kQuad);
    EXPECT_TRUE(Near3(Placed(out).up, {0, 1, 0}));

    // Facing exactly away: reflected across its plane rather than rotated. The flat quad keeps its
    // points, but the matrix now carries its normal towards the camera.
    const KtMatrix44_32f away = KtMatrix44_32f().Rotate(0, 1, 0, kPi);
    ASSERT_TRUE(Near3(Placed(away).normal, {0, 0, -1}));
    SampleMatrix(*FacingList(0, 1, 0, away), out, {camera}, 0, kQuad);
    EXPECT_TRUE(Near3(geometrytest::Turn(out, {0, 0, 1}), {0, 0, 1}));
    EXPECT_TRUE(Near3(Placed(out).centroid, Placed(away).centroid));
    EXPECT_LT(out.Determinant(), 0.0f);
}

TEST(SampleMatrix, UprightQuadsKeepTheirTiltOnScreen) {
    // A quad rolled by 0.3 rad about the view axis keeps that roll when made upright.
    const auto camera = Camera10();
    const KtMatrix44_32f rolled = KtMatrix44_32f().Rotate(0, 0, 1, 0.3f);
    KtMatrix44_32f out;
    SampleMatrix(*FacingList(1, 1, 0, rolled), out, {camera}, 0, kQuad);
    EXPECT_TRUE(Near3(Placed(out).up, Placed(rolled).up));
}

TEST(FaceCameraMatrix, FaceModeZeroTurnsTowardsThePosition) {
    const auto camera = Camera10();
    const KtPoint3_32f centroid(6, 0, 2);
    KtMatrix44_32f m;
    FaceCameraMatrix(m, *camera, 0, 1, centroid, {0, 0, 1}, {0, 1, 0}, 0, 0);
    KtVector3_32f towards(0 - 6, 0, 10 - 2);
    towards.Normalise();
    EXPECT_TRUE(Near3(geometrytest::Turn(m, {0, 0, 1}), towards));
    EXPECT_TRUE(Near3(Apply(m, centroid), centroid));
    FaceCameraMatrix(m, *camera, 0, 1, centroid, {0, 0, 0.000001f}, {0, 1, 0}, 2.0f, 0);
    EXPECT_EQ(m, KtMatrix44_32f()) << "no normal, no turn";
}
