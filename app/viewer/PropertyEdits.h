#pragma once
// The road of a viewer drag to one undo step: the selected controls' property modifiers of one
// property are begun at the press, written at every move and committed at the release inside one
// transaction named by the edit; a click without a move leaves no step. Beside it, the typed reads
// of a modifier's value and the tracking areas' corners and reset that the tracking controls share.

#include <settings/LorvexAppApi.h>
#include <viewer/PropertyModifier.h>

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/KeyFrame.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>
#include <project/TrackingPoint.h>

#include <vector>

namespace oxel::ui::viewer {

class ControlManager;

// Begin(time) on every modifier of the property that the manager gathers, in gathering order.
LORVEX_APP_API void BeginPropertyModifiers(const char* propertyName, int time, ControlManager& manager);
// One transaction named by the translated text, closed on every way out, also when a commit
// throws.
LORVEX_APP_API void CommitPropertyModifiers(const char* propertyName, const char* text,
                                            ControlManager& manager);
// Moves the flat selected objects by delta2D (a 3D position keeps its z) and the 3D ones by
// delta3D, relative to their present values.
LORVEX_APP_API void TranslatePositionModifiers(const kcore::matl::KtVector2_32f& delta2D,
                                               const kcore::matl::KtVector3_32f& delta3D, int time,
                                               ControlManager& manager);

// Reads of the modifier's property through its property manager; another kind of value throws
// boost::bad_get.
LORVEX_APP_API bool HoldsPoint2D(const PropertyModifier& modifier);
LORVEX_APP_API kcore::matl::KtPoint2_32f Point2DAt(const PropertyModifier& modifier, int time);
LORVEX_APP_API kcore::matl::KtPoint3_32f Point3DAt(const PropertyModifier& modifier, int time);
LORVEX_APP_API project::Scale3D ScaleAt(const PropertyModifier& modifier, int time);
LORVEX_APP_API kcore::matl::KtPoint2_32f StaticPoint2D(const project::PropertyManager& properties,
                                                       const char* key);
LORVEX_APP_API kcore::matl::KtPoint2_32f KeyFramePoint2D(const project::KeyFrame& keyFrame);

// The four corners centre -/+ size / 2 in the order (-,-), (+,-), (+,+), (-,+): the feature area in
// coordinates from the layer's centre, the search area relative to the feature position.
LORVEX_APP_API std::vector<kcore::matl::KtPoint2_32f>
FeatureAreaCorners(int time, const project::TrackingPointPtr& trackingPoint);
LORVEX_APP_API std::vector<kcore::matl::KtPoint2_32f>
SearchAreaCorners(int time, const project::TrackingPointPtr& trackingPoint);
// The tracking point's areas back to their defaults for the layer's size, one command per area
// property; the caller opens the transaction.
LORVEX_APP_API void ResetTrackingPointAreas(int time, const project::TrackingPointPtr& trackingPoint,
                                            const project::LayerPtr& layer,
                                            const PropertyModifier::DelegatePtr& delegate);

} // namespace oxel::ui::viewer
