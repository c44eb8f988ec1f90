/*
 * Edits the tracker lists of layers and holds the geometry rules for tracker boxes: default sizes
 * and positions, a validity check that returns bits, and constraints that correct a proposed
 * value. Coordinates are layer pixels with the origin at the layer's centre, while a search
 * position is an offset from the feature's centre. Each constraint changes just the value passed
 * by reference and reads the other properties from the point at the given time; it stores nothing
 * in the point itself.
 */
#include <tracking/TrackingUtilities.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/LayerMetaTypes.h>
#include <model/LayerQueries.h>
#include <model/MaskMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/AssetList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace oxel::ui::common {

namespace {

using Point = TrackingUtilities::Point;

// A null document and a document without a project both end in std::logic_error, so every function
// here that needs a layer's size requires an open project.
const project::AssetList& Assets(const OxelDocumentPtr& document) {
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    if (!project)
        throw std::logic_error("no project is open");
    return project->Assets();
}

struct LayerSize {
    int width = 0;
    int height = 0;
    // Truncated halves: an odd size is one pixel larger on the positive side.
    int halfWidth = 0;
    int halfHeight = 0;
};

LayerSize SizeOf(const project::LayerPtr& layer, const OxelDocumentPtr& document) {
    const project::AssetList& assets = Assets(document);
    LayerSize size;
    size.width = LayerWidth(layer, assets);
    size.height = LayerHeight(layer, assets);
    // A width of 101 gives 50. The validity check then accepts x from -50 to 51, while the feature
    // constraints use the half on both sides, -50 to 50, and so stay within that range.
    size.halfWidth = int(size.width * 0.5);
    size.halfHeight = int(size.height * 0.5);
    return size;
}

// A point property read as a 2-component point, whichever 2-component kind it holds.
Point ValueOf(const project::TrackingPointPtr& point, const char* name, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    const project::PropertyValue value = point->Animation().ValueAtTime(name, time, noEngine, nullptr);
    if (const auto* p = boost::get<kcore::matl::KtPoint2_32f>(&value))
        return *p;
    if (const auto* v = boost::get<kcore::matl::KtVector2_32f>(&value))
        return Point(v->x, v->y);
    // A property of any other kind reads as a default point instead of failing.
    return Point();
}

common::CommonModel::Notification TrackerNotification(const project::TrackerPtr& tracker) {
    common::CommonModel::Notification n;
    n.type = DataTypeTracker;
    n.id = tracker->ID();
    // The tracker travels with its ID, so a receiver still has the object after it has left the
    // list.
    n.value = QVariant::fromValue(tracker);
    n.field = DataFieldNone;
    n.mode = 1;
    return n;
}

} // namespace

float TrackingUtilities::DefaultFeatureSize(const project::LayerPtr& layer, const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    // The shorter side is the limit: a 1920 x 20 layer gives 20, a 1920 x 1080 layer gives 30.
    return float(std::min(30, std::min(size.width, size.height)));
}

float TrackingUtilities::DefaultSearchSize(const project::LayerPtr& layer, const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    // Capped by the same side as the feature size, so the default search box is never smaller than
    // the default feature.
    return float(std::min(60, std::min(size.width, size.height)));
}

Point TrackingUtilities::DefaultPrimaryPosition(const project::LayerPtr&, const OxelDocumentPtr&) {
    return Point(0.0f, 0.0f);
}

Point TrackingUtilities::DefaultSecondaryPosition(const project::LayerPtr& layer,
                                                  const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    // Half the room left beside a 30 pixel box. A width of 70 gives 20, so the box spans 5 to 35
    // and ends at the layer's right edge. From a width of 90 on the result stays 30, where the box
    // just touches a primary one of the same size; a width of 30 or less gives 0.
    return Point(float(std::min(30.0, std::max(0.0, (size.width - 30) * 0.5))), 0.0f);
}

bool TrackingUtilities::IsLayerTrackable(const project::LayerPtr& layer, const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    // The same limit that ValidateTrackingPoint reports as LayerTooSmall.
    return size.width >= 3 && size.height >= 3;
}

