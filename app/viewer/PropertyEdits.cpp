/*
 * Turns a viewer drag into live property writes and then into commands, through the modifiers the
 * control manager gathers. A drag runs begin, translate, commit: the first fixes the frame and the
 * starting value, the second writes as the mouse moves, the last pushes what changed. The typed
 * reads below unpack a property's variant and are what the translation computes from. The tracking
 * reset runs the same three phases in one call, on modifiers it creates itself.
 */
#include <viewer/PropertyEdits.h>

#include <viewer/ControlManager.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/LayerQueries.h>
#include <model/MaskMetaTypes.h>
#include <model/ValueMetaTypes.h>
#include <tracking/TrackingUtilities.h>

#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <QCoreApplication>

#include <algorithm>
#include <boost/variant/get.hpp>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

void BeginPropertyModifiers(const char* propertyName, int time, ControlManager& manager) {
    for (const PropertyModifierPtr& modifier : manager.PropertyModifiers(propertyName))
        modifier->Begin(time);
}

void CommitPropertyModifiers(const char* propertyName, const char* text, ControlManager& manager) {
    // The text is looked up in the "AbstractCommand" translation context; one with no translation
    // there is shown as passed. The transaction is declared before the loop so that it outlives
    // the last commit and gathers them all.
    const common::ScopedTransaction transaction(QCoreApplication::translate("AbstractCommand", text));
    for (const PropertyModifierPtr& modifier : manager.PropertyModifiers(propertyName))
        modifier->Commit();
}

// The deltas add to the value as it stands now, which includes earlier moves of the same drag.
// Each call must therefore pass the step since the previous call, not the distance from the press:
// from x = 100, two calls with 5 give 110.
void TranslatePositionModifiers(const kcore::matl::KtVector2_32f& delta2D,
                                const kcore::matl::KtVector3_32f& delta3D, int time,
                                ControlManager& manager) {
    for (const PropertyModifierPtr& modifier : manager.FlatPropertyModifiers(project::keys::kPosition)) {
        // Flat objects can hold either kind of position, and reading the wrong one throws, so the
        // kind is tested before the value is read.
        if (HoldsPoint2D(*modifier)) {
            const KtPoint2_32f p = Point2DAt(*modifier, time);
            modifier->SetValue(KtPoint2_32f(p.x + delta2D.x, p.y + delta2D.y), true);
        } else {
            const KtPoint3_32f p = Point3DAt(*modifier, time);
            modifier->SetValue(KtPoint3_32f(p.x + delta2D.x, p.y + delta2D.y, p.z), true);
        }
    }
    for (const PropertyModifierPtr& modifier : manager.PropertyModifiers3D(project::keys::kPosition)) {
        const KtPoint3_32f p = Point3DAt(*modifier, time);
        modifier->SetValue(KtPoint3_32f(p.x + delta3D.x, p.y + delta3D.y, p.z + delta3D.z), true);
    }
}

bool HoldsPoint2D(const PropertyModifier& modifier) {
    const project::PropertyValue value = modifier.ValueAtTime(0);
    // The pointer form of get yields null on another type instead of throwing. The kind found at
    // frame 0 stands for every frame.
    return boost::get<KtPoint2_32f>(&value) != nullptr;
}

KtPoint2_32f Point2DAt(const PropertyModifier& modifier, int time) {
    // The stored type must match exactly; a 3D point is not cut down to 2D.
    return boost::get<KtPoint2_32f>(modifier.ValueAtTime(time));
}

KtPoint3_32f Point3DAt(const PropertyModifier& modifier, int time) {
    return boost::get<KtPoint3_32f>(modifier.ValueAtTime(time));
}

project::Scale3D ScaleAt(const PropertyModifier& modifier, int time) {
    return boost::get<project::Scale3D>(modifier.ValueAtTime(time));
}

