/*
 * Changes a layer's parent while keeping the layer where it appears at one given time.
 * UpdatePosition takes the layer's world matrix under the old parent, expresses it in the space of
 * the new one and writes the result back as position, scale and rotation. A static property
 * receives the new value itself; a keyframed one has the same correction applied to its keyframes,
 * so the animation keeps its shape. The parent link is changed after that, because the calculation
 * still needs the old one.
 */
#include <project/ParentHelper.h>

#include <project/AbstractExpressionEngine.h>
#include <project/AssetLayer.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TransformationHelper.h>

#include <boost/variant/get.hpp>

#include <stdexcept>

namespace oxel::project {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {
constexpr float kRadiansToDegrees = 57.295776f;

// Values are read as they are keyed: expressions play no part in re-parenting.
template <typename T> T ValueAt(const PropertyManager& properties, const char* key, int time) {
    // The null engine and null last argument make this the keyed value. T must be the type stored
    // under the key, otherwise boost::get throws bad_get.
    std::shared_ptr<AbstractExpressionEngine> noEngine;
    return boost::get<T>(properties.ValueAtTime(key, time, noEngine, nullptr));
}

// Sets the static value, or changes every keyframe with change, through the keyframe's setter so
// that its curve caches are rebuilt.
template <typename T, typename Change>
void Rewrite(PropertyManager& properties, const char* key, const T& staticValue, Change change) {
    // The caller supplies both forms of the result: staticValue is the final value, while change
    // turns an old keyframe value into a new one.
    if (properties.IsStatic(key)) {
        properties.SetStaticValue(key, staticValue);
        return;
    }
    properties.EditKeyFrames(key,
                             [&change](KeyFrame& key) { key.SetValue(change(boost::get<T>(key.Value()))); });
}

// Tested before the Inverted calls in UpdatePosition, since a matrix with determinant zero has no
// inverse.
bool IsSingular(const KtMatrix& m) {
    return m.Determinant() == 0.0f;
}

// The length of a basis column is the scale along that axis, whatever the rotation: a layer at 50%
// under a parent at 200% gives 1.0.
KtVector3_32f ColumnLengths(const KtMatrix& m) {
    return KtVector3_32f(m.Column(0).Length(), m.Column(1).Length(), m.Column(2).Length());
}

// The angles are in radians and turn the opposite way to the stored properties, so callers negate
// them and convert them to degrees.
KtVector3_32f EulerOf(const KtMatrix& rotation) {
    return kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(rotation));
}

// The world matrix W of re-parenting with its own origin taken off: where the layer's own space
// (its "position") lies. An asset layer's W carries its anchor and centring but not its pixel
// aspect, so its own origin is taken off rather than the full one; that keeps a layer with
// non-square pixels in place.
KtMatrix OwnSpaceInWorld(const AbstractLayer& layer, const KtMatrix& world, const KtMatrix& origin, int time,
                         const ProjectPtr& project);
} // namespace

// Stands outside the unnamed namespace as a class that can be named elsewhere; OwnSpaceInWorld
// reaches AssetLayer's SetParentOriginAtTime through it.
class ParentHelperAccess {
public:
    static KtMatrix SetParentOrigin(const AssetLayer& layer, int time, const ProjectPtr& project) {
        return layer.SetParentOriginAtTime(time, project);
    }
};

namespace {
KtMatrix OwnSpaceInWorld(const AbstractLayer& layer, const KtMatrix& world, const KtMatrix& origin, int time,
                         const ProjectPtr& project) {
    if (const auto* assetLayer = dynamic_cast<const AssetLayer*>(&layer))
        return world * ParentHelperAccess::SetParentOrigin(*assetLayer, time, project).Inverted();
    return world * origin.Inverted();
}
} // namespace

// Both checks throw before anything is changed. The time is relative to the layer, not to the
// parent.
void ParentHelper::Parent(const ProjectPtr& project, int time, const LayerPtr& parent,
                          const LayerPtr& layer) {
    if (!parent)
        throw std::invalid_argument("Parent needs a parent layer");
    // Without this check the chain of parents could become a loop, and walks up the chain such as
    // TransformationHelper::WorldRotation would not end by themselves.
    if (layer->IsSelfOrDescendant(parent, &project->Assets()))
        throw std::invalid_argument("A layer cannot be parented to itself or to a layer below it");
    UpdatePosition(project, time, layer, parent);
    layer->SetParentLayer(parent);
}

// UpdatePosition must run first: it still asks the layer for its old parent in order to take over
// that parent's turn.
void ParentHelper::RemoveParent(const ProjectPtr& project, int time, const LayerPtr& layer) {
    UpdatePosition(project, time, layer, nullptr);
    layer->RemoveParentLayer();
}

