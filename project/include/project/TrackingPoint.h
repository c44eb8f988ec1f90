#pragma once
// One point of a feature tracker: the feature area it follows and the search area where the
// feature is looked for in the next frame, as properties of its own. The keyframes of
// "featurePosition" are the tracked path. Positions are pixels of the layer's image with the
// origin at its centre, x to the right and y upwards; dimensions are full widths and heights.

#include <kcore/KtID.h>
#include <kcore/matl/KtPoint.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class PropertyManager;
class Tracker;
class TrackingPoint;
struct TrackerTestAccess;
using TrackingPointPtr = std::shared_ptr<TrackingPoint>;

class PROJECT_API TrackingPoint : public Revisioned {
public:
    // Stored in project files.
    enum TrackingPointType : std::int32_t { Primary = 0, Secondary = 1 };

    ~TrackingPoint();
    TrackingPoint& operator=(const TrackingPoint&) = delete;

    const kcore::KtID& ID() const;
    TrackingPointType Type() const;
    // "featurePosition", "featureDimensions", "featureOffset", "searchPosition" and
    // "searchDimensions", all two-component float points.
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    bool IsVisible() const;
    void SetVisible(bool visible);
    const kcore::KtID& ParentTrackerID() const;

private:
    friend class Tracker;
    friend struct TrackerTestAccess;

    TrackingPoint(TrackingPointType type, const kcore::KtID& parentTrackerID,
                  const kcore::KtPoint<2, float>& position, float featureSize, float searchSize);
    // element is a const QDomElement* whose tag must be elementName ("Primary" or "Secondary").
    TrackingPoint(const void* element, const std::string& elementName);
    // Shares the source's properties; only Copy uses it, and then gives the copy its own.
    TrackingPoint(const TrackingPoint& other);

    // A copy with a new identifier and independent properties and keyframes; empty for empty.
    static TrackingPointPtr Copy(const TrackingPointPtr& point);
    void SetParentTrackerID(const kcore::KtID& id);
    // doc is a QDomDocument*, parent a QDomElement*: appends the point's element under that name.
    void Serialize(void* doc, void* parent, const std::string& elementName) const;

    struct TrackingPoint_Impl;
    std::unique_ptr<TrackingPoint_Impl> impl_;
};

} // namespace oxel::project
