// View cameras: the three forms, lens values of a camera layer, clipping against the camera plane,
// auto-orientation and orbiting.

#include "GeometryTestSupport.h"

#include <geometry/Camera.h>
#include <glaro/GlaroCamera.h>

#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace oxel::glaro;
using namespace geometrytest;
using oxel::project::CameraLayer;

namespace {

// Compares cameras with numbers worked out by hand: a test builds one from explicit values or from
// a camera layer, then reads back its frustum corners, matrices and lens values. A camera with
// zero angles looks down -Z, so a point's distance in front of it is the camera's z minus the
// point's z. The layer form needs both a layer and a project, and a fixture supplies them with a
// composition between the two. Orbiting is a static function, so its caller carries the pole sign
// from one call to the next.
constexpr float kPi = std::numbers::pi_v<float>;

// With the default position the near plane lies at z = 100 - 0.1 = 99.9 and the far plane at z =
// 100 - 1000 = -900. The clipping tests choose their points around these two values.
GlaroCameraPtr LookingDownZ(KtPoint3_32f position = {0, 0, 100}) {
    return GlaroCamera::Create(position, {}, {}, 0.1f, 1000.0f, 1.0f, kPi / 2, 200, 200, 1.0f);
}

struct LayerCamera : testing::Test {
    LayerCamera() : project(std::make_shared<oxel::project::Project>()) {
        composition = oxel::project::CompositionAsset::Create(
            L"Comp", oxel::project::AudioVideoSettings::Preset_None, 100);
        composition->Settings().SetFrameRate(25.0);
        project->Assets().AddAsset(composition);
    }
    std::shared_ptr<CameraLayer> Add(float aperture, float zoom) {
        // The fixed 1000 and 40 come back in the lens as a focus distance of 1000 / 2.8352 and a
        // blur of 0.4. Tests vary aperture and zoom alone.
        auto layer = CameraLayer::Create(L"cam", aperture, zoom, 1000, 40);
        composition->AddLayer(layer);
        layer->SetParentComposition(composition);
        return layer;
    }
    std::shared_ptr<oxel::project::Project> project;
    oxel::project::CompositionAssetPtr composition;
};

} // namespace

TEST(GlaroCameraForms, TypesConstantsAndTheOrthographicBoxWithPixelAspect) {
    auto ortho =
        GlaroCamera::Create({0, 0, 500}, {}, {}, -960, 960, -540, 540, 0.1f, 2000000, 1920, 1080, 2.0f);
    EXPECT_EQ(ortho->GetCameraType(), Orthographic);
    // Corner 0 is the near bottom-left one. The pixel aspect of 2 widens x alone, -960 x 2 =
    // -1920, and the near distance puts z at 500 - 0.1 = 499.9.
    EXPECT_TRUE(Near3(ortho->Frustum()->Corners()[0], {-1920, -540, 499.9f}, 1e-3f));
    EXPECT_EQ(LookingDownZ()->GetCameraType(), Perspective);
    EXPECT_FLOAT_EQ(GlaroCamera::HorizontalFilmSize(), 36.0f);
    EXPECT_FLOAT_EQ(GlaroCamera::GetPixelsPerMM(), 2.8352f);
    // The result is -1 for a null camera and 0 for a real one, so it does not read like a bool.
    EXPECT_EQ(GlaroCamera::IsNull(nullptr), -1);
    EXPECT_EQ(GlaroCamera::IsNull(ortho), 0);

    // Copies share the render camera.
    GlaroCamera copy(*ortho);
    copy.UpdatePosition({1, 2, 3});
    EXPECT_TRUE(Near3(ortho->Position(), {1, 2, 3}));
}

