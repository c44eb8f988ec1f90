#pragma once
// Conversions between the three spaces of a viewer pane (widget pixels with y down, canvas pixels
// with y up, world space) and the pick-segment/plane intersections of dragging on a plane. Pure
// functions: every call gets the view's placement from its caller, in the order widget width and
// height, canvas width and height, pan offset (pane pixels, y up), zoom, pixel aspect ratio.

#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtMatrix.h>

#include <array>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// The two points an intersection gives: the crossing point first, or the whole segment when it
// lies in the plane.
using SegmentPlaneResult = std::array<KtPoint3_32f, 2>;

// The placement of the canvas in the pane: canvas pixels to pane pixels with y up.
KtMatrix44_32f CanvasPlacement(int widgetWidth, int widgetHeight, int canvasWidth, int canvasHeight,
                               const KtPoint2_32f& pan, float zoom, double pixelAspectRatio);

// p := M . (p, 1), divided by the fourth component unless that is exactly zero.
LORVEX_APP_API void TransformPointInPlace(const KtMatrix44_32f& m, KtPoint3_32f& p);

// Widget point to canvas point; a singular placement (zoom or pixel aspect 0) throws
// std::runtime_error.
LORVEX_APP_API KtPoint2_32f MapPoint(const KtPoint2_32f& widgetPoint, int widgetWidth, int widgetHeight,
                                     int canvasWidth, int canvasHeight, const KtPoint2_32f& pan, float zoom,
                                     double pixelAspectRatio);
LORVEX_APP_API KtPoint2_32f MapCanvasToWidget(const KtPoint2_32f& canvasPoint, int widgetWidth,
                                              int widgetHeight, int canvasWidth, int canvasHeight,
                                              const KtPoint2_32f& pan, float zoom, double pixelAspectRatio);

KtPoint2_32f MapWorldToCanvas(const KtPoint3_32f& worldPoint, int canvasWidth, int canvasHeight,
                              const KtMatrix44_32f& clipEye);
// The canvas point with a depth (0 near plane, 1 far plane) back in world space.
LORVEX_APP_API KtPoint3_32f MapCanvasToWorld(const KtPoint3_32f& canvasPoint, int canvasWidth,
                                             int canvasHeight, const KtMatrix44_32f& clipEye);
LORVEX_APP_API KtPoint3_32f UnprojectCanvasPoint(int canvasWidth, int canvasHeight,
                                                 const KtMatrix44_32f& clipEye,
                                                 const KtPoint3_32f& canvasPoint);

LORVEX_APP_API KtPoint2_32f MapWorldToWidget(const KtPoint3_32f& worldPoint, int widgetWidth,
                                             int widgetHeight, int canvasWidth, int canvasHeight,
                                             const KtPoint2_32f& pan, float zoom, double pixelAspectRatio,
                                             const KtMatrix44_32f& clipEye);
// The widget point with a depth (x, y, d) in world space.
LORVEX_APP_API KtPoint3_32f MapWidgetToWorld(const KtPoint3_32f& widgetPoint, int widgetWidth,
                                             int widgetHeight, int canvasWidth, int canvasHeight,
                                             const KtPoint2_32f& pan, float zoom, double pixelAspectRatio,
                                             const KtMatrix44_32f& clipEye);

KtPoint2_32f FlipWidgetY(const KtPoint2_32f& point, int widgetHeight);

// The point under the pointer on the plane through p0, p1, p2. A flat object (is3D false) is picked
// straight through z = 0. False when the plane points are collinear (out untouched) or the pick
// segment misses the plane (out (0, 0, 0)).
LORVEX_APP_API bool PickPointOnPlane(const KtPoint2_32f& widgetPoint, const KtPoint3_32f& p0,
                                     const KtPoint3_32f& p1, const KtPoint3_32f& p2, int widgetWidth,
                                     int widgetHeight, int canvasWidth, int canvasHeight,
                                     const KtPoint2_32f& pan, float zoom, double pixelAspectRatio,
                                     const KtMatrix44_32f& clipEye, bool is3D, KtPoint3_32f& out);

// 0: no crossing within the segment; 1: the crossing point in result[0]; 2: the segment lies in
// the plane and result holds its two ends.
LORVEX_APP_API int IntersectSegmentWithPlane(const KtPoint3_32f& s0, const KtPoint3_32f& s1,
                                             const KtPoint3_32f& p0, const KtPoint3_32f& p1,
                                             const KtPoint3_32f& p2, SegmentPlaneResult& result);
LORVEX_APP_API int IntersectSegmentWithPlaneAt(const KtPoint3_32f& s0, const KtPoint3_32f& s1,
                                               const KtVector3_32f& normal, const KtPoint3_32f& q,
                                               SegmentPlaneResult& result);
// Signed distance of p from the plane through q with the unit normal n.
LORVEX_APP_API float PlaneDistance(const KtVector3_32f& normal, const KtPoint3_32f& q, const KtPoint3_32f& p);

} // namespace oxel::ui::viewer
