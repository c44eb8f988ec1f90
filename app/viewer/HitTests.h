#pragma once
// The plane geometry of the controls' hit tests, in whatever 2D pixel space the caller works in.

#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtPoint.h>

#include <QLineF>
#include <QPointF>
#include <QRectF>

namespace oxel::ui::viewer {

// 1 when p lies on the positive side of the line from a to b, 2 on the negative side, 0 on it
// (within 0.001 of the cross product).
LORVEX_APP_API int SideOfLine(const kcore::matl::KtPoint2_32f& p, const kcore::matl::KtPoint2_32f& a,
                              const kcore::matl::KtPoint2_32f& b);
// Inside a convex quadrilateral of either winding, edges included; an edge whose ends coincide
// takes no part, so a quadrilateral without a proper edge contains nothing.
LORVEX_APP_API bool IsInsideQuad(int x, int y, const kcore::matl::KtPoint2_32f corners[4]);
// The crossing with the first edge of rect, in the order bottom, right, top, left; false and
// (0, 0) when the line crosses none (a line wholly inside crosses none).
LORVEX_APP_API bool IntersectLineRect(const QLineF& line, const QRectF& rect, QPointF& out);
LORVEX_APP_API bool IntersectLines(const QLineF& a, const QLineF& b, QPointF& out);
LORVEX_APP_API QRectF SquareAround(const kcore::matl::KtPoint2_32f& centre, float side);
LORVEX_APP_API bool IsInsideSquare(const kcore::matl::KtPoint2_32f& point,
                                   const kcore::matl::KtPoint2_32f& centre, float side);
// Strictly closer than the root of squaredRadius.
LORVEX_APP_API bool IsInsideCircle(const kcore::matl::KtPoint2_32f& point,
                                   const kcore::matl::KtPoint2_32f& centre, int squaredRadius);
// Radians from the direction of from to that of to about centre, not wrapped (-2 pi to 2 pi); 0
// when either lies on the centre.
LORVEX_APP_API float SignedAngle(const kcore::matl::KtPoint2_32f& centre,
                                 const kcore::matl::KtPoint2_32f& from, const kcore::matl::KtPoint2_32f& to);

} // namespace oxel::ui::viewer
