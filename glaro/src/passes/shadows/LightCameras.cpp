/*
 * Builds the frustums through which a light sees the scene, with either a fixed depth range or one
 * fitted to the shadow casters. The fitted cameras go through a set order: ComputeCasterBox bounds
 * the casters in light space, NearFarFromCasterBox turns the box's z extent into distances, and
 * FinishLightFrustum puts those into the frustum together with the light's matrices. The cube
 * faces bypass that last step, since they take only the light's position and bring their own
 * rotations. No state is kept between calls.
 */
#include <passes/shadows/LightCameras.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr float NearPlane = 0.1f;
constexpr float FarPlane = 100000.0f;
constexpr float HalfPi = 1.5707963267948966f;
constexpr float Pi = 3.1415926535897932f;
// 170 degrees: nearly the half space in front of the light.
constexpr float LightDirectionFieldOfView = 2.9670597f;
constexpr float CasterBoxMargin = 10.0f;

// The inverse of the light matrix, or the identity when it is singular (the camera then sits at the
// world origin rather than failing the shadow pass).
KtMatrix44_32f InverseOrIdentity(const KtMatrix44_32f& lightView) {
    // Relies on a default-constructed matrix being the identity, which is what a zero determinant
    // returns. The test is exact, so a nearly singular matrix is still inverted.
    KtMatrix44_32f inverse;
    if (lightView.Determinant() != 0.0f) {
        inverse = lightView;
        inverse.Invert();
    }
    return inverse;
}

float Aspect(int width, int height) {
    // Both sides are converted before dividing, so 1024 by 768 gives 1.333 and not the integer 1.
    // The height must not be zero.
    return static_cast<float>(width) / static_cast<float>(height);
}

CameraPtr MakeCamera(ViewFrustumPtr frustum, int width, int height) {
    auto camera = std::make_shared<Camera>();
    camera->frustum = std::move(frustum);
    camera->pixelAspectRatio = 1.0f;
    camera->imagePlaneWidth = static_cast<std::uint32_t>(width);
    camera->imagePlaneHeight = static_cast<std::uint32_t>(height);
    return camera;
}

// Places the frustum at the light, looking through lightView, with the depth range given.
CameraPtr FinishLightFrustum(ViewFrustumPtr frustum, const KtMatrix44_32f& lightView, float nearDistance,
                             float farDistance, int width, int height) {
    // One inverse serves both the eye matrices and the position, so the two cannot disagree about
    // where the light is.
    const KtMatrix44_32f inverse = InverseOrIdentity(lightView);
    frustum->SetEyeMatrices(lightView, inverse);
    frustum->SetNearDistance(nearDistance);
    frustum->UpdateProjection();
    frustum->SetFarDistance(farDistance);
    frustum->UpdateProjection();
    frustum->SetPosition(kcore::matl::TransformPoint3(inverse, KtPoint3_32f(0.0f, 0.0f, 0.0f)));
    frustum->UpdateProjection();
    return MakeCamera(std::move(frustum), width, height);
}

} // namespace

CameraPtr CreateLightViewCamera(const KtMatrix44_32f& lightView, int width, int height, unsigned view) {
    if (view == LightDirectionView) {
        auto frustum = std::make_shared<PerspectiveViewFrustum>();
        frustum->SetFieldOfView(LightDirectionFieldOfView);
        frustum->SetAspect(Aspect(width, height));
        return FinishLightFrustum(frustum, lightView, NearPlane, FarPlane, width, height);
    }
    // One row per cube face, as angles in radians about x, y and z: view 1 is a half turn about y,
    // view 4 a quarter turn about x. The light's own rotation plays no part.
    static const float rotations[CubeFaceViews][3] = {{0.0f, 0.0f, 0.0f},    {0.0f, Pi, 0.0f},
                                                      {0.0f, HalfPi, 0.0f},  {0.0f, -HalfPi, 0.0f},
                                                      {-HalfPi, 0.0f, 0.0f}, {HalfPi, 0.0f, -Pi}};
    const float* rotation = rotations[view < CubeFaceViews ? view : 0];
    const KtPoint3_32f position =
        kcore::matl::TransformPoint3(InverseOrIdentity(lightView), KtPoint3_32f(0.0f, 0.0f, 0.0f));
    // With 90 degrees per face, neighbouring faces meet edge to edge only when the image is square
    // and the aspect is 1.
    auto frustum = std::make_shared<PerspectiveViewFrustum>(
        position, 0.0f, 0.0f, 0.0f, KtPoint3_32f(rotation[0], rotation[1], rotation[2]), NearPlane, FarPlane,
        HalfPi, Aspect(width, height));
    frustum->UpdateProjection();
    return MakeCamera(frustum, width, height);
}

