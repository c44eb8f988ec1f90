/*
 * Bridges the project's animated path points and the renderer's Bezier geometry. One method gets
 * smooth handle offsets for a point from its two neighbours, and the other turns the segment
 * between two path points into a list of points at a given time. Both leave the curve maths to
 * lib; what is added here is evaluating the animated properties.
 */
#include <glaro/GlaroUtilities.h>
#include <passes/masks/BezierPath.h>

#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

namespace oxel::glaro {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

namespace {

// boost::get throws boost::bad_get when the stored value has another type, so T must match the
// property: a point for the position, a vector for the handles.
template <typename T> T ValueAt(const oxel::project::PathPoint& point, const char* name, std::int32_t time) {
    std::shared_ptr<oxel::project::AbstractExpressionEngine> noEngine;
    return boost::get<T>(point.Animation().ValueAtTime(name, time, noEngine, nullptr));
}

} // namespace

void GlaroUtilities::CurvedHandles(const Point& previous, const Point& point, const Point& next,
                                   Vector& inHandle, Vector& outHandle) {
    lib::SmoothHandleOffsets(previous, point, next, inHandle, outHandle);
}

void GlaroUtilities::CreateBezierCurve(const std::shared_ptr<const oxel::project::PathPoint>& from,
                                       const std::shared_ptr<const oxel::project::PathPoint>& to,
                                       std::int32_t time, PointList& points) {
    const KtPoint2_32f p0 = ValueAt<KtPoint2_32f>(*from, project::keys::kPosition, time);
    const KtVector2_32f right = ValueAt<KtVector2_32f>(*from, project::keys::kRightHandle, time);
    const KtPoint2_32f p3 = ValueAt<KtPoint2_32f>(*to, project::keys::kPosition, time);
    const KtVector2_32f left = ValueAt<KtVector2_32f>(*to, project::keys::kLeftHandle, time);
    // Handles are offsets from their own point, while the curve takes absolute control points.
    // With p0 (10, 20) and right (5, 0) the second control point is (15, 20). The left handle is
    // added to p3 too, so its own sign carries the direction.
    const auto curve = std::make_shared<lib::BezierCurve>(p0, KtPoint2_32f(p0.x + right.x, p0.y + right.y),
                                                          KtPoint2_32f(p3.x + left.x, p3.y + left.y), p3);
    lib::BezierPath path;
    path.AppendCurvePoints(curve, 0.5f, points);
}

} // namespace oxel::glaro
