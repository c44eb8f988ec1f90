#include <viewer/HitTests.h>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;

int SideOfLine(const KtPoint2_32f& p, const KtPoint2_32f& a, const KtPoint2_32f& b) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, px = p.x, py = p.y;
    float v = float(ax * by - bx * ay + px * (ay - by) + py * (bx - ax));
    if (std::fabs(v) <= 0.001f)
        v = 0.0f;
    if (v > 0.0f)
        return 1;
    if (v < 0.0f)
        return 2;
    return 0;
}

bool IsInsideQuad(int x, int y, const KtPoint2_32f corners[4]) {
    const KtPoint2_32f p{float(x), float(y)};
    bool flags[4];
    for (int i = 0; i < 4; ++i) {
        const KtPoint2_32f& start = corners[i];
        const KtPoint2_32f& end = corners[(i + 1) % 4];
        flags[i] = !start.Identical(end) && SideOfLine(p, start, end) != 2;
    }
    // Without a proper edge every flag is false and "all equal" would hold everywhere.
    const bool anyEdge = !(corners[0].Identical(corners[1]) && corners[1].Identical(corners[2]) &&
                           corners[2].Identical(corners[3]));
    return anyEdge && flags[0] == flags[1] && flags[1] == flags[2] && flags[2] == flags[3];
}

bool IntersectLineRect(const QLineF& line, const QRectF& rect, QPointF& out) {
    const QLineF edges[4] = {
        QLineF(rect.bottomLeft(), rect.bottomRight()), QLineF(rect.bottomRight(), rect.topRight()),
        QLineF(rect.topRight(), rect.topLeft()), QLineF(rect.topLeft(), rect.bottomLeft())};
    for (const QLineF& edge : edges) {
        QPointF hit;
        if (line.intersects(edge, &hit) == QLineF::BoundedIntersection) {
            out = hit;
            return true;
        }
    }
    out = QPointF(0, 0);
    return false;
}

bool IntersectLines(const QLineF& a, const QLineF& b, QPointF& out) {
    QPointF hit;
    if (a.intersects(b, &hit) == QLineF::BoundedIntersection) {
        out = hit;
        return true;
    }
    out = QPointF(0, 0);
    return false;
}

QRectF SquareAround(const KtPoint2_32f& centre, float side) {
    QRectF square(0, 0, side, side);
    square.moveCenter(QPointF(centre.x, centre.y));
    return square;
}

bool IsInsideSquare(const KtPoint2_32f& point, const KtPoint2_32f& centre, float side) {
    return SquareAround(centre, side).contains(QPointF(point.x, point.y));
}

bool IsInsideCircle(const KtPoint2_32f& point, const KtPoint2_32f& centre, int squaredRadius) {
    const double dx = double(centre.x) - double(point.x);
    const double dy = double(centre.y) - double(point.y);
    return float(dx * dx + dy * dy) < float(squaredRadius);
}

float SignedAngle(const KtPoint2_32f& centre, const KtPoint2_32f& from, const KtPoint2_32f& to) {
    kcore::matl::KtVector2_32f u(from.x - centre.x, from.y - centre.y);
    kcore::matl::KtVector2_32f w(to.x - centre.x, to.y - centre.y);
    if (u.IsZero() || w.IsZero())
        return 0.0f;
    u.Normalise();
    w.Normalise();
    return float(std::atan2(w.y, w.x) - std::atan2(u.y, u.x));
}

} // namespace oxel::ui::viewer