TEST_F(LayerCamera, LensValuesAndFieldOfViewOfACameraLayer) {
    struct Case {
        const char* name;
        float aperture, zoom;
        float fieldOfView, focalLength, fNumber;
    };
    const float filmHeight = 1080 / 2.8352f;
    // The film height cancels out, which leaves 36 / (1920 / 1080) = 20.25. The focal length
    // therefore follows from the aspect and does not depend on the zoom of 1080.
    const float focal = 36.0f * filmHeight / (1920.0f / 1080.0f * filmHeight);
    // The field of view is 2 x atan(half the height / zoom): for a zoom of 1080 that is 2 x
    // atan(540 / 1080) = 0.9272952. The other two rows hold the limits: a zoom of 0 gives 0.05,
    // and a tiny zoom, whose angle would come to almost pi, stops at pi - 0.01 = 3.1315927.
    for (const Case& c : {Case{"zoom equal to the height", 0, 1080, 0.9272952f, focal, 0},
                          Case{"with an aperture", 100, 1080, 0.9272952f, focal, focal / (100 / 2.8352f)},
                          Case{"zoom and aperture 0", 0, 0, 0.05f, 0, 0},
                          Case{"a zoom far below the height", 0, 1e-6f, 3.1315927f, 1e-6f, 0}}) {
        SCOPED_TRACE(c.name);
        auto camera = GlaroCamera::Create(1920, 1080, 1.0f, Add(c.aperture, c.zoom), project, 0, 40.0);
        const auto& lens = *camera->RenderCamera();
        auto frustum = std::dynamic_pointer_cast<oxel::glaro::lib::PerspectiveViewFrustum>(camera->Frustum());
        ASSERT_TRUE(frustum);
        EXPECT_NEAR(frustum->FieldOfView(), c.fieldOfView, 1e-5f);
        EXPECT_NEAR(frustum->Aspect(), 1920.0f / 1080.0f, 1e-6f);
        if (c.zoom >= 1.0f) {
            EXPECT_NEAR(lens.focalLength, c.focalLength, 1e-3f);
            EXPECT_NEAR(lens.fNumber, c.fNumber, 1e-4f);
        }
        // With a zoom and aperture of 0 both values must be exactly zero, so a division by the
        // aperture may not leak an infinity or NaN into the lens.
        if (c.zoom == 0) {
            EXPECT_EQ(lens.focalLength, 0.0f);
            EXPECT_EQ(lens.fNumber, 0.0f);
        }
        EXPECT_NEAR(lens.focusDistance, 1000 / 2.8352f, 1e-3f);
        EXPECT_FLOAT_EQ(lens.blur, 0.4f);
    }
    // States the focal length as a plain number, so that a mistake shared by the formula above and
    // the camera would still show.
    EXPECT_NEAR(
        GlaroCamera::Create(1920, 1080, 1.0f, Add(0, 1080), project, 0, 40.0)->RenderCamera()->focalLength,
        20.25f, 0.01f);
}

TEST_F(LayerCamera, PlacedByTheLayerWorldMatrixAtTheFrameTime) {
    auto layer = Add(0, 1080);
    // Position and target share x and y, so the layer looks straight along -Z. Both values are
    // static, so they hold at frame 3 as at any other.
    layer->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(30, -20, 800));
    layer->Animation().SetStaticValue(oxel::project::keys::kTarget, KtPoint3_32f(30, -20, 0));
    layer->SetNearClip(5);
    layer->SetFarClip(9000);
    layer->SetDepthOfField(true);
    auto camera = GlaroCamera::Create(1920, 1080, 1.0f, layer, project, 3, 40.0);
    EXPECT_TRUE(Near3(camera->Position(), {30, -20, 800}, 1e-3f));
    EXPECT_TRUE(Near3(camera->HeadingVector(), {0, 0, -1}));
    EXPECT_FLOAT_EQ(camera->Frustum()->NearDistance(), 5);
    EXPECT_FLOAT_EQ(camera->Frustum()->FarDistance(), 9000);
    EXPECT_TRUE(camera->RenderCamera()->depthOfField);
    EXPECT_EQ(camera->GetCameraType(), Perspective);
    // The frustum corners are in world space, and the clip matrix must take the near bottom-left
    // one to (-1, -1, -1). This fails if the corners and the matrix come from different
    // placements.
    EXPECT_TRUE(Near3(Apply(camera->ClipEyeMatrix(), camera->Frustum()->Corners()[0]), {-1, -1, -1}, 1e-3f));
}

