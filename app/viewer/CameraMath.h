#pragma once
// The rotation helpers of the camera gestures: turning a matrix about an axis, Euler angles after a
// turn by a drag, and the orbit of a camera about a pivot with the orientation that goes with it.

#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtMatrix.h>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Float factors on purpose: the gestures' angles are single precision throughout.
inline constexpr float kRadiansPerDegree = float(3.14159265358979323846 / 180.0);
inline constexpr float kDegreesPerRadian = float(180.0 / 3.14159265358979323846);
inline float Radians(float degrees) {
    return degrees * kRadiansPerDegree;
}
inline float Degrees(float radians) {
    return radians * kDegreesPerRadian;
}

// Every component within 1e-5 of zero: too short to give a direction.
LORVEX_APP_API bool IsNullVector(const KtVector3_32f& v);
// Unit length, unless the vector is null (then unchanged).
LORVEX_APP_API KtVector3_32f NormalisedUnlessNull(KtVector3_32f v);

// m := m . A, A the turn by angle (radians) about the axis.
LORVEX_APP_API void RotateAboutAxis(KtMatrix44_32f& m, const KtVector3_32f& axis, float angle);

// The Euler angles (radians) of the rotation r turned further by angleX about x, then angleY about
// y (r's translation is ignored).
LORVEX_APP_API KtVector3_32f RotatedEulerAngles(const KtMatrix44_32f& r, float angleX, float angleY);

// A camera at position, oriented towards previousCentre with the extra rotation r, orbited about
// pivot by the two angles. upSign is the orbit's in/out flag and is updated. The angles are left
// as angles was given when the old orientation is singular.
struct OrbitResult {
    KtPoint3_32f position;
    KtVector3_32f angles;
};
LORVEX_APP_API OrbitResult OrbitWithRotation(const KtPoint3_32f& position, const KtPoint3_32f& previousCentre,
                                             const KtMatrix44_32f& r, float angleA, float angleB, int& upSign,
                                             const KtVector3_32f& up, const KtPoint3_32f& pivot,
                                             const KtVector3_32f& angles = KtVector3_32f());

} // namespace oxel::ui::viewer
