/*
 * Builds the scale and rotation matrices of a layer from its properties at a given time. Stored
 * percentages and degrees become factors and radians here, with the sign of the angles reversed.
 * WorldRotation combines a layer's rotation with those of its parents and leaves out position and
 * scale.
 */
#include <project/TransformationHelper.h>

#include <project/AbstractLayer.h>
#include <project/PropertyKeys.h>
#include <project/PropertyValue.h>

#include <boost/variant/get.hpp>

namespace oxel::project {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtVector3_32f;
using kcore::matl::Quaternion;

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

KtMatrix44_32f TransformationHelper::Scale(const AbstractLayer* layer,
                                           const std::shared_ptr<Project>& project, int time,
                                           bool invertible) {
    // Stored in percent: 50 becomes the factor 0.5.
    const auto scale = boost::get<Scale3D>(layer->PropertyAtTime(keys::kScale, time, project));
    double factors[3] = {scale.X * 0.01, scale.Y * 0.01, scale.Z * 0.01};
    // A zero factor would make the matrix singular, so callers that need its inverse get a tiny
    // scale instead. ParentHelper repeats the value 0.00001 when it compares scales; change both
    // together.
    if (invertible)
        for (double& f : factors)
            if (f == 0.0)
                f = double(0.00001f);
    return KtMatrix44_32f::Scaling(float(factors[0]), float(factors[1]), float(factors[2]));
}

Quaternion TransformationHelper::OrientationQuaternion(const Orientation3D& o) {
    return kcore::matl::QuaternionFromOrientation(o.X, o.Y, o.Z);
}

// A 2D layer turns about Z alone. Otherwise orientation comes first, then X, Y and Z; turns about
// different axes do not commute, so the order is part of the result.
KtMatrix44_32f TransformationHelper::Rotation(const AbstractLayer* layer,
                                              const std::shared_ptr<Project>& project, int time) {
    KtMatrix44_32f r;
    if (layer->Dimensions() != LayerDimensions::Dimensions2D) {
        const auto o = boost::get<Orientation3D>(layer->PropertyAtTime(keys::kOrientation, time, project));
        const float rx = boost::get<float>(layer->PropertyAtTime(keys::kRotationX, time, project));
        const float ry = boost::get<float>(layer->PropertyAtTime(keys::kRotationY, time, project));
        r.RotateByQuaternion(OrientationQuaternion(o));
        r.Rotate(1, 0, 0, 0.0f - rx * kDegreesToRadians);
        r.Rotate(0, 1, 0, 0.0f - ry * kDegreesToRadians);
    }
    const float rz = boost::get<float>(layer->PropertyAtTime(keys::kRotationZ, time, project));
    r.Rotate(0, 0, 1, (0.0f - rz) * kDegreesToRadians);
    return r;
}

KtMatrix44_32f TransformationHelper::WorldRotation(const AbstractLayer* layer,
                                                   const std::shared_ptr<Project>& project, int time) {
    KtMatrix44_32f w;
    {
        // Lives in its own block, so it covers the walk up the parents and ends before the layer's
        // own rotation is evaluated.
        AbstractLayer::ChainStep step(layer);
        if (const LayerPtr parent = layer->ParentForChain(project))
            w = WorldRotation(parent.get(), project,
                              layer->RelativeTimeToLayerRelativeTime(time, parent, project));
    }
    // The parents' turn stands on the left, so a point is turned by the layer first and by its
    // parents afterwards. Without a parent, w is the identity.
    return w * Rotation(layer, project, time);
}

} // namespace oxel::project