TEST(GlaroCameraClipping, SegmentsAgainstTheCameraPlane) {
    struct Case {
        const char* name;
        // Positive is in front of the camera and negative behind it.
        float d0, d1; // distances along the heading from the camera plane
        bool result;
        float expected0, expected1;
    };
    // A crossing segment keeps its front end, and its back end moves to distance 1, not to the
    // near distance of 0.1: 10 to -10 becomes 10 to 1. The ends keep their order, so -10 to 10
    // becomes 1 to 10. The first row is refused although both its ends are in front, and refused
    // segments keep their points.
    for (const Case& c :
         {Case{"too short to cross", 0.0015f, 0.0008f, false, 0.0015f, 0.0008f},
          Case{"front to back", 10, -10, true, 10, 1}, Case{"back to front", -10, 10, true, 1, 10},
          Case{"both in front", 5, 7, true, 5, 7}, Case{"both behind", -5, -7, false, -5, -7}}) {
        SCOPED_TRACE(c.name);
        auto camera = LookingDownZ({0, 0, 100});
        // Both ends share x and y, so clipping can change z alone, and a distance d lies at z =
        // 100 - d.
        KtPoint3_32f p0(1, 2, 100 - c.d0), p1(1, 2, 100 - c.d1);
        EXPECT_EQ(camera->ClipLineSegmentNearPlane(p0, p1), c.result);
        EXPECT_TRUE(Near3(p0, {1, 2, 100 - c.expected0}));
        EXPECT_TRUE(Near3(p1, {1, 2, 100 - c.expected1}));
    }
}

TEST(GlaroCameraClipping, InsideTheNearAndFarPlanesAndTheOutline) {
    auto camera = LookingDownZ({0, 0, 100});
    // The four points lie at distances 0.5, 0.0005, 900 and 1001, against a near plane at 0.1 and
    // a far plane at 1000.
    EXPECT_TRUE(camera->IsInFrontNearClipPlane({0, 0, 99.5f}));
    EXPECT_FALSE(camera->IsInFrontNearClipPlane({0, 0, 99.9995f}));
    EXPECT_TRUE(camera->BetweenNearAndFarClipPlanes({0, 0, -800}));
    EXPECT_FALSE(camera->BetweenNearAndFarClipPlanes({0, 0, -901}));

    const auto world = camera->FrustumGeometryWorldSpace();
    // Twelve edges of two ends with three floats each make 72 values, ready to draw as separate
    // lines.
    ASSERT_EQ(world.size(), 72u);
    const auto& corners = camera->Frustum()->Corners();
    // Four edges go round the near face (corners 0 to 3), four round the far face (4 to 7), and
    // the last four join the two faces.
    const int order[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 3, 7, 1, 5, 2, 6};
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(Near3({world[3 * i], world[3 * i + 1], world[3 * i + 2]}, corners[order[i]])) << i;

    const auto screen = camera->FrustumGeometryScreenSpace(200, 100, camera->ClipEyeMatrix());
    ASSERT_EQ(screen.size(), 72u);
    EXPECT_NEAR(screen[0], 0, 1e-2f); // near bottom-left at pixel (0, 0)
    EXPECT_NEAR(screen[1], 0, 1e-2f);
    // Float 9 begins vertex 3, which the order above maps to corner 2, the near top-right.
    EXPECT_NEAR(screen[9], 200, 1e-2f); // near top-right at (200, 100)
    EXPECT_NEAR(screen[10], 100, 1e-2f);
    // Screen points keep three floats each, with z flattened to 0.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(screen[3 * i + 2], 0.0f);
}

TEST(GlaroCameraMotion, SetEulerAnglesTurnsInPlace) {
    auto camera = LookingDownZ({4, 5, 6});
    // A quarter turn about Y takes the heading from -Z to -X.
    camera->SetEulerAngles({0, kPi / 2, 0});
    EXPECT_TRUE(Near3(camera->Position(), {4, 5, 6}));
    EXPECT_TRUE(Near3(camera->HeadingVector(), {-1, 0, 0}));
    // Corner 2 still lands at (1, 1, -1), so the turn has to refresh the frustum corners and the
    // clip matrix together.
    EXPECT_TRUE(Near3(Apply(camera->ClipEyeMatrix(), camera->Frustum()->Corners()[2]), {1, 1, -1}, 1e-3f));
}

