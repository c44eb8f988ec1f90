/*
 * Gathers points and rectangles into a floating-point box in window coordinates and turns it into
 * whole pixels on request. Clip points are divided by w and mapped through the viewport, then
 * widen the same four extremes that rectangles widen. One flag records that something was added,
 * another that the box has given up and means the whole target; once that second flag is set,
 * nothing clears it. The rectangle operations do their sums in 64 bits, so an edge near the 32-bit
 * limit does not wrap.
 */
#include <geometry/ScreenBox.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

namespace {

// Below this w a point is taken as on the eye plane: its projection is unbounded.
constexpr double kSmallestW = 1e-6;

} // namespace

bool PixelRect::Contains(const PixelRect& other) const {
    // An empty rectangle lies inside any other, even another empty one, so this test comes first.
    if (other.Empty())
        return true;
    return !Empty() && other.x >= x && other.y >= y &&
           std::int64_t(other.x) + other.width <= std::int64_t(x) + width &&
           std::int64_t(other.y) + other.height <= std::int64_t(y) + height;
}

PixelRect PixelRect::Intersection(const PixelRect& other) const {
    if (Empty() || other.Empty())
        return {};
    const std::int64_t left = std::max(x, other.x), bottom = std::max(y, other.y);
    const std::int64_t right = std::min(std::int64_t(x) + width, std::int64_t(other.x) + other.width);
    const std::int64_t top = std::min(std::int64_t(y) + height, std::int64_t(other.y) + other.height);
    // Rectangles that only touch share no pixel: x 0 with width 4 and x 4 with width 2 give left 4
    // and right 4, hence empty.
    if (right <= left || top <= bottom)
        return {};
    return {std::int32_t(left), std::int32_t(bottom), std::int32_t(right - left), std::int32_t(top - bottom)};
}

PixelRect PixelRect::Union(const PixelRect& other) const {
    // Empty operands are left out before the minimum is taken; otherwise a default one at (0, 0)
    // would stretch the result to the origin.
    if (other.Empty())
        return *this;
    if (Empty())
        return other;
    const std::int32_t left = std::min(x, other.x), bottom = std::min(y, other.y);
    const std::int64_t right = std::max(std::int64_t(x) + width, std::int64_t(other.x) + other.width);
    const std::int64_t top = std::max(std::int64_t(y) + height, std::int64_t(other.y) + other.height);
    return {left, bottom, std::int32_t(right - left), std::int32_t(top - bottom)};
}

void ScreenBox::AddWindowPoint(double x, double y, double radius) {
    // A NaN would simply lose the comparisons in min and max and vanish from the box, so it has to
    // be caught here.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) {
        whole_ = true;
        return;
    }
    radius = std::fabs(radius);
    // The first point sets the extremes outright, because their initial zeros would pull the box
    // to the origin.
    if (!any_) {
        minX_ = x - radius, maxX_ = x + radius, minY_ = y - radius, maxY_ = y + radius;
        any_ = true;
        return;
    }
    minX_ = std::min(minX_, x - radius);
    maxX_ = std::max(maxX_, x + radius);
    minY_ = std::min(minY_, y - radius);
    maxY_ = std::max(maxY_, y + radius);
}

void ScreenBox::AddClipPoint(const float clip[4], const PixelRect& viewport, float radius) {
    const double w = clip[3];
    // Written as a negated comparison so that a NaN w also ends up here.
    if (!(w >= kSmallestW)) {
        whole_ = true;
        return;
    }
    // Maps -1..1 onto the viewport: ndcX 0.5 with x 0 and width 800 gives 600.
    const double ndcX = clip[0] / w, ndcY = clip[1] / w;
    AddWindowPoint(viewport.x + (ndcX + 1.0) * 0.5 * viewport.width,
                   viewport.y + (ndcY + 1.0) * 0.5 * viewport.height, radius);
}

void ScreenBox::AddPoints(const float* points, std::size_t count, std::size_t stride, int components,
                          const float clipFromObject[16], const PixelRect& viewport, float radius) {
    const float* m = clipFromObject;
    // Once the box is whole, further points cannot change it, so the loop stops.
    for (std::size_t i = 0; i < count && !whole_; ++i) {
        const float* p = points + i * stride;
        const double x = p[0], y = components > 1 ? p[1] : 0.0, z = components > 2 ? p[2] : 0.0,
                     w = components > 3 ? p[3] : 1.0;
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = float(m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w);
        AddClipPoint(clip, viewport, radius);
    }
}

void ScreenBox::AddRect(const PixelRect& rect) {
    const PixelRect inside = rect.Intersection(bounds_);
    if (inside.Empty())
        return;
    // Pixel edges: the far corner belongs to the last pixel inside.
    AddWindowPoint(inside.x, inside.y, 0.0);
    // Half a pixel is taken off because Rect rounds the far side up: x 10 with width 5 adds 10 and
    // 14.5, which gives right edge 15. Adding 15 itself would take in one pixel too many.
    AddWindowPoint(double(inside.x) + inside.width - 0.5, double(inside.y) + inside.height - 0.5, 0.0);
}

PixelRect ScreenBox::Rect(std::int32_t margin) const {
    // Tested before any_, since a box can become whole without a single point having been added.
    if (whole_)
        return bounds_;
    if (!any_)
        return {};
    const double grow = std::max(margin, 0);
    // Clamped before the conversion so that far-off points cannot overflow it.
    const auto clampX = [&](double v) {
        // The limits lie one pixel outside the bounds, so a far-off point stays outside and the
        // final intersection still cuts it away.
        return std::clamp(v, double(bounds_.x) - 1.0, double(bounds_.x) + bounds_.width + 1.0);
    };
    const auto clampY = [&](double v) {
        return std::clamp(v, double(bounds_.y) - 1.0, double(bounds_.y) + bounds_.height + 1.0);
    };
    // Extremes 10.2 and 14.0 with margin 2 give left floor(8.2) = 8 and right floor(16.0) + 1 =
    // 17. The added 1 makes the right edge exclusive and keeps the pixel that a point on a pixel
    // border begins.
    const double left = std::floor(clampX(minX_ - grow)), bottom = std::floor(clampY(minY_ - grow));
    const double right = std::floor(clampX(maxX_ + grow)) + 1.0, top = std::floor(clampY(maxY_ + grow)) + 1.0;
    const PixelRect box{std::int32_t(left), std::int32_t(bottom), std::int32_t(right - left),
                        std::int32_t(top - bottom)};
    return box.Intersection(bounds_);
}

} // namespace oxel::glaro::lib
