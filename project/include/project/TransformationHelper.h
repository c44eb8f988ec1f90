#pragma once
// The scale and rotation matrices of a layer at an animation time, from its "scale", "orientation"
// and "rotation*" properties. Angles are degrees and are negated before they become rotations, so a
// positive value turns against the right-hand rule of the matrices.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtQuaternion.h>
#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

#include <memory>

namespace oxel::project {

class AbstractLayer;
class Project;

class PROJECT_API TransformationHelper {
public:
    // The diagonal matrix of "scale" (percent) at the time; with invertible, a component that is
    // exactly zero becomes 0.00001 so that the matrix can be inverted.
    static kcore::matl::KtMatrix44_32f
    Scale(const AbstractLayer* layer, const std::shared_ptr<Project>& project, int time, bool invertible);
    // Rx(-o.x) . Ry(-o.y) . Rz(-o.z) . Rx(-rx) . Ry(-ry) . Rz(-rz) of a 3D layer, Rz(-rz) of a 2D one
    // (which need not have the other three properties).
    static kcore::matl::KtMatrix44_32f Rotation(const AbstractLayer* layer,
                                                const std::shared_ptr<Project>& project, int time);
    // The turn of an "orientation" value: qx(-o.x) (x) qy(-o.y) (x) qz(-o.z).
    static kcore::matl::Quaternion OrientationQuaternion(const Orientation3D& orientation);
    // The rotations of all parents, outermost first, times the layer's own; each parent at its own
    // time.
    static kcore::matl::KtMatrix44_32f WorldRotation(const AbstractLayer* layer,
                                                     const std::shared_ptr<Project>& project, int time);
};

} // namespace oxel::project