TEST(GlaroCameraMotion, AutoOrientMatrix) {
    // Points 0.00001 apart give no usable direction, so the result is the default matrix instead
    // of a division by almost zero.
    EXPECT_EQ(GlaroCamera::AutoOrientMatrix({3, 4, 5}, {3, 4, 5.00001f}), KtMatrix44_32f());
    const KtMatrix44_32f m = GlaroCamera::AutoOrientMatrix({0, 0, 0}, {5, 0, 0});
    EXPECT_TRUE(Near3(Turn(m, {0, 0, -1}), {1, 0, 0}));
    EXPECT_TRUE(Near3(Turn(m, {0, 1, 0}), {0, 1, 0}));
    // The last two pairs aim straight up and straight down, where the direction is parallel to the
    // Y axis and a cross product of the two vanishes.
    for (const auto& [from, to] : {std::pair<KtPoint3_32f, KtPoint3_32f>{{1, 2, 3}, {-4, 7, 9}},
                                   {{0, 0, 0}, {0, 10, 0}},
                                   {{0, 0, 0}, {0, -3, 0}}}) {
        const KtMatrix44_32f r = GlaroCamera::AutoOrientMatrix(from, to);
        EXPECT_EQ(r[3], 0.0f);
        EXPECT_EQ(r[7], 0.0f);
        EXPECT_EQ(r[11], 0.0f);
        KtVector3_32f d(to.x - from.x, to.y - from.y, to.z - from.z);
        d.Normalise();
        EXPECT_TRUE(Near3(Turn(r, {0, 0, -1}), d));
        // A determinant of 1 rules out scaling and mirroring, which the heading check alone would
        // let through.
        EXPECT_NEAR(r.Determinant(), 1.0f, 1e-4f);
    }
}

TEST(GlaroCameraMotion, OrbitKeepsTheDistanceAndCrossesThePoleOnce) {
    const KtPoint3_32f pivot(10, 20, 30);
    const KtVector3_32f up(0, 1, 0);
    const auto distance = [&](const KtPoint3_32f& p) {
        return KtVector3_32f(p.x - pivot.x, p.y - pivot.y, p.z - pivot.z).Length();
    };
    struct Case {
        KtPoint3_32f start;
        float yaw, pitch;
        bool crossesThePole;
    };
    // The pole is passed when the elevation goes beyond pi / 2, about 1.571, so a pitch of 1.7
    // from level crosses it. The fifth start is about 0.01 radians from the pole, so 0.1 carries
    // it over. The last starts exactly on it, where the horizontal offset is zero and gives no
    // heading.
    for (const Case& c : {Case{{10, 20, 130}, 0.3f, 0.2f, false}, Case{{10, 20, 130}, -1.0f, -0.4f, false},
                          Case{{60, 70, 80}, 0.05f, 0.0f, false}, Case{{10, 20, 130}, 0.0f, 1.7f, true},
                          Case{{10, 119.99f, 31}, 0.0f, 0.1f, true}, Case{{10, 120, 30}, 0.2f, 0.2f, true}}) {
        // The sign goes in and comes out: a crossing turns 1 into -1.
        int sign = 1;
        const KtPoint3_32f moved = GlaroCamera::OrbitCamera(c.start, pivot, c.yaw, c.pitch, sign, up);
        EXPECT_NEAR(distance(moved) / distance(c.start), 1.0f, 1e-4f);
        EXPECT_EQ(sign, c.crossesThePole ? -1 : 1);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
    }
    int sign = 1;
    EXPECT_TRUE(Near3(GlaroCamera::OrbitCamera({60, 70, 80}, pivot, 0, 0, sign, up), {60, 70, 80}));

    // Pitching up in small steps climbs over the top and on down the far side without sticking.
    KtPoint3_32f p(10, 20, 130);
    sign = 1;
    int flips = 0;
    // Forty steps of 0.1 make 4.0 radians. The top is passed at step 16 (1.6 > 1.571), and the
    // opposite pole at about 4.712 is not reached, hence a single flip. The end is at z = 30 + 100
    // x cos(4.0), about -35.
    for (int i = 0; i < 40; ++i) {
        const int before = sign;
        // Position and sign both feed the next step, so the climb goes on in the same direction
        // beyond the top.
        p = GlaroCamera::OrbitCamera(p, pivot, 0, 0.1f, sign, up);
        flips += sign != before;
    }
    EXPECT_EQ(flips, 1);
    EXPECT_LT(p.z, pivot.z - 50); // now behind the pivot
    EXPECT_NEAR(distance(p), 100, 1e-2f);
}
