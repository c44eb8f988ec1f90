#pragma once
// One feature-tracking set-up on an asset layer's video: a primary and a secondary tracking point,
// the tracking method, and how the tracked motion is used afterwards (the purpose, the layer it
// drives and which of its transformation channels). Lives in its asset layer's tracker list.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>
#include <project/TrackingPoint.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class AssetLayer;
class Tracker;
using TrackerPtr = std::shared_ptr<Tracker>;
// An asset layer's trackers, in order.
using TrackerList = kcore::KtList<TrackerPtr, std::vector>;

class PROJECT_API Tracker : public Revisioned {
public:
    // The values of these three are stored in project files; any number read is kept.
    enum TrackerType : std::int32_t {
        SinglePoint = 0, // the primary point alone: position
        DoublePoint = 1, // both points: position, scale and rotation
    };
    enum TrackerMethod : std::int32_t {
        OpticalFlow = 0, // pyramidal Lucas-Kanade
        TemplateMatch = 1,
    };
    enum TrackerPurpose : std::int32_t {
        Stabilize = 0, // the motion is applied so as to hold the feature still
        Transform = 1, // the motion is applied to the destination layer
    };
    // Bits of TransformationOptions: the channels animated when the tracking data is applied.
    enum TransformationOption : std::uint32_t {
        TransformPositionX = 1,
        TransformPositionY = 2,
        TransformRotationZ = 4, // uses both points
        TransformScaleXY = 8,   // uses both points
    };

    // A single-point optical-flow tracker for transforming, animating x and y position, with no
    // parent or destination layer; the secondary point starts hidden. Sizes are in pixels.
    static TrackerPtr Create(const std::wstring& name, const kcore::KtPoint<2, float>& primaryPosition,
                             const kcore::KtPoint<2, float>& secondaryPosition, float featureSize,
                             float searchSize);
    // A deep copy with new identifiers for the tracker and its points, whose properties and keyframes
    // are independent of the source's.
    static TrackerPtr Copy(const TrackerPtr& tracker);

    ~Tracker();
    Tracker& operator=(const Tracker&) = delete;

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    TrackerType Type() const;
    void SetType(TrackerType type);
    TrackerMethod Method() const;
    void SetMethod(TrackerMethod method);
    TrackerPurpose Purpose() const;
    void SetPurpose(TrackerPurpose purpose);
    unsigned int TransformationOptions() const;
    void SetTransformationOptions(unsigned int options);
    const kcore::KtID& DestinationLayerID() const;
    void SetDestinationLayerID(const kcore::KtID& id);
    void ClearDestinationLayerID();
    const kcore::KtID& ParentLayerID() const;
    void SetParentLayerID(const kcore::KtID& id);
    void ClearParentLayerID();
    // Empty only for a tracker read from an element that lacked the point: such a tracker is saved
    // without it and cannot be tracked. A const tracker (a snapshot's) gives its points const.
    const TrackingPointPtr& PrimaryTrackingPoint();
    std::shared_ptr<const TrackingPoint> PrimaryTrackingPoint() const;
    const TrackingPointPtr& SecondaryTrackingPoint();
    std::shared_ptr<const TrackingPoint> SecondaryTrackingPoint() const;
    // A point set here is put below the tracker: its writes raise the tracker and its layer.
    void SetPrimaryTrackingPoint(const TrackingPointPtr& point);
    void SetSecondaryTrackingPoint(const TrackingPointPtr& point);

private:
    friend class AssetLayer;
    friend struct TrackerTestAccess;

    Tracker(const std::wstring& name, const kcore::KtPoint<2, float>& primaryPosition,
            const kcore::KtPoint<2, float>& secondaryPosition, float featureSize, float searchSize);
    // element is a const QDomElement* holding a "Tracker" element.
    Tracker(const void* element, const Deserializer&);
    // Shares the source's points; only Copy uses it, and then replaces them.
    Tracker(const Tracker& other);

    // doc is a QDomDocument*, parent a QDomElement*: appends the "Tracker" element.
    void Serialize(void* doc, void* parent) const;
    void LinkPoints() const;

    struct Tracker_Impl;
    std::unique_ptr<Tracker_Impl> impl_;
};

} // namespace oxel::project
