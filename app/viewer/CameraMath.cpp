/*
 * Keeps a camera's Euler angles in step with drags by composing rotation matrices and converting
 * the product back through a quaternion.
 */
#include <viewer/CameraMath.h>

#include <glaro/GlaroCamera.h>

namespace oxel::ui::viewer {

bool IsNullVector(const KtVector3_32f& v) {
    return v.IsTiny();
}

KtVector3_32f NormalisedUnlessNull(KtVector3_32f v) {
    if (!IsNullVector(v))
        v.Normalise();
    return v;
}

void RotateAboutAxis(KtMatrix44_32f& m, const KtVector3_32f& axis, float angle) {
    m.Rotate(axis.x, axis.y, axis.z, angle);
}

KtVector3_32f RotatedEulerAngles(const KtMatrix44_32f& r, float angleX, float angleY) {
    KtMatrix44_32f rotation = r;
    // Elements 3, 7 and 11 are the translation in row-major storage, and 12 to 14 the bottom row;
    // clearing them leaves a pure rotation for the quaternion.
    rotation[3] = rotation[7] = rotation[11] = rotation[12] = rotation[13] = rotation[14] = 0.0f;
    rotation[15] = 1.0f;
    KtMatrix44_32f turn;
    RotateAboutAxis(turn, KtVector3_32f(1, 0, 0), angleX);
    RotateAboutAxis(turn, KtVector3_32f(0, 1, 0), angleY);
    // Multiplying on the right applies the turn in the rotation's own axes.
    return kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(rotation * turn));
}

OrbitResult OrbitWithRotation(const KtPoint3_32f& position, const KtPoint3_32f& previousCentre,
                              const KtMatrix44_32f& r, float angleA, float angleB, int& upSign,
                              const KtVector3_32f& up, const KtPoint3_32f& pivot,
                              const KtVector3_32f& angles) {
    OrbitResult result{glaro::GlaroCamera::OrbitCamera(position, pivot, angleA, angleB, upSign, up), angles};
    const KtMatrix44_32f oldOrientation = glaro::GlaroCamera::AutoOrientMatrix(position, previousCentre);
    const KtMatrix44_32f newOrientation = glaro::GlaroCamera::AutoOrientMatrix(result.position, pivot);
    // Without an inverse the angles stay as given, but the orbited position is still returned.
    if (oldOrientation.Determinant() == 0.0f)
        return result;
    // Takes the old look-at orientation out and puts the new one in: if r equals the old one, the
    // result is the new one exactly.
    result.angles = kcore::matl::QuaternionToEuler(
        kcore::matl::QuaternionFromMatrix(newOrientation * oldOrientation.Inverted() * r));
    return result;
}

} // namespace oxel::ui::viewer
