#pragma once
// The rules that every place which creates, edits or starts a feature tracker applies to the
// areas of its two tracking points: the areas of a new tracker, the checks before tracking starts,
// the corrections applied to every position or size the user drags, and the tracker list edits of
// the tracker commands. Coordinates are layer pixels from the layer's centre; a point's values are
// read at a time in milliseconds from the layer's start.

#include <common/document/OxelDocument.h>
#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>

#include <cstdint>

namespace oxel::ui::common {

// Bits of a failed validation; 0 is valid.
enum TrackingValidation : std::int32_t {
    TrackingValid = 0,
    LayerTooSmall = 1,
    NegativeDimensions = 2,
    FeatureTooSmall = 4,
    FeatureOutsideLayer = 8,
    SearchNotLarger = 16,
    FeatureOutsideSearch = 32,
    AssetOffline = 64,
};

class TrackingUtilities {
public:
    using Point = kcore::matl::KtPoint2_32f;

    // min(30, min(W, H)) and min(60, min(W, H)) of the layer's size.
    LORVEX_APP_API static float DefaultFeatureSize(const project::LayerPtr& layer,
                                                   const OxelDocumentPtr& document);
    LORVEX_APP_API static float DefaultSearchSize(const project::LayerPtr& layer,
                                                  const OxelDocumentPtr& document);
    LORVEX_APP_API static Point DefaultPrimaryPosition(const project::LayerPtr& layer,
                                                       const OxelDocumentPtr& document);
    // (min(30, max(0, (W - 30) / 2)), 0).
    LORVEX_APP_API static Point DefaultSecondaryPosition(const project::LayerPtr& layer,
                                                         const OxelDocumentPtr& document);
    // At least 3 pixels each way.
    LORVEX_APP_API static bool IsLayerTrackable(const project::LayerPtr& layer,
                                                const OxelDocumentPtr& document);

    // The TrackingValidation bits of the point. std::domain_error "Invalid layer type" for a layer
    // that is not an asset layer.
    LORVEX_APP_API static std::int32_t ValidateTrackingPoint(int time, const project::TrackingPointPtr& point,
                                                             const project::LayerPtr& layer,
                                                             const OxelDocumentPtr& document);
    // The primary point's bits, with the secondary point's while that one is shown.
    LORVEX_APP_API static std::int32_t ValidateTracker(int time, const project::TrackerPtr& tracker,
                                                       const project::LayerPtr& layer,
                                                       const OxelDocumentPtr& document);

    // Each corrects a proposed value in place: a feature centre inside the layer, a feature size of
    // at least 3 pixels that fits the layer around its centre, a search offset and a search size
    // that keep the feature area inside the search area.
    LORVEX_APP_API static void ConstrainFeaturePosition(int time, const project::TrackingPointPtr& point,
                                                        Point& position, const project::LayerPtr& layer,
                                                        const OxelDocumentPtr& document);
    LORVEX_APP_API static void ConstrainFeatureDimensions(int time, const project::TrackingPointPtr& point,
                                                          Point& dimensions, const project::LayerPtr& layer,
                                                          const OxelDocumentPtr& document);
    LORVEX_APP_API static void ConstrainSearchPosition(int time, const project::TrackingPointPtr& point,
                                                       Point& offset);
    LORVEX_APP_API static void ConstrainSearchDimensions(int time, const project::TrackingPointPtr& point,
                                                         Point& dimensions);

    // Inserts the tracker before the entry at index of the asset layer's trackers (index = count
    // appends), makes the layer its parent and posts its insertion on the model. std::out_of_range
    // "index out of range" for an index past the count and std::invalid_argument "Invalid layer
    // type" for a layer that is not an asset layer, both before anything changes.
    LORVEX_APP_API static void InsertTrackerAt(const CommonModelPtr& model,
                                               const project::TrackerPtr& tracker,
                                               const project::LayerPtr& layer, unsigned int index);
    // Erases the entry at index, posts the tracker's removal and clears its parent layer. Throws as
    // above when index is not the position of an entry.
    LORVEX_APP_API static void RemoveTrackerAt(const CommonModelPtr& model,
                                               const project::TrackerPtr& tracker,
                                               const project::LayerPtr& layer, unsigned int index);
};

} // namespace oxel::ui::common
