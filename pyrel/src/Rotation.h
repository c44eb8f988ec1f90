#pragma once
// The orientation rotation of shapes, direction strategies, directional forces and cuboid
// colliders: an "orientation" (three angles, degrees) composed as quaternions, followed by the
// three "rotationX/Y/Z" angles as axis rotations, every angle negated.

#include <kcore/matl/KtMatrix.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

namespace oxel::pyrel::detail {

// Degrees to radians in single precision, the factor every angle property goes through.
inline constexpr float kDegreesToRadians = 0.017453292f;

// m = m . R(qx(-ox) (x) qy(-oy) (x) qz(-oz)) . Rx(-rx) . Ry(-ry) . Rz(-rz).
void AppendOrientation(kcore::matl::KtMatrix44_32f& m, const project::Orientation3D& orientation, float rx,
                       float ry, float rz);
// The same rotation from the "orientation" and "rotationX/Y/Z" properties at a whole millisecond.
kcore::matl::KtMatrix44_32f OrientationAt(const project::PropertyManager& manager, int time);
// Divides v by its length unless every component lies within 1e-5 of zero, when v stays as it is.
kcore::matl::KtVector3_32f NormaliseUnlessTiny(kcore::matl::KtVector3_32f v);

} // namespace oxel::pyrel::detail