std::int32_t TrackingUtilities::ValidateTrackingPoint(int time, const project::TrackingPointPtr& point,
                                                      const project::LayerPtr& layer,
                                                      const OxelDocumentPtr& document) {
    // No test stops the later ones, so the result can carry several bits at once.
    std::int32_t bits = TrackingValid;
    if (IsLayerOffline(layer, Assets(document)))
        bits |= AssetOffline;
    const LayerSize size = SizeOf(layer, document);
    if (size.width < 3 || size.height < 3)
        bits |= LayerTooSmall;
    const Point centre = ValueOf(point, project::keys::kFeaturePosition, time);
    const Point feature = ValueOf(point, project::keys::kFeatureDimensions, time);
    const Point offset = ValueOf(point, project::keys::kSearchPosition, time);
    const Point search = ValueOf(point, project::keys::kSearchDimensions, time);
    const double fw = feature.x, fh = feature.y, sw = search.x, sh = search.y;
    if (fw < 0 || fh < 0 || sw < 0 || sh < 0)
        bits |= NegativeDimensions;
    // The area counts, not each side: 1 x 3 passes, 1 x 2 does not. Two negative sides give a
    // positive area, which is why the sign has its own test above.
    if (fw * fh < 3)
        bits |= FeatureTooSmall;
    // Shifts the box so that the layer starts at 0. At width 101 (half 50), a feature 30 wide
    // centred at 36 spans 71 to 101 and passes, since touching the edge is allowed.
    const double x0 = centre.x - fw / 2 + size.halfWidth;
    const double x1 = centre.x + fw / 2 + size.halfWidth;
    const double y0 = centre.y - fh / 2 + size.halfHeight;
    const double y1 = centre.y + fh / 2 + size.halfHeight;
    if (x0 < 0 || y0 < 0 || x1 > size.width || y1 > size.height)
        bits |= FeatureOutsideLayer;
    // Equal sizes pass; one side smaller than the feature's is enough to set the bit.
    if (fw > sw || fh > sh)
        bits |= SearchNotLarger;
    // The feature's centre drops out because the offset is relative to it. With a feature of 30
    // and a search of 60, offsets from -15 to 15 pass; at 20 the left edge lies at -10, inside the
    // feature's -15, and the test fails.
    const bool encloses = offset.x - sw / 2 <= -fw / 2 && offset.x + sw / 2 >= fw / 2 &&
                          offset.y - sh / 2 <= -fh / 2 && offset.y + sh / 2 >= fh / 2;
    if (!encloses)
        bits |= FeatureOutsideSearch;
    return bits;
}

std::int32_t TrackingUtilities::ValidateTracker(int time, const project::TrackerPtr& tracker,
                                                const project::LayerPtr& layer,
                                                const OxelDocumentPtr& document) {
    std::int32_t bits = ValidateTrackingPoint(time, tracker->PrimaryTrackingPoint(), layer, document);
    // A missing or hidden secondary point adds nothing. The bits of both points are merged, so the
    // result does not tell which point broke a rule.
    const project::TrackingPointPtr& secondary = tracker->SecondaryTrackingPoint();
    if (secondary && secondary->IsVisible())
        bits |= ValidateTrackingPoint(time, secondary, layer, document);
    return bits;
}

void TrackingUtilities::ConstrainFeaturePosition(int time, const project::TrackingPointPtr& point,
                                                 Point& position, const project::LayerPtr& layer,
                                                 const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    const Point feature = ValueOf(point, project::keys::kFeatureDimensions, time);
    // Rounds inward to whole pixels, so the corrected box does not cross the edge again. With half
    // 50 and a feature of 31 the bounds are -34.5 and 34.5: 40 becomes 34, -40 becomes -34, and a
    // fraction within the bounds is kept.
    const auto constrain = [](float& value, int half, double extent) {
        const double lower = -half + extent / 2;
        if (value < lower)
            value = float(std::ceil(lower));
        // Applied last: a feature wider than the layer ends at the upper bound.
        const double upper = half - extent / 2;
        if (value > upper)
            value = float(std::floor(upper));
    };
    constrain(position.x, size.halfWidth, feature.x);
    constrain(position.y, size.halfHeight, feature.y);
}

