#pragma once
// The convex hull of a small set of plane points, counter-clockwise, free of duplicate and nearly
// collinear points: a Graham scan around the lowest point. Two coordinates are equal within
// 0.00001 x (1 + the smaller magnitude); a turn counts only when its cross product exceeds 0.001; an
// outline point within 0.001 of the line through its neighbours is dropped. y grows upward.

#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

class ConvexHull2D {
public:
    struct Entry {
        kcore::matl::KtPoint2_32f point;
        bool dropped = false;
        std::int32_t index = 0;
    };

    // One entry per point, in input order.
    explicit ConvexHull2D(const std::vector<kcore::matl::KtPoint2_32f>& points);

    // Writes the hull into out. With fewer than three points out is left as it was; otherwise it is
    // cleared first and ends with the hull, or empty when fewer than three hull points remain.
    void Compute(std::vector<kcore::matl::KtPoint2_32f>& out);

    // Marks the later point of every equal pair and erases the marked ones.
    void RemoveDuplicates();
    // The lowest point (the one with the greatest x among equal lowest y) becomes entry 0.
    void MovePivotToFront();
    // The entries after the pivot by angle about it, nearer first along one direction.
    void SortByAngle();
    // The scan's stack replaces the entries.
    void Scan();
    // Marks outline points within 0.001 of the line through their neighbours.
    void RemoveCollinear();
    // The turn a -> b -> c has a cross product above 0.001.
    static bool IsCounterClockwise(const kcore::matl::KtPoint2_32f& a, const kcore::matl::KtPoint2_32f& b,
                                   const kcore::matl::KtPoint2_32f& c);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace oxel::glaro::lib
