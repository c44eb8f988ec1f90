/*
 * Holds the work layers share on their mask and effect lists, and builds two matrices that turn a
 * layer. The copy functions return new lists in source order and do not link them to a revision
 * node, which is left to the caller. AutoOrientationMatrix works from the position and target
 * properties, AlignToMotionMatrix from a pivot seen through two world matrices. Both return a
 * default matrix, meaning no turn, when there is no usable direction.
 */
#include <project/LayerHelper.h>

#include <project/AbstractExpressionEngine.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>

namespace oxel::project {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {
// A tiny vector comes back unscaled, which avoids a division by zero; the result is thus of unit
// length or still tiny, and callers may have to test it.
KtVector3_32f Normalised(KtVector3_32f v) {
    if (!v.IsTiny())
        v = v * (1.0f / v.Length());
    return v;
}

KtVector3_32f Vector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}
} // namespace

void LayerHelper::SerializeMasks(QDomDocument* document, QDomElement* parent, const MaskList& masks) {
    // Written even for an empty list.
    QDomElement list = document->createElement(QStringLiteral("Masks"));
    parent->appendChild(list);
    for (const MaskPtr& mask : masks)
        mask->Serialize(document, &list);
}

void LayerHelper::DeserializeMasks(const QDomElement* element, MaskList& masks) {
    MaskList read;
    // Without a "Masks" element this is a null element, the loop does not run and the caller's
    // list ends up empty. The list is replaced only after the loop, so an exception leaves it
    // untouched.
    const QDomElement list = element->firstChildElement(QStringLiteral("Masks"));
    for (QDomElement mask = list.firstChildElement(QStringLiteral("Mask")); !mask.isNull();
         mask = mask.nextSiblingElement(QStringLiteral("Mask")))
        read.Append(MaskPtr(new Mask(&mask, Deserializer())));
    masks = std::move(read);
}

EffectInstanceList LayerHelper::CopyEffects(const EffectInstanceList& effects, const kcore::KtID& layer,
                                            const kcore::KtID& timeline) {
    EffectInstanceList copies;
    for (const EffectInstancePtr& effect : effects) {
        // An effect that yields no copy is dropped, so the result can be shorter than the source.
        if (EffectInstancePtr copy = EffectInstance::Copy(effect)) {
            copy->SetParent(layer, timeline);
            copies.Append(copy);
        }
    }
    return copies;
}

// Null entries are skipped because Keep takes a reference. Unlike CopyEffects, this sets no parent
// on the copies.
EffectInstanceList LayerHelper::KeepEffects(const EffectInstanceList& effects, EffectCopy how) {
    EffectInstanceList copies;
    for (const EffectInstancePtr& effect : effects)
        if (effect)
            if (EffectInstancePtr copy = EffectInstance::Keep(*effect, how))
                copies.Append(std::move(copy));
    return copies;
}

MaskList LayerHelper::CopyMasks(const MaskList& masks, const kcore::KtID& layer) {
    MaskList copies;
    for (const MaskPtr& mask : masks) {
        MaskPtr copy = Mask::Copy(mask);
        copy->SetParentLayerID(layer);
        copies.Append(copy);
    }
    return copies;
}

ObjectPropertyLists LayerHelper::EffectReferencePropertyNames(const EffectInstanceList& effects) {
    ObjectPropertyLists lists;
    // An effect without layer pickers still gets its entry, with whatever list it returns.
    for (const EffectInstancePtr& effect : effects)
        lists.push_back({effect->ID(), effect->LayerPickerProperties()});
    return lists;
}

bool LayerHelper::IsReferencedByEffects(const EffectInstanceList& effects, const kcore::KtID& layer) {
    for (const EffectInstancePtr& effect : effects)
        if (effect->IsLayerReferenced(layer))
            return true;
    return false;
}

void LayerHelper::ClearInvalidEffectReferences(const EffectInstanceList& effects,
                                               const LayerValidSet& validLayers) {
    for (const EffectInstancePtr& effect : effects)
        effect->ClearInvalidLayerReferences(validLayers);
}

void LayerHelper::ChangeEffectReferences(const EffectInstanceList& effects,
                                         const LayerRedirectionMap& newIdentifiers) {
    for (const EffectInstancePtr& effect : effects)
        effect->ChangeLayerReferences(newIdentifiers);
}