void TrackingUtilities::ConstrainFeatureDimensions(int time, const project::TrackingPointPtr& point,
                                                   Point& dimensions, const project::LayerPtr& layer,
                                                   const OxelDocumentPtr& document) {
    const LayerSize size = SizeOf(layer, document);
    const double halfWidth = dimensions.x / 2.0;
    const double halfHeight = dimensions.y / 2.0;
    float& w = dimensions.x;
    float& h = dimensions.y;
    // Raises a box to an area of at least 3 with little change of shape: 0.5 x 10 becomes 1 x 10,
    // 2 x 1 becomes 3 x 1, 1 x 2 becomes 1 x 3. A tie widens the box.
    if (w < 1 || h < 1 || w * h < 3) {
        if (w < 1 && h >= 3) {
            w = 1;
        } else if (h < 1 && w >= 3) {
            h = 1;
        } else if (w >= h) {
            w = 3;
            h = 1;
        } else {
            w = 1;
            h = 3;
        }
    }
    const Point centre = ValueOf(point, project::keys::kFeaturePosition, time);
    // The box grows evenly around its centre, so the nearer layer edge limits both halves. With
    // half 50 and centre 40, a width of 30 needs 15 on the right where 10 are left, and is cut to
    // 20.
    const auto fit = [](float& extent, double proposedHalf, double centre, int half) {
        if (proposedHalf > centre + half)
            extent = float(std::floor(std::min(double(extent), (centre + half) * 2)));
        if (proposedHalf > half - centre)
            extent = float(std::floor(std::min(double(extent), (half - centre) * 2)));
    };
    fit(w, halfWidth, centre.x, size.halfWidth);
    fit(h, halfHeight, centre.y, size.halfHeight);
}

// Takes no layer because the search box may reach past the layer's edge; the validity check has no
// bit for that either.
void TrackingUtilities::ConstrainSearchPosition(int time, const project::TrackingPointPtr& point,
                                                Point& offset) {
    const Point feature = ValueOf(point, project::keys::kFeatureDimensions, time);
    const Point search = ValueOf(point, project::keys::kSearchDimensions, time);
    // The offset may move by half the size difference each way. A feature of 30 in a search of 61
    // allows 15.5, so 20 becomes 15; equal sizes leave 0.
    const auto constrain = [](float& value, double featureExtent, double searchExtent) {
        const double lower = featureExtent / 2 - searchExtent / 2;
        if (value < lower)
            value = float(std::ceil(lower));
        const double upper = searchExtent / 2 - featureExtent / 2;
        if (value > upper)
            value = float(std::floor(upper));
    };
    constrain(offset.x, feature.x, search.x);
    constrain(offset.y, feature.y, search.y);
}

void TrackingUtilities::ConstrainSearchDimensions(int time, const project::TrackingPointPtr& point,
                                                  Point& dimensions) {
    const Point offset = ValueOf(point, project::keys::kSearchPosition, time);
    const Point feature = ValueOf(point, project::keys::kFeatureDimensions, time);
    // Never shrinks the box. The offset adds to the half needed on one side: offset 10 with a
    // feature of 30 needs 25, so a proposed 40 becomes 50. Rounding up keeps the feature enclosed.
    const auto grow = [](float& extent, double offset, double featureExtent) {
        const double proposedHalf = extent / 2.0;
        if (proposedHalf < offset + featureExtent / 2)
            extent = float(std::ceil(std::max(double(extent), (offset + featureExtent / 2) * 2)));
        if (proposedHalf < featureExtent / 2 - offset)
            extent = float(std::ceil(std::max(double(extent), (featureExtent / 2 - offset) * 2)));
    };
    grow(dimensions.x, offset.x, feature.x);
    grow(dimensions.y, offset.y, feature.y);
}

void TrackingUtilities::InsertTrackerAt(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                        const project::LayerPtr& layer, unsigned int index) {
    // The list and the parent ID are set before the announcement, so receivers find the tracker
    // already in place.
    DataUtilities::InsertLayerTracker(layer, index, tracker);
    tracker->SetParentLayerID(layer->ID());
    model->PostInserted(TrackerNotification(tracker));
}

// The index alone picks the entry. The tracker is not compared with it, so the caller must pass
// the one stored there.
void TrackingUtilities::RemoveTrackerAt(const CommonModelPtr& model, const project::TrackerPtr& tracker,
                                        const project::LayerPtr& layer, unsigned int index) {
    // Checked before any change, so a rejected index leaves the list as it was and posts nothing.
    if (index >= DataUtilities::GetLayerTrackers(layer).Count())
        throw std::out_of_range("index out of range");
    DataUtilities::RemoveLayerTrackerAt(layer, index);
    model->PostRemoved(TrackerNotification(tracker));
    // Cleared last, so the tracker still names its former layer while PostRemoved runs.
    tracker->ClearParentLayerID();
}

} // namespace oxel::ui::common