KtPoint2_32f StaticPoint2D(const project::PropertyManager& properties, const char* key) {
    return boost::get<KtPoint2_32f>(properties.StaticValue(key));
}

KtPoint2_32f KeyFramePoint2D(const project::KeyFrame& keyFrame) {
    return boost::get<KtPoint2_32f>(keyFrame.Value());
}

namespace {

// The corners go round the rectangle, so joining neighbours and closing the ring draws its
// outline. Centre (10, 20) and size (8, 4) give (6, 18), (14, 18), (14, 22), (6, 22).
std::vector<KtPoint2_32f> AreaCorners(int time, const project::TrackingPointPtr& trackingPoint,
                                      const char* positionKey, const char* sizeKey) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    const project::PropertyManager& properties = trackingPoint->Animation();
    const KtPoint2_32f c =
        boost::get<KtPoint2_32f>(properties.ValueAtTime(positionKey, time, noEngine, nullptr));
    const KtPoint2_32f d = boost::get<KtPoint2_32f>(properties.ValueAtTime(sizeKey, time, noEngine, nullptr));
    const float hw = d.x / 2.0f;
    const float hh = d.y / 2.0f;
    return {KtPoint2_32f(c.x - hw, c.y - hh), KtPoint2_32f(c.x + hw, c.y - hh),
            KtPoint2_32f(c.x + hw, c.y + hh), KtPoint2_32f(c.x - hw, c.y + hh)};
}

} // namespace

std::vector<KtPoint2_32f> FeatureAreaCorners(int time, const project::TrackingPointPtr& trackingPoint) {
    return AreaCorners(time, trackingPoint, project::keys::kFeaturePosition,
                       project::keys::kFeatureDimensions);
}

std::vector<KtPoint2_32f> SearchAreaCorners(int time, const project::TrackingPointPtr& trackingPoint) {
    return AreaCorners(time, trackingPoint, project::keys::kSearchPosition, project::keys::kSearchDimensions);
}

void ResetTrackingPointAreas(int time, const project::TrackingPointPtr& trackingPoint,
                             const project::LayerPtr& layer, const PropertyModifier::DelegatePtr& delegate) {
    // The order matters: the writes below address the modifiers by these positions.
    const char* const keys[4] = {project::keys::kFeaturePosition, project::keys::kFeatureDimensions,
                                 project::keys::kSearchPosition, project::keys::kSearchDimensions};
    const QVariant object = QVariant::fromValue(trackingPoint);
    std::vector<PropertyModifierPtr> modifiers;
    for (const char* key : keys) {
        modifiers.push_back(PropertyModifier::Create(key, object, common::DataTypeTrackingPoint, delegate));
        // Begun before any default is written, so each modifier keeps its value from before the
        // reset for undo.
        modifiers.back()->Begin(time);
    }
    // The same defaults a new tracker gets, from the one place that knows them.
    using common::TrackingUtilities;
    const common::OxelDocumentPtr document = common::OxelApplication::Instance()->GetDocument();
    const float feature = TrackingUtilities::DefaultFeatureSize(layer, document);
    const float search = TrackingUtilities::DefaultSearchSize(layer, document);
    const KtPoint2_32f featurePosition = trackingPoint->Type() == project::TrackingPoint::Secondary
                                             ? TrackingUtilities::DefaultSecondaryPosition(layer, document)
                                             : TrackingUtilities::DefaultPrimaryPosition(layer, document);
    modifiers[0]->SetValue(featurePosition, true);
    modifiers[1]->SetValue(KtPoint2_32f(feature, feature), true);
    // Zero centres the search area on the feature, because this position is an offset from it. A
    // search size of 40 then reaches 20 to each side.
    modifiers[2]->SetValue(KtPoint2_32f(0, 0), true);
    modifiers[3]->SetValue(KtPoint2_32f(search, search), true);
    for (const PropertyModifierPtr& modifier : modifiers)
        modifier->Commit();
}

} // namespace oxel::ui::viewer
