// The light cameras of the alpha shadow maps: cube faces and the light's own view, the caster box
// and the depth range fitted to it.

#include <passes/shadows/LightCameras.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// Only the corners and one default model matrix matter to these tests. The default matrix has to
// be the identity, or the boxes worked out below would shift.
TriangleListPtr ListWithCorners(std::vector<KtPoint3_32f> corners) {
    LayerGeometry geometry;
    geometry.corners = std::move(corners);
    geometry.modelMatrices.emplace_back();
    return std::make_shared<TriangleList>(0, geometry, 0, nullptr, nullptr, kcore::KtID(), nullptr, false,
                                          false, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{});
}

// Writes the last column of a default matrix, indexed row first, so the rest must already be the
// identity.
KtMatrix44_32f Translation(float x, float y, float z) {
    KtMatrix44_32f m;
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

// The cast to a reference throws std::bad_cast for another kind of frustum, which fails the test.
// The result refers into the camera, so the camera must outlive it, and a null camera must be
// ruled out beforehand.
const PerspectiveViewFrustum& Perspective(const CameraPtr& camera) {
    return dynamic_cast<const PerspectiveViewFrustum&>(*camera->frustum);
}

} // namespace

TEST(LightViewCamera, CubeFacesAndLightDirection) {
    // The light at (5, 6, 7): its view matrix moves the world by the opposite.
    const KtMatrix44_32f lightView = Translation(-5, -6, -7);
    for (unsigned view : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        const CameraPtr camera = CreateLightViewCamera(lightView, 200, 100, view);
        // ASSERT rather than EXPECT, because the next line dereferences the camera.
        ASSERT_TRUE(camera) << view;
        const PerspectiveViewFrustum& f = Perspective(camera);
        // 2.9670597 is 170 degrees in radians and 1.5707963 is 90 degrees, the angle at which six
        // square faces close a cube.
        EXPECT_FLOAT_EQ(f.FieldOfView(), view == 6 ? 2.9670597f : 1.5707963f) << view;
        EXPECT_FLOAT_EQ(f.Aspect(), 2.0f) << view;
        EXPECT_FLOAT_EQ(f.NearDistance(), 0.1f) << view;
        EXPECT_FLOAT_EQ(f.FarDistance(), 100000.0f) << view;
        // The position comes from inverting the view matrix, hence a tolerance instead of an exact
        // comparison.
        EXPECT_NEAR(f.Position().x, 5.0f, 1e-4) << view;
        EXPECT_NEAR(f.Position().y, 6.0f, 1e-4) << view;
        EXPECT_NEAR(f.Position().z, 7.0f, 1e-4) << view;
        EXPECT_EQ(camera->imagePlaneWidth, 200u);
        EXPECT_EQ(camera->imagePlaneHeight, 100u);
    }
    // View 7 is view 0.
    EXPECT_EQ(CreateLightViewCamera(lightView, 64, 64, 7)->frustum->ClipEyeMatrix(),
              CreateLightViewCamera(lightView, 64, 64, 0)->frustum->ClipEyeMatrix());
    // View 6 looks through the light's own matrix.
    EXPECT_EQ(CreateLightViewCamera(lightView, 64, 64, 6)->frustum->EyeMatrixView(), lightView);
}