// Works in two stages: a world-space box over the vertices, then a light-space box over that box's
// eight corners. Only eight points go through the matrix however many vertices there are, but the
// result can be larger than the tightest box when the light is turned against the world axes.
bool ComputeCasterBox(const KtMatrix44_32f& lightView, const CasterGroups& casters, float corners[24]) {
    const double largest = std::numeric_limits<float>::max();
    // Both bounds start inside out, so the first vertex replaces them.
    double lo[3] = {largest, largest, largest};
    double hi[3] = {-largest, -largest, -largest};
    bool seen = false;
    for (const TriangleListVector& group : casters)
        for (const TriangleListPtr& list : group) {
            if (!list)
                continue;
            for (const KtPoint3_32f& p : list->geometry.corners) {
                const double v[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], v[i]);
                    hi[i] = std::max(hi[i], v[i]);
                }
                seen = true;
            }
        }
    if (!seen)
        return false;

    const float flt = std::numeric_limits<float>::max();
    float lightLo[3] = {flt, flt, flt};
    float lightHi[3] = {-flt, -flt, -flt};
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the bound on each axis: c = 5 (binary 101) takes the high x, the
        // low y and the high z.
        const KtPoint3_32f corner(static_cast<float>((c & 1) ? hi[0] : lo[0]),
                                  static_cast<float>((c & 2) ? hi[1] : lo[1]),
                                  static_cast<float>((c & 4) ? hi[2] : lo[2]));
        const KtPoint3_32f q = kcore::matl::TransformPoint3(lightView, corner);
        const float v[3] = {q.x, q.y, q.z};
        for (int i = 0; i < 3; ++i) {
            lightLo[i] = std::min(lightLo[i], v[i]);
            lightHi[i] = std::max(lightHi[i], v[i]);
        }
    }
    // The margin also gives flat casters some depth: with every vertex at light z -50, the box
    // runs from -60 to -40.
    for (int i = 0; i < 3; ++i) {
        lightLo[i] -= CasterBoxMargin;
        lightHi[i] += CasterBoxMargin;
    }
    // x and y of corners 0..3 go round the rectangle; 4..7 repeat them at the far z.
    static const int xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 8; ++c) {
        corners[c * 3 + 0] = xy[c % 4][0] ? lightHi[0] : lightLo[0];
        corners[c * 3 + 1] = xy[c % 4][1] ? lightHi[1] : lightLo[1];
        corners[c * 3 + 2] = c < 4 ? lightLo[2] : lightHi[2];
    }
    return true;
}

void NearFarFromCasterBox(const float corners[24], float& nearDistance, float& farDistance) {
    // Corner 6 has the high z and corner 0 the low z. A box from z -60 to -15 gives near 15 and
    // far 60; one that reaches behind the light, from -20 to 30, gives near -30, which becomes
    // 0.1, and far 20.
    nearDistance = -corners[6 * 3 + 2];
    farDistance = -corners[0 * 3 + 2];
    if (farDistance < nearDistance)
        std::swap(nearDistance, farDistance);
    if (nearDistance < 0.0f)
        nearDistance = NearPlane;
    if (farDistance < 0.0f)
        farDistance = NearPlane;
}

CameraPtr CreatePerspectiveCasterCamera(const KtMatrix44_32f& lightView, int width, int height,
                                        const CasterGroups& casters, float fieldOfView) {
    float corners[24];
    if (!ComputeCasterBox(lightView, casters, corners))
        return nullptr;
    float nearDistance = 0.0f, farDistance = 0.0f;
    NearFarFromCasterBox(corners, nearDistance, farDistance);
    auto frustum = std::make_shared<PerspectiveViewFrustum>();
    frustum->SetFieldOfView(std::fabs(fieldOfView));
    frustum->SetAspect(Aspect(width, height));
    return FinishLightFrustum(frustum, lightView, nearDistance, farDistance, width, height);
}

CameraPtr CreateOrthographicCasterCamera(const KtMatrix44_32f& lightView, int width, int height,
                                         const CasterGroups& casters) {
    float corners[24];
    if (!ComputeCasterBox(lightView, casters, corners))
        return nullptr;
    float nearDistance = 0.0f, farDistance = 0.0f;
    NearFarFromCasterBox(corners, nearDistance, farDistance);
    // Corner 0 supplies the low x and y, corner 1 the high x and corner 2 the high y. The zero
    // position is only a start, as FinishLightFrustum sets the real one.
    auto frustum = std::make_shared<OrthographicViewFrustum>(
        KtPoint3_32f(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, KtPoint3_32f(0.0f, 0.0f, 0.0f), nearDistance,
        farDistance, corners[0], corners[3], corners[1], corners[7]);
    return FinishLightFrustum(frustum, lightView, nearDistance, farDistance, width, height);
}

} // namespace oxel::glaro::lib
