// View frusta: projections, placement, corners and outward normals, zoom limits.

#include "GeometryTestSupport.h"

#include <geometry/ViewFrustum.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::shared_ptr<PerspectiveViewFrustum> Perspective(KtPoint3_32f position, KtPoint3_32f euler, float fov,
                                                    float aspect, float nearDistance, float farDistance,
                                                    KtPoint3_32f orientation = {}) {
    auto f = std::make_shared<PerspectiveViewFrustum>(position, orientation.x, orientation.y, orientation.z,
                                                      euler, nearDistance, farDistance, fov, aspect);
    // Called here so that each test gets a frustum whose projection is already set.
    f->UpdateProjection();
    return f;
}

std::shared_ptr<OrthographicViewFrustum> Orthographic(KtPoint3_32f position, KtPoint3_32f euler, float l,
                                                      float r, float b, float t, float nearDistance,
                                                      float farDistance) {
    auto f = std::make_shared<OrthographicViewFrustum>(position, 0, 0, 0, euler, nearDistance, farDistance, l,
                                                       r, b, t);
    f->UpdateProjection();
    return f;
}

// Every near corner lands on NDC z = -1 and every far corner on +1, and the frustum's middle is
// inside all six planes: corners and normals agree with the clip-eye matrix.
testing::AssertionResult Consistent(const ViewFrustum& f) {
    const auto& c = f.Corners();
    KtPoint3_32f middle;
    // Corners 0 to 3 are near, 4 to 7 far. For x and y just the magnitude is checked, so which
    // corner is left or right is left to the tests that name corners.
    for (int i = 0; i < 8; ++i) {
        const KtPoint3_32f ndc = Apply(f.ClipEyeMatrix(), c[i]);
        const float expected = i < 4 ? -1.0f : 1.0f;
        if (std::fabs(ndc.z - expected) > 2e-3f || std::fabs(std::fabs(ndc.x) - 1.0f) > 2e-3f ||
            std::fabs(std::fabs(ndc.y) - 1.0f) > 2e-3f)
            return testing::AssertionFailure()
                   << "corner " << i << " maps to (" << ndc.x << ", " << ndc.y << ", " << ndc.z << ")";
        middle = middle + c[i] * 0.125f;
    }
    for (int k = 0; k < 6; ++k) {
        const KtPoint3_32f& q = c[kPlaneReferenceCorners[k]];
        // Signed distance of the middle from plane k, measured from a corner on that plane. With
        // an outward normal of length 1 it is negative inside.
        const float d =
            f.PlaneNormals()[k].Dot(KtVector3_32f(middle.x - q.x, middle.y - q.y, middle.z - q.z));
        // Written as !(d < 0) so that a NaN fails as well.
        if (!(d < 0.0f) || std::fabs(f.PlaneNormals()[k].Length() - 1.0f) > 1e-4f)
            return testing::AssertionFailure() << "plane " << k << " does not face out (" << d << ")";
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(ViewFrustumProjection, PerspectiveMatrixAndItsDegenerateCases) {
    // Given row by row. With fov pi/2 the scale is 1 / tan(pi/4) = 1; with near 1 and far 3 the
    // depth entries are (3 + 1) / (1 - 3) = -2 and 2 x 3 x 1 / (1 - 3) = -3.
    const KtMatrix44_32f expected({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0});
    EXPECT_TRUE(MatrixNear(Perspective({}, {}, kPi / 2, 1, 1, 3)->ClipMatrix(), expected));

    struct Case {
        const char* name;
        float fov, aspect, nearDistance, farDistance;
    };
    // Each case would divide by zero: by near - far, by the aspect or by the tangent of half the
    // angle. The clip matrix is then the identity, which leaves clip-eye equal to the view matrix.
    for (const Case& c : {Case{"near = far", kPi / 2, 1, 2, 2}, Case{"aspect 0", kPi / 2, 0, 1, 3},
                          Case{"fov 0", 0, 1, 1, 3}}) {
        SCOPED_TRACE(c.name);
        auto f = Perspective({1, 2, 3}, {}, c.fov, c.aspect, c.nearDistance, c.farDistance);
        EXPECT_EQ(f->ClipMatrix(), KtMatrix44_32f());
        EXPECT_EQ(f->ClipEyeMatrix(), f->EyeMatrixView());
    }
}

TEST(ViewFrustumProjection, OrthographicMatrixZoomAndDegenerateBoxes) {
    auto f = Orthographic({}, {}, -960, 960, -540, 540, 0.1f, 2000000.0f);
    const KtMatrix44_32f& m = f->ClipMatrix();
    // This is 2 / (right - left) = 2 / 1920, and likewise for the height.
    EXPECT_FLOAT_EQ(m(0, 0), 1.0f / 960);
    EXPECT_FLOAT_EQ(m(1, 1), 1.0f / 540);
    EXPECT_FLOAT_EQ(m(2, 2), -2.0f / (2000000.0f - 0.1f));
    EXPECT_FLOAT_EQ(m(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(m(2, 3), -(2000000.0f + 0.1f) / (2000000.0f - 0.1f));

    // The zoom multiplies the bounds: twice the zoom shows twice as much.
    const float halfWidthAtOne = f->Corners()[ViewFrustum::NearBottomRight].x;
    f->SetZoom(2);
    EXPECT_FLOAT_EQ(f->ClipMatrix()(0, 0), 1.0f / 1920);
    EXPECT_FLOAT_EQ(f->Corners()[ViewFrustum::NearBottomRight].x, 2 * halfWidthAtOne);

    // An eye away from the origin makes the view matrix differ from the identity, so the second
    // check can tell the two apart.
    for (const auto& degenerate :
         {Orthographic({0, 0, 5}, {}, 1, 1, -1, 1, 1, 10), Orthographic({0, 0, 5}, {}, -1, 1, -1, 1, 4, 4)}) {
        EXPECT_EQ(degenerate->ClipMatrix(), KtMatrix44_32f());
        EXPECT_EQ(degenerate->ClipEyeMatrix(), degenerate->EyeMatrixView());
    }
}

TEST(ViewFrustumGeometry, OrthographicBoxCornersAndNormals) {
    auto f = Orthographic({}, {}, -2, 2, -1, 1, 1, 10);
    EXPECT_TRUE(Near3(f->Corners()[ViewFrustum::NearBottomLeft], {-2, -1, -1}));
    EXPECT_TRUE(Near3(f->Corners()[ViewFrustum::FarTopRight], {2, 1, -10}));
    // The order is fixed: left, right, bottom, top, near, far. The eye looks along -z, so the near
    // plane faces +z.
    const std::array<KtVector3_32f, 6> normals = {KtVector3_32f(-1, 0, 0), KtVector3_32f(1, 0, 0),
                                                  KtVector3_32f(0, -1, 0), KtVector3_32f(0, 1, 0),
                                                  KtVector3_32f(0, 0, 1),  KtVector3_32f(0, 0, -1)};
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(Near3(f->PlaneNormals()[k], normals[k])) << "plane " << k;
}

TEST(ViewFrustumGeometry, PerspectiveNearCornerFollowsTheCameraAxes) {
    const KtPoint3_32f position(10, -4, 7);
    auto f = Perspective(position, {0.3f, -0.7f, 0.2f}, kPi / 2, 2, 1, 50);
    const KtVector3_32f forward = Turn(f->EyeMatrixModel(), {0, 0, -1});
    const KtVector3_32f up = Turn(f->EyeMatrixModel(), {0, 1, 0});
    const KtVector3_32f right = Turn(f->EyeMatrixModel(), {1, 0, 0});
    // At distance 1 the half height is tan(pi/4) = 1 and the aspect makes the half width 2, so the
    // corner lies one forward, one down and two to the left.
    const KtVector3_32f offset = forward - up - right * 2.0f;
    EXPECT_TRUE(Near3(f->Corners()[ViewFrustum::NearBottomLeft],
                      {position.x + offset.x, position.y + offset.y, position.z + offset.z}));
    EXPECT_TRUE(Consistent(*f));
}

TEST(ViewFrustumPlacement, ConstructionRotationAndDefaults) {
    const KtPoint3_32f p(3, -2, 9);
    auto plain = Perspective(p, {}, 1, 1, 1, 10);
    EXPECT_TRUE(MatrixNear(plain->RotationMatrix(), KtMatrix44_32f()));
    EXPECT_TRUE(MatrixNear(plain->EyeMatrixModel(), KtMatrix44_32f::Translation(p.x, p.y, p.z)));
    // Without a turn the view matrix is the model matrix with its translation negated, which is
    // its inverse.
    EXPECT_TRUE(MatrixNear(plain->EyeMatrixView(), KtMatrix44_32f::Translation(-p.x, -p.y, -p.z)));

    // Orientation angles are radians, halved for the quaternion: pi about y looks along +z.
    auto turned = Perspective(p, {}, 1, 1, 1, 10, {0, kPi, 0});
    EXPECT_TRUE(Near3(Turn(turned->EyeMatrixModel(), {0, 0, -1}), {0, 0, 1}));
    // The turn is about the eye and not about the world's origin, so the position stays.
    EXPECT_TRUE(Near3(turned->Position(), p));

    const PerspectiveViewFrustum byDefault;
    EXPECT_TRUE(Near3(byDefault.Position(), {0, 0, 1000}));
    EXPECT_FLOAT_EQ(byDefault.NearDistance(), 0.1f);
    EXPECT_FLOAT_EQ(byDefault.FarDistance(), 100000.0f);
    EXPECT_EQ(byDefault.Kind(), ViewFrustum::PerspectiveKind);
    EXPECT_EQ(OrthographicViewFrustum().Kind(), ViewFrustum::OrthographicKind);
    // The default constructor stores a position without building the matrices from it: the model
    // matrix is still the identity though the eye is at z = 1000.
    EXPECT_EQ(byDefault.EyeMatrixModel(), KtMatrix44_32f());
}

TEST(ViewFrustumPlacement, EverySetterKeepsCornersAndNormalsWithTheMatrices) {
    struct Step {
        const char* name;
        std::function<void(ViewFrustum&)> apply;
    };
    const std::vector<Step> steps = {{"move",
                                      [](ViewFrustum& f) {
                                          f.UpdatePosition({-30, 12, 400});
                                      }},
                                     {"zoom", [](ViewFrustum& f) { f.SetZoom(f.Zoom() * 1.5f); }},
                                     {"turn", [](ViewFrustum& f) {
                                          // After the new angles this step renews the matrices and
                                          // then the projection, while move and zoom rely on their
                                          // single call.
                                          f.SetEulerAngles({0.4f, 1.1f, -0.3f});
                                          f.UpdateMatrices();
                                          f.UpdateProjection();
                                      }}};
    const std::vector<std::pair<std::string, std::shared_ptr<ViewFrustum>>> frusta = {
        {"perspective", Perspective({5, 6, 700}, {0.1f, 0.2f, 0.3f}, 0.9f, 16.0f / 9, 0.1f, 100000)},
        {"orthographic", Orthographic({5, 6, 700}, {0.1f, 0.2f, 0.3f}, -960, 960, -540, 540, 0.1f, 2000000)}};
    for (const auto& [name, f] : frusta) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Consistent(*f));
        // The steps add up on one frustum, so the turn is checked on one already moved and zoomed.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.apply(*f);
            EXPECT_TRUE(Consistent(*f));
        }
    }
}

TEST(ViewFrustumPlacement, UpdatePositionStoresTheEyeTranslation) {
    // Both sets of angles are non-zero, so a translation applied on the wrong side of the rotation
    // would show up as a wrong position.
    auto perspective = Perspective({}, {0.5f, 0.25f, -1.0f}, 1, 1, 1, 10, {0.3f, 0.1f, 0.2f});
    perspective->UpdatePosition({12, -5, 33});
    const KtMatrix44_32f& m = perspective->EyeMatrixModel();
    EXPECT_TRUE(Near3(perspective->Position(), {m(0, 3), m(1, 3), m(2, 3)}));
    EXPECT_TRUE(Near3(perspective->Position(), {12, -5, 33}));

    auto orthographic = Orthographic({}, {0.5f, 0.25f, -1.0f}, -1, 1, -1, 1, 1, 10);
    orthographic->UpdatePosition({12, -5, 33});
    EXPECT_TRUE(orthographic->Position().Identical({12, -5, 33}));
}

TEST(ViewFrustumZoom, LimitsOfBothKinds) {
    struct Case {
        float value, expected;
    };
    auto perspective = Perspective({}, {}, 1, 1, 1, 10);
    // Not a plain clamp: a value at or past pi becomes pi - 0.01 = 3.1315928, while 3.14, still
    // below pi, is kept although it is larger than that. Zero is raised to 0.01.
    for (const Case& c : {Case{0, 0.01f}, Case{3.2f, 3.1315928f}, Case{3.1415927f, 3.1315928f},
                          Case{3.14f, 3.14f}, Case{0.5f, 0.5f}}) {
        perspective->SetZoom(c.value);
        EXPECT_FLOAT_EQ(perspective->Zoom(), c.expected) << c.value;
    }
    auto orthographic = Orthographic({}, {}, -1, 1, -1, 1, 1, 10);
    // Values under 1.01 are raised to 1.01, so the zoom of 1 that a new orthographic frustum
    // starts with cannot be set again through SetZoom.
    for (const Case& c : {Case{0, 1.01f}, Case{1.005f, 1.01f}, Case{3, 3}}) {
        orthographic->SetZoom(c.value);
        EXPECT_FLOAT_EQ(orthographic->Zoom(), c.expected) << c.value;
    }
}