// With a null newParent the parent matrix stays the identity, so the layer's world values become
// its own values.
void ParentHelper::UpdatePosition(const ProjectPtr& project, int time, const LayerPtr& layer,
                                  const LayerPtr& newParent) {
    const KtMatrix world = layer->WorldTransformationAtTimeToSetParent(time, project, true);
    KtMatrix parent;
    // The parent may have a time base of its own, so the layer's time is converted before the
    // parent is evaluated.
    if (newParent)
        parent = newParent->ParentingWorldTransformationAtTime(
            layer->RelativeTimeToLayerRelativeTime(time, newParent, project), project, true);
    PropertyManager& properties = layer->Animation();

    if (properties.HasProperty(keys::kPosition)) {
        const KtMatrix origin = layer->OriginAtTime(time, project);
        // Leaves scale and rotation unchanged as well, since the return ends the whole method.
        if (IsSingular(origin) || IsSingular(parent))
            return;
        const KtMatrix ownSpace = OwnSpaceInWorld(*layer, world, origin, time, project);
        const KtPoint3_32f p = kcore::matl::TransformPoint3(
            parent.Inverted(), kcore::matl::TransformPoint3(ownSpace, KtPoint3_32f(0, 0, 0)));
        const KtPoint3_32f current = ValueAt<KtPoint3_32f>(properties, keys::kPosition, time);
        // If the new position is x = 100 and the keyed value at this time is 40, the shift is 60,
        // and a keyframe at 10 moves to 70.
        const KtPoint3_32f shift = p - current;
        Rewrite<KtPoint3_32f>(properties, keys::kPosition, p,
                              [&shift](const KtPoint3_32f& v) { return v + shift; });
    }

    if (properties.HasProperty(keys::kScale)) {
        const KtVector3_32f worldScale = ColumnLengths(world);
        const KtVector3_32f parentScale = ColumnLengths(parent);
        KtVector3_32f r = worldScale;
        // On an axis where the parent's scale is zero the division is skipped and the world scale
        // is kept.
        for (int i = 0; i < 3; ++i)
            if (parentScale[i] != 0.0f)
                r[i] = worldScale[i] / parentScale[i];
        const Scale3D current = ValueAt<Scale3D>(properties, keys::kScale, time);
        const double currents[3] = {current.X, current.Y, current.Z};
        double factors[3];
        for (int i = 0; i < 3; ++i) {
            // A zero scale was evaluated as 0.00001 in the world matrix, so that is what r compares to.
            const double effective = currents[i] == 0.0 ? double(0.00001f) : currents[i] * 0.01;
            // Keyframes are multiplied, not shifted. With a world scale of 0.5 and a parent scale
            // of 2, r is 0.25; a keyed 50% is 0.5, so the factor is 0.5 and keyframes at 50 and 80
            // become 25 and 40.
            factors[i] = double(r[i]) / effective;
        }
        const Scale3D staticValue{double(r.x * 100.0f), double(r.y * 100.0f), double(r.z * 100.0f)};
        Rewrite<Scale3D>(properties, keys::kScale, staticValue, [&factors](const Scale3D& v) {
            return Scale3D{v.X * factors[0], v.Y * factors[1], v.Z * factors[2]};
        });
    }

    // Layers that are not 2D take the correction in their orientation; the separate X, Y and Z
    // rotations are left alone. A 2D layer goes on to the Z rotation below.
    if (layer->Dimensions() != LayerDimensions::Dimensions2D) {
        if (!properties.HasProperty(keys::kOrientation))
            return;
        const Orientation3D o = ValueAt<Orientation3D>(properties, keys::kOrientation, time);
        KtMatrix own;
        own.RotateByQuaternion(TransformationHelper::OrientationQuaternion(o));
        const KtMatrix parentRotation = kcore::matl::RotationPart(parent);
        if (!newParent && layer->HasParentLayer()) {
            // Taking the parent away: the orientation must carry the old parent's turn from now on.
            // A parent that is not in the composition has no turn to pass on.
            if (const LayerPtr oldParent = layer->ParentLayer(project->Assets())) {
                const int parentTime = layer->RelativeTimeToLayerRelativeTime(time, oldParent, project);
                // RotationPart leaves just the turn of the product. The parent matrix is the
                // identity in this case, so this turn becomes the new orientation.
                own = kcore::matl::RotationPart(
                    oldParent->WorldTransformationAtTime(parentTime, project, false) * own);
            }
        }
        if (IsSingular(parentRotation))
            return;
        const KtVector3_32f e = EulerOf(parentRotation.Inverted() * own);
        const Orientation3D n{(0.0f - e.x) * kRadiansToDegrees, (0.0f - e.y) * kRadiansToDegrees,
                              (0.0f - e.z) * kRadiansToDegrees};
        // The difference is taken per component: if Z goes from 90 to 60 at this time, a keyframe
        // with Z at 120 becomes 90.
        const Orientation3D d{n.X - o.X, n.Y - o.Y, n.Z - o.Z};
        Rewrite<Orientation3D>(properties, keys::kOrientation, n, [&d](const Orientation3D& v) {
            return Orientation3D{v.X + d.X, v.Y + d.Y, v.Z + d.Z};
        });
        return;
    }

    if (!properties.HasProperty(keys::kRotationZ))
        return;
    const KtMatrix worldRotation = kcore::matl::RotationPart(world);
    const KtMatrix parentRotation = kcore::matl::RotationPart(parent);
    if (IsSingular(parentRotation))
        return;
    // A layer turned 75 degrees in the world under a parent turned 30 gets 45. If its keyed value
    // was 75, d is -30 and a keyframe at 100 becomes 70.
    const float n = (0.0f - EulerOf(parentRotation.Inverted() * worldRotation).z) * kRadiansToDegrees;
    const float d = n - ValueAt<float>(properties, keys::kRotationZ, time);
    Rewrite<float>(properties, keys::kRotationZ, n, [d](float v) { return v + d; });
}

} // namespace oxel::project
