#pragma once
// Helpers of the viewer's path editing (motion paths and mask outlines): the curved segment between
// two path points as a polyline, and smooth handles for a point from its neighbours.

#include <glaro/GlaroApi.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class PathPoint;
}

namespace oxel::glaro {

class GLARO_API GlaroUtilities {
public:
    using Point = kcore::matl::KtPoint2_32f;
    using Vector = kcore::matl::KtVector2_32f;
    using PointList = kcore::KtList<Point, std::vector>;

    GlaroUtilities& operator=(const GlaroUtilities&) { return *this; }

    // Handles for `point` parallel to the chord between the midpoints of its two edges, in
    // proportion to the edges' lengths: the in handle towards `previous`, the out handle towards
    // `next`. Coincident points give zero handles.
    static void CurvedHandles(const Point& previous, const Point& point, const Point& next, Vector& inHandle,
                              Vector& outHandle);

    // Appends the segment from `from` to `to` at the time (ms) flattened within half a pixel, as
    // pairs of start and end points of straight pieces in curve order: from's position and right
    // handle, to's left handle and position. A position that is not a 2D point or a handle that is no
    // 2D vector throws boost::bad_get before anything is appended.
    static void CreateBezierCurve(const std::shared_ptr<const oxel::project::PathPoint>& from,
                                  const std::shared_ptr<const oxel::project::PathPoint>& to,
                                  std::int32_t time, PointList& points);
};

} // namespace oxel::glaro