KtMatrix44_32f AutoOrientationMatrix(int mode, const PropertyManager& properties, int time) {
    if (mode != 4)
        return KtMatrix44_32f();
    // An asset layer read with mode 4 keeps it for the file's sake but has no target to turn to.
    if (!properties.HasProperty(keys::kPosition) || !properties.HasProperty(keys::kTarget))
        return KtMatrix44_32f();
    std::shared_ptr<AbstractExpressionEngine> noEngine;
    // boost::get throws bad_get if the property holds another type, so both must be KtPoint3_32f.
    const auto position =
        boost::get<KtPoint3_32f>(properties.ValueAtTime(keys::kPosition, time, noEngine, nullptr));
    const auto target =
        boost::get<KtPoint3_32f>(properties.ValueAtTime(keys::kTarget, time, noEngine, nullptr));
    // Equal points would hand LookAt a zero direction.
    if (position == target)
        return KtMatrix44_32f();
    KtMatrix44_32f m = kcore::matl::LookAt(Vector(target) - Vector(position), KtVector3_32f(0, 1, 0));
    // A matrix with determinant zero has no inverse and is returned as LookAt made it.
    if (m.Determinant() != 0.0f)
        m.Invert();
    return m;
}

// Turns the layer's y axis onto the path of the pivot. With worldNow the identity and the pivot
// going from (0, 0, 0) to (10, 0, 0), u is (0, 1, 0), d is (1, 0, 0), theta is 90 degrees and the
// axis is (0, 0, -1).
KtMatrix44_32f AlignToMotionMatrix(const KtPoint3_32f& pivot, const KtMatrix44_32f& worldNow,
                                   const KtMatrix44_32f& worldLater) {
    const KtPoint3_32f a = kcore::matl::TransformPoint3(worldNow, pivot);
    const KtPoint3_32f b = kcore::matl::TransformPoint3(worldLater, pivot);
    KtVector3_32f d = Vector(b) - Vector(a);
    if (d.IsTiny())
        return KtMatrix44_32f();

    KtVector3_32f u(0, 1, 0);
    kcore::matl::RotateDirection(worldNow, u);
    // The world matrix may scale, so the turned axis needs normalising before the dot product can
    // serve as a cosine.
    u = Normalised(u);
    d = Normalised(d);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float theta = std::acos(std::clamp(u.Dot(d), -1.0f, 1.0f));
    if (theta == 0.0f)
        return KtMatrix44_32f();

    KtVector3_32f axis = u.Cross(d);
    if (axis.IsTiny()) {
        // The cross product also vanishes when u itself is tiny, as under a zero scale; only a
        // true reversal such as (0, 1, 0) against (0, -1, 0) goes on.
        if (!(u == -d))
            return KtMatrix44_32f();
        // Moving straight against its y axis: every axis perpendicular to it turns y onto the
        // motion; take the layer's own z axis, or the world's x axis when that one is parallel.
        KtVector3_32f z(0, 0, 1);
        kcore::matl::RotateDirection(worldNow, z);
        axis = Normalised(z);
        if (axis.IsTiny() || u.Cross(axis).IsTiny())
            axis = KtVector3_32f(1, 0, 0);
        // Reached when u lies along x as well, for example u = (1, 0, 0); the y axis then serves.
        if (u.Cross(axis).IsTiny())
            axis = KtVector3_32f(0, 1, 0);
        // Only the part of the axis perpendicular to u turns u by the half turn.
        axis = axis - u * axis.Dot(u);
    }
    // The cross product of unit vectors has length sin(theta), 0.5 at 30 degrees, so it must be
    // scaled to one.
    const KtVector3_32f n = Normalised(axis);
    KtMatrix44_32f r = KtMatrix44_32f::AxisRotation(n, std::sin(theta), std::cos(theta));
    // T(a) . R . T(-a): the turn happens about the pivot's current position.
    const KtPoint3_32f ra = kcore::matl::TransformPoint3(r, a);
    // Entries 3, 7 and 11 are the translation. With a = (2, 0, 0) and a half turn about z, ra is
    // (-2, 0, 0), so r[3] becomes 4 and the pivot stays at (2, 0, 0).
    r[3] = a.x - ra.x;
    r[7] = a.y - ra.y;
    r[11] = a.z - ra.z;
    return r;
}

} // namespace oxel::project
