/*
 * Builds the rotation matrices of oriented elements from their angle properties, and normalises
 * vectors without dividing by a length near zero.
 */
#include "Rotation.h"

#include "ElementSupport.h"

#include <kcore/matl/KtQuaternion.h>

namespace oxel::pyrel::detail {

void AppendOrientation(kcore::matl::KtMatrix44_32f& m, const project::Orientation3D& orientation, float rx,
                       float ry, float rz) {
    // These angles go in as plain degrees, unlike the three below, which are converted and negated
    // here. Rotations do not commute, so the four steps must keep this order.
    m.RotateByQuaternion(kcore::matl::QuaternionFromOrientation(orientation.X, orientation.Y, orientation.Z));
    // Subtracting from 0.0f turns a zero angle into +0, where a unary minus would give -0.
    m.Rotate(1.0f, 0.0f, 0.0f, 0.0f - rx * kDegreesToRadians);
    m.Rotate(0.0f, 1.0f, 0.0f, 0.0f - ry * kDegreesToRadians);
    m.Rotate(0.0f, 0.0f, 1.0f, 0.0f - rz * kDegreesToRadians);
}

kcore::matl::KtMatrix44_32f OrientationAt(const project::PropertyManager& manager, int time) {
    const auto orientation = ValueAt<project::Orientation3D>(manager, "orientation", time);
    const float rx = ValueAt<float>(manager, "rotationX", time);
    const float ry = ValueAt<float>(manager, "rotationY", time);
    const float rz = ValueAt<float>(manager, "rotationZ", time);
    kcore::matl::KtMatrix44_32f m;
    AppendOrientation(m, orientation, rx, ry, rz);
    return m;
}

kcore::matl::KtVector3_32f NormaliseUnlessTiny(kcore::matl::KtVector3_32f v) {
    if (v.IsTiny())
        return v;
    const float length = v.Length();
    return kcore::matl::KtVector3_32f(v.x / length, v.y / length, v.z / length);
}

} // namespace oxel::pyrel::detail
