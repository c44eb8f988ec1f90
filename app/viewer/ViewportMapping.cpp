/*
 * Maps points between widget, canvas and world space and intersects the pointer's pick segment
 * with a plane. CanvasPlacement is the one description of where the canvas lies in the pane;
 * MapPoint applies its inverse and MapCanvasToWidget applies it forwards, each flipping y on the
 * widget side. The world conversions add the clip matrix, and a depth from 0 to 1 has to travel
 * with the point on the way back to world space. PickPointOnPlane joins both halves: it maps the
 * pointer at depths 0 and 1 and passes that segment to the intersection functions.
 */
#include <viewer/ViewportMapping.h>

#include <composition/ProjectToViewport.h>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

namespace {

KtVector3_32f Difference(const KtPoint3_32f& a, const KtPoint3_32f& b) {
    return KtVector3_32f(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The direction follows the winding of the three points and the length is twice the triangle's
// area, so collinear points give a zero vector.
KtVector3_32f PlaneNormal(const KtPoint3_32f& p0, const KtPoint3_32f& p1, const KtPoint3_32f& p2) {
    return Difference(p1, p0).Cross(Difference(p2, p0));
}

} // namespace

// The last call acts on the point first: centre the canvas on the origin, scale, pan, then move to
// the pane's centre. Zoom therefore works about the canvas centre and the pan is not scaled. In an
// 800x600 pane with a 400x200 canvas, pan (10, -5), zoom 2 and pixel aspect 1, canvas (200, 100)
// lands on (410, 295) and canvas (0, 0) on (10, 95), y up.
KtMatrix44_32f CanvasPlacement(int widgetWidth, int widgetHeight, int canvasWidth, int canvasHeight,
                               const KtPoint2_32f& pan, float zoom, double pixelAspectRatio) {
    KtMatrix44_32f v;
    v.Translate(float(widgetWidth) / 2.0f, float(widgetHeight) / 2.0f, 0.0f)
        .Translate(pan.x, pan.y, 0.0f)
        .Scale(float(zoom * pixelAspectRatio), zoom, 1.0f)
        .Translate(-float(canvasWidth) / 2.0f, -float(canvasHeight) / 2.0f, 0.0f);
    return v;
}

void TransformPointInPlace(const KtMatrix44_32f& m, KtPoint3_32f& p) {
    p = kcore::matl::TransformPoint3(m, p);
}

KtPoint2_32f MapPoint(const KtPoint2_32f& widgetPoint, int widgetWidth, int widgetHeight, int canvasWidth,
                      int canvasHeight, const KtPoint2_32f& pan, float zoom, double pixelAspectRatio) {
    KtMatrix44_32f v =
        CanvasPlacement(widgetWidth, widgetHeight, canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio);
    if (!v.IsInvertible())
        throw std::runtime_error("You are trying to invert a matrix in MapPoint that is not invertible.");
    v.Invert();
    // The placement has y up, so the widget's y is flipped before the inverse is applied. With the
    // numbers at CanvasPlacement, widget (10, 505) becomes (10, 95) and then canvas (0, 0).
    KtPoint3_32f p(widgetPoint.x, float(widgetHeight) - widgetPoint.y, 0.0f);
    TransformPointInPlace(v, p);
    return KtPoint2_32f(p.x, p.y);
}

// Runs MapPoint backwards, so the flip comes last. Nothing is inverted here, so a zoom of 0 does
// not throw but puts all canvas points on one spot.
KtPoint2_32f MapCanvasToWidget(const KtPoint2_32f& canvasPoint, int widgetWidth, int widgetHeight,
                               int canvasWidth, int canvasHeight, const KtPoint2_32f& pan, float zoom,
                               double pixelAspectRatio) {
    const KtMatrix44_32f v =
        CanvasPlacement(widgetWidth, widgetHeight, canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio);
    KtPoint3_32f p(canvasPoint.x, canvasPoint.y, 0.0f);
    TransformPointInPlace(v, p);
    return KtPoint2_32f(p.x, float(widgetHeight) - p.y);
}

// The projected depth is dropped, so the result alone cannot be taken back to world space;
// MapCanvasToWorld needs a depth from its caller.
KtPoint2_32f MapWorldToCanvas(const KtPoint3_32f& worldPoint, int canvasWidth, int canvasHeight,
                              const KtMatrix44_32f& clipEye) {
    const KtPoint3_32f q =
        composition::ProjectToViewport(unsigned(canvasWidth), unsigned(canvasHeight), clipEye, worldPoint);
    return KtPoint2_32f(q.x, q.y);
}

KtPoint3_32f UnprojectCanvasPoint(int canvasWidth, int canvasHeight, const KtMatrix44_32f& clipEye,
                                  const KtPoint3_32f& canvasPoint) {
    if (!clipEye.IsInvertible())
        throw std::runtime_error("Cannot convert to world coordinates.");
    // Canvas pixels and depth go to the range -1 to 1 that the inverse clip matrix expects: on a
    // 400x200 canvas (300, 50, 0.5) becomes (0.5, -0.5, 0). Both canvas sizes are divisors and
    // must not be 0.
    const KtPoint3_32f ndc(2.0f * canvasPoint.x / float(canvasWidth) - 1.0f,
                           2.0f * canvasPoint.y / float(canvasHeight) - 1.0f, 2.0f * canvasPoint.z - 1.0f);
    return kcore::matl::TransformPoint3(clipEye.Inverted(), ndc);
}

KtPoint3_32f MapCanvasToWorld(const KtPoint3_32f& canvasPoint, int canvasWidth, int canvasHeight,
                              const KtMatrix44_32f& clipEye) {
    // Tested ahead of UnprojectCanvasPoint, which has the same test, so callers coming this way
    // get this message.
    if (!clipEye.IsInvertible())
        throw std::runtime_error("Clip eye matrix could not be inverted.");
    return UnprojectCanvasPoint(canvasWidth, canvasHeight, clipEye, canvasPoint);
}

KtPoint2_32f MapWorldToWidget(const KtPoint3_32f& worldPoint, int widgetWidth, int widgetHeight,
                              int canvasWidth, int canvasHeight, const KtPoint2_32f& pan, float zoom,
                              double pixelAspectRatio, const KtMatrix44_32f& clipEye) {
    return MapCanvasToWidget(MapWorldToCanvas(worldPoint, canvasWidth, canvasHeight, clipEye), widgetWidth,
                             widgetHeight, canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio);
}

KtPoint3_32f MapWidgetToWorld(const KtPoint3_32f& widgetPoint, int widgetWidth, int widgetHeight,
                              int canvasWidth, int canvasHeight, const KtPoint2_32f& pan, float zoom,
                              double pixelAspectRatio, const KtMatrix44_32f& clipEye) {
    // The pane mapping is flat: the depth in widgetPoint.z bypasses it and joins the canvas point
    // again below.
    const KtPoint2_32f c = MapPoint(KtPoint2_32f(widgetPoint.x, widgetPoint.y), widgetWidth, widgetHeight,
                                    canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio);
    return MapCanvasToWorld(KtPoint3_32f(c.x, c.y, widgetPoint.z), canvasWidth, canvasHeight, clipEye);
}

KtPoint2_32f FlipWidgetY(const KtPoint2_32f& point, int widgetHeight) {
    return KtPoint2_32f(point.x, float(widgetHeight) - point.y);
}

bool PickPointOnPlane(const KtPoint2_32f& widgetPoint, const KtPoint3_32f& p0, const KtPoint3_32f& p1,
                      const KtPoint3_32f& p2, int widgetWidth, int widgetHeight, int canvasWidth,
                      int canvasHeight, const KtPoint2_32f& pan, float zoom, double pixelAspectRatio,
                      const KtMatrix44_32f& clipEye, bool is3D, KtPoint3_32f& out) {
    KtPoint3_32f s0 =
        MapWidgetToWorld(KtPoint3_32f(widgetPoint.x, widgetPoint.y, 0.0f), widgetWidth, widgetHeight,
                         canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio, clipEye);
    KtPoint3_32f s1 =
        MapWidgetToWorld(KtPoint3_32f(widgetPoint.x, widgetPoint.y, 1.0f), widgetWidth, widgetHeight,
                         canvasWidth, canvasHeight, pan, zoom, pixelAspectRatio, clipEye);
    if (!is3D) {
        // A flat view's near and far points share z: cross z = 0 straight through instead.
        s0.z = 1.0f;
        s1.z = -1.0f;
    }
    // Tested before out is written, so that collinear points leave it as it was. From here on out
    // is overwritten, also on a miss.
    if (PlaneNormal(p0, p1, p2).IsTiny())
        return false;
    SegmentPlaneResult result{};
    const int r = IntersectSegmentWithPlane(s0, s1, p0, p1, p2, result);
    // When the segment lies in the plane (2), this is its near end s0.
    out = result[0];
    return r != 0;
}

int IntersectSegmentWithPlane(const KtPoint3_32f& s0, const KtPoint3_32f& s1, const KtPoint3_32f& p0,
                              const KtPoint3_32f& p1, const KtPoint3_32f& p2, SegmentPlaneResult& result) {
    KtVector3_32f n = PlaneNormal(p0, p1, p2);
    // A unit normal makes the tolerances below plain distances. A normal of exactly zero would
    // make both dot products 0 and give the result 2, which is why PickPointOnPlane turns
    // collinear points away first.
    if (!n.IsTiny())
        n.Normalise();
    return IntersectSegmentWithPlaneAt(s0, s1, n, p0, result);
}

int IntersectSegmentWithPlaneAt(const KtPoint3_32f& s0, const KtPoint3_32f& s1, const KtVector3_32f& normal,
                                const KtPoint3_32f& q, SegmentPlaneResult& result) {
    const KtVector3_32f dir = Difference(s1, s0);
    const float dn = dir.Dot(normal);
    const float dist = PlaneDistance(normal, q, s0);
    // dir is not normalised, so this compares how far the whole segment travels along the normal,
    // not an angle. From z = 1 to z = -1 through the plane z = 0 with normal (0, 0, 1), dn is -2,
    // dist is 1 and t is 0.5, the midpoint.
    if (std::fabs(dn) > 0.001f) {
        const float t = -dist / dn;
        // The small margin keeps a crossing exactly at an end from being lost to rounding, so the
        // point may lie a hair beyond the segment.
        if (t < -0.000001f || t > 1.000001f)
            return 0;
        result[0] = kcore::matl::Saxpy(t, dir, s0);
        return 1;
    }
    // The segment runs along the plane, so the distance of s0 stands for all of it.
    if (std::fabs(dist) <= 0.001f) {
        result[0] = s0;
        result[1] = s1;
        return 2;
    }
    return 0;
}

// Positive on the side the normal points to. It is a true distance only for a unit normal.
float PlaneDistance(const KtVector3_32f& normal, const KtPoint3_32f& q, const KtPoint3_32f& p) {
    return normal.Dot(Difference(p, q));
}

} // namespace oxel::ui::viewer