TEST(LightViewCamera, SingularLightSitsAtTheOrigin) {
    KtMatrix44_32f singular;
    // All sixteen elements are cleared because a default matrix is not zero. A zero matrix has no
    // inverse to take a position from.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            singular(r, c) = 0.0f;
    // Two cube faces and the light's own view cover both ways of choosing a direction.
    for (unsigned view : {0u, 3u, 6u}) {
        const CameraPtr camera = CreateLightViewCamera(singular, 64, 64, view);
        const KtPoint3_32f p = camera->frustum->Position();
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
}

TEST(CasterBox, GrownLightSpaceBoxAndDepthRange) {
    const CasterGroups casters = {{ListWithCorners({{0, 0, 0}, {1, 0, 0}, {0, 1, -1}})}};
    float corners[24];
    ASSERT_TRUE(ComputeCasterBox(KtMatrix44_32f(), casters, corners));
    // The casters span 0 to 1 in x and y and -1 to 0 in z, and each side moves out by 10. Corners
    // run around the face of lowest z, then in the same order around the highest, so corner 0 is
    // the minimum and corner 6 the maximum.
    const float expected[8][3] = {{-10, -10, -11}, {11, -10, -11}, {11, 11, -11}, {-10, 11, -11},
                                  {-10, -10, 10},  {11, -10, 10},  {11, 11, 10},  {-10, 11, 10}};
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(corners[c * 3 + i], expected[c][i]) << "corner " << c << " axis " << i;
    float nearDistance = 0, farDistance = 0;
    NearFarFromCasterBox(corners, nearDistance, farDistance);
    // The light looks down -z, so distances are negated z values: near is -10, clamped to 0.1, and
    // far is 11.
    EXPECT_FLOAT_EQ(nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(farDistance, 11.0f);
}

TEST(CasterBox, DepthRangeClamps) {
    struct Case {
        float zMin, zMax, nearDistance, farDistance;
    } cases[] = {
        {-30, -5, 5, 30},    // ahead of the light
        {-5, 40, 0.1f, 5},   // casters at z 5 to 30 grown by 10: the negative near clamps
        {40, 50, 0.1f, 0.1f} // all behind it
    };
    for (const Case& c : cases) {
        // Corners other than 0 and 6 stay zero. In the first row a maximum taken over all eight
        // would be z 0 and give a near distance of 0.1 instead of 5, so the range has to come from
        // those two corners.
        float corners[24] = {};
        corners[2] = c.zMin;
        corners[6 * 3 + 2] = c.zMax;
        float n = 0, f = 0;
        NearFarFromCasterBox(corners, n, f);
        EXPECT_FLOAT_EQ(n, c.nearDistance) << c.zMin;
        EXPECT_FLOAT_EQ(f, c.farDistance) << c.zMin;
    }
}

TEST(CasterCameras, FittedToTheCastersOrEmpty) {
    // Two ways of having no casters: a group whose list has no corners, and a group without lists.
    const CasterGroups none = {{ListWithCorners({})}, {}};
    // 42 is a marker that shows whether a failed call wrote to the output.
    float corners[24] = {42};
    EXPECT_FALSE(ComputeCasterBox(KtMatrix44_32f(), none, corners));
    EXPECT_EQ(corners[0], 42) << "corners untouched";
    EXPECT_FALSE(CreatePerspectiveCasterCamera(KtMatrix44_32f(), 64, 64, none, 1.0f));
    EXPECT_FALSE(CreateOrthographicCasterCamera(KtMatrix44_32f(), 64, 64, none));

    // Casters 40 to 60 in front of a light at the origin looking down -z.
    const CasterGroups casters = {{ListWithCorners({{-5, -5, -40}, {5, 5, -60}})}};
    const CameraPtr perspective = CreatePerspectiveCasterCamera(KtMatrix44_32f(), 64, 32, casters, -0.5f);
    ASSERT_TRUE(perspective);
    EXPECT_FLOAT_EQ(Perspective(perspective).FieldOfView(), 0.5f) << "sign cleared";
    // The z range -60 to -40 grows to -70 to -30, which gives distances 30 to 70.
    EXPECT_FLOAT_EQ(perspective->frustum->NearDistance(), 30.0f);
    EXPECT_FLOAT_EQ(perspective->frustum->FarDistance(), 70.0f);

    const CameraPtr ortho = CreateOrthographicCasterCamera(KtMatrix44_32f(), 64, 32, casters);
    ASSERT_TRUE(ortho);
    const auto& box = dynamic_cast<const OrthographicViewFrustum&>(*ortho->frustum);
    // The bounds are -5 to 5 grown by 10. They stay square although the image is 64 by 32, so the
    // box is not widened to the image's aspect.
    EXPECT_FLOAT_EQ(box.LeftBound(), -15.0f);
    EXPECT_FLOAT_EQ(box.RightBound(), 15.0f);
    EXPECT_FLOAT_EQ(box.BottomBound(), -15.0f);
    EXPECT_FLOAT_EQ(box.TopBound(), 15.0f);
    // A caster at the box's centre projects to the middle of the view and inside the depth range.
    const KtPoint3_32f clip = kcore::matl::TransformPoint3(ortho->frustum->ClipEyeMatrix(), {0, 0, -50});
    EXPECT_NEAR(clip.x, 0.0f, 1e-5);
    EXPECT_NEAR(clip.y, 0.0f, 1e-5);
    EXPECT_GT(clip.z, -1.0f);
    EXPECT_LT(clip.z, 1.0f);
}
