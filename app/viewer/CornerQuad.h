#pragma once
// The four corners of an axis-aligned rectangle, (-,-), (+,-), (+,+), (-,+) around its centre, as
// the tracking areas and the mask bounding box keep them; moved, scaled and turned about their
// centre while a drag runs.

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cmath>

namespace oxel::ui::viewer {

class Control;
class LineBatch;

class CornerQuad {
public:
    using Point = kcore::matl::KtPoint2_32f;

    CornerQuad() { m_corners.fill(Point(0.0f, 0.0f)); }
    // width and height are whole numbers; the callers truncate.
    static CornerQuad FromCentre(const Point& centre, int width, int height) {
        const float hw = float(width) / 2.0f;
        const float hh = float(height) / 2.0f;
        CornerQuad quad;
        quad.m_corners = {Point(centre.x - hw, centre.y - hh), Point(centre.x + hw, centre.y - hh),
                          Point(centre.x + hw, centre.y + hh), Point(centre.x - hw, centre.y + hh)};
        return quad;
    }

    const Point& Corner(int i) const { return m_corners[std::size_t(i)]; }
    const Point* Data() const { return m_corners.data(); }
    Point Centre() const {
        return Point((m_corners[0].x + m_corners[1].x + m_corners[2].x + m_corners[3].x) * 0.25f,
                     (m_corners[0].y + m_corners[1].y + m_corners[2].y + m_corners[3].y) * 0.25f);
    }
    void Translate(float dx, float dy) {
        for (Point& p : m_corners)
            p = Point(p.x + dx, p.y + dy);
    }
    void Scale(float sx, float sy) {
        const Point c = Centre();
        for (Point& p : m_corners)
            p = Point(c.x + (p.x - c.x) * sx, c.y + (p.y - c.y) * sy);
    }
    // Radians about the z axis.
    void Rotate(float angle) {
        const Point c = Centre();
        const float cs = std::cos(angle);
        const float sn = std::sin(angle);
        for (Point& p : m_corners) {
            const float x = p.x - c.x;
            const float y = p.y - c.y;
            p = Point(c.x + x * cs - y * sn, c.y + x * sn + y * cs);
        }
    }

private:
    std::array<Point, 4> m_corners;
};

// The quad's sides (2 to 3, 3 to 0, 0 to 1, 1 to 2) with its corners taken from the centre of the
// control's layer, in GL pixels; each end stops at the border of its corner's handle square, of
// the side given per corner, and a side wholly behind the near plane is left out.
void AddCornerQuadSides(const Control& control, const CornerQuad& quad,
                        const std::array<float, 4>& handleSides, LineBatch& lines);

} // namespace oxel::ui::viewer
