#pragma once
// The pixels a draw can touch, so that a pass around it (a clear, a copy, a resolve, a composite)
// can be limited to them instead of the whole target. Points go in through the matrix and viewport
// the draw itself uses; the box is the smallest rectangle of whole pixels holding every point
// (rounded outwards), grown by a margin and cut to the target. Whatever cannot be placed with
// certainty (a point on or behind the eye plane, a point that is not finite) makes the box the whole
// target: a box may be too large, never too small.

#include <cstddef>
#include <cstdint>

namespace oxel::glaro::lib {

// A rectangle of target pixels in GL window coordinates: (x, y) is the lower-left pixel.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    std::int64_t Area() const { return Empty() ? 0 : std::int64_t(width) * std::int64_t(height); }
    bool Contains(const PixelRect& other) const;
    // The pixels in both; empty when they do not meet.
    PixelRect Intersection(const PixelRect& other) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    PixelRect Union(const PixelRect& other) const;
    bool operator==(const PixelRect& other) const = default;
};

class ScreenBox {
public:
    // The margin for draws that sample with bilinear filtering or subdivide their edges.
    static constexpr std::int32_t DefaultMargin = 2;

    // A box of nothing yet inside `bounds` (the target's pixels).
    explicit ScreenBox(const PixelRect& bounds) : bounds_(bounds) {}

    // Adds a point in clip coordinates (x, y, z, w), mapped through `viewport` as GL maps it, with a
    // radius in pixels around it (half a point sprite's size).
    void AddClipPoint(const float clip[4], const PixelRect& viewport, float radius = 0.0f);
    // Adds `count` points of `components` coordinates (2, 3 or 4; a missing z is 0, a missing w 1),
    // `stride` floats apart, through the column-major matrix `clipFromObject` (as handed to GL).
    void AddPoints(const float* points, std::size_t count, std::size_t stride, int components,
                   const float clipFromObject[16], const PixelRect& viewport, float radius = 0.0f);
    // Adds a rectangle of pixels as it stands (cut to the bounds).
    void AddRect(const PixelRect& rect);
    // The whole target from now on.
    void MarkWhole() { whole_ = true; }

    bool Whole() const { return whole_; }
    bool Empty() const { return !whole_ && !any_; }
    // The pixels: every point's pixel rounded outwards and `margin` pixels more each way, cut to the
    // bounds; the bounds when whole; empty when nothing was added.
    PixelRect Rect(std::int32_t margin = DefaultMargin) const;

private:
    void AddWindowPoint(double x, double y, double radius);

    PixelRect bounds_;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool any_ = false;
    bool whole_ = false;
};

} // namespace oxel::glaro::lib
