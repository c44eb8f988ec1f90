/*
 * Samples outline segments into polygon points by forward differencing. The curves expand their
 * control points into polynomial coefficients and turn these, with the powers of h, into starting
 * differences; one shared loop then walks the curve by additions alone. Since end points are left
 * out, a contour's segments must be sampled in order into the same list.
 */
#include <text/GlyphCurves.h>

#include <cmath>
#include <cstddef>

namespace oxel::glaro::lib {

namespace {

// Walks the running point by the first difference and appends it whenever it has moved more than a
// pixel from the last appended point; `step` advances the differences after each move.
template <typename Step>
void ForwardDifferences(const GlyphPoint& start, float n, GlyphPoint d1, GlyphPoints& points, Step step) {
    // The bounds keep the cast to size_t in range; a NaN or huge n merely goes without the
    // reservation.
    if (n > 0.0f && n < 1.0e6f)
        points.reserve(points.size() + static_cast<std::size_t>(n));
    points.push_back(start);
    GlyphPoint last = start;
    GlyphPoint running = start;
    // For n = 5 this makes four moves, to h, 2h, 3h and 4h.
    for (int i = 0; n - 1.0f > float(i); ++i) {
        running.x += d1.x;
        running.y += d1.y;
        if (std::fabs(running.x - last.x) > 1.0f || std::fabs(running.y - last.y) > 1.0f) {
            points.push_back(running);
            last = running;
        }
        step(d1);
    }
}

} // namespace

void LinearCurve::Sample(float, float, float, float, GlyphPoints& points) const {
    points.push_back(start);
}

void QuadraticCurve::Sample(float n, float h, float h2, float, GlyphPoints& points) const {
    const float ax = p0.x - 2.0f * p1.x + p2.x;
    const float ay = p0.y - 2.0f * p1.y + p2.y;
    const float bx = 2.0f * (p1.x - p0.x);
    const float by = 2.0f * (p1.y - p0.y);
    // The curve is a*t^2 + b*t + p0, so the first move is a*h^2 + b*h and later moves grow by the
    // constant 2*a*h^2.
    const GlyphPoint d1(ax * h2 + bx * h, ay * h2 + by * h);
    const GlyphPoint d2(2.0f * ax * h2, 2.0f * ay * h2);
    ForwardDifferences(p0, n, d1, points, [&d2](GlyphPoint& d) {
        d.x += d2.x;
        d.y += d2.y;
    });
}

void CubicCurve::Sample(float n, float h, float h2, float h3, GlyphPoints& points) const {
    const float ax = 3.0f * (p1.x - p2.x) + p3.x - p0.x;
    const float ay = 3.0f * (p1.y - p2.y) + p3.y - p0.y;
    const float bx = 3.0f * (p0.x + p2.x) - 6.0f * p1.x;
    const float by = 3.0f * (p0.y + p2.y) - 6.0f * p1.y;
    const float cx = 3.0f * (p1.x - p0.x);
    const float cy = 3.0f * (p1.y - p0.y);
    const GlyphPoint d1(ax * h3 + bx * h2 + cx * h, ay * h3 + by * h2 + cy * h);
    // A cubic's second difference changes as well, by 6*a*h^3 a step, and is added to the move
    // before it grows.
    GlyphPoint d2(6.0f * ax * h3 + 2.0f * bx * h2, 6.0f * ay * h3 + 2.0f * by * h2);
    const GlyphPoint d3(6.0f * ax * h3, 6.0f * ay * h3);
    ForwardDifferences(p0, n, d1, points, [&d2, &d3](GlyphPoint& d) {
        d.x += d2.x;
        d.y += d2.y;
        d2.x += d3.x;
        d2.y += d3.y;
    });
}

} // namespace oxel::glaro::lib
