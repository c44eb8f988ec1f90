/*
 * Computes a convex outline of plane points by a Graham scan over one working vector, entries_.
 * Compute runs the steps in a fixed order, each relying on the one before: duplicates go, the
 * pivot moves to the front, the rest is sorted about it, the scan replaces the entries with the
 * outline, and nearly straight corners are marked. The unmarked points are then written out. Since
 * the steps rewrite entries_, a second Compute starts from the outline that the first one left.
 */
#include <geometry/ConvexHull2D.h>

#include <geometry/GeometryMath.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtPoint2_32f;

namespace {

// The cross product of the turn a -> b -> c in single precision.
float Turn(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

float SquaredDistance(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

} // namespace

ConvexHull2D::ConvexHull2D(const std::vector<KtPoint2_32f>& points) {
    entries_.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        entries_.push_back(Entry{points[k], false, std::int32_t(k)});
}

bool ConvexHull2D::IsCounterClockwise(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& c) {
    return double(Turn(a, b, c)) > 0.001;
}

// A point that is itself marked still marks later ones. If B equals A and C equals B within the
// tolerance, both go, even where C alone would differ from A.
void ConvexHull2D::RemoveDuplicates() {
    std::vector<bool> marked(entries_.size(), false);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        for (std::size_t j = i + 1; j < entries_.size(); ++j)
            if (geometry::AlmostEqual2D(entries_[i].point, entries_[j].point))
                marked[j] = true;
    // Compacts in place: kept does not pass i, so no entry is overwritten before it has been read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!marked[i])
            entries_[kept++] = entries_[i];
    entries_.resize(kept);
}

void ConvexHull2D::MovePivotToFront() {
    if (entries_.empty())
        return;
    std::size_t pivot = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const KtPoint2_32f& p = entries_[i].point;
        const KtPoint2_32f& best = entries_[pivot].point;
        // With the rightmost of the lowest points as pivot, the others lie above it or level with
        // it to the left, within half a turn, so the sign of the cross product can order them by
        // angle.
        if (p.y < best.y || (p.y == best.y && p.x > best.x))
            pivot = i;
    }
    std::swap(entries_[0], entries_[pivot]);
}

void ConvexHull2D::SortByAngle() {
    if (entries_.size() < 2)
        return;
    const KtPoint2_32f pivot = entries_[0].point;
    // The tolerance makes this comparator no strict weak order, which std::sort may not be given.
    std::stable_sort(entries_.begin() + 1, entries_.end(), [&](const Entry& a, const Entry& b) {
        const double c = double(Turn(pivot, a.point, b.point));
        if (c > 0.001)
            return true;
        // Nearer first on a shared ray lets Scan discard the nearer point when the farther one
        // arrives.
        if (std::fabs(c) <= 0.001)
            return SquaredDistance(pivot, a.point) < SquaredDistance(pivot, b.point);
        return false;
    });
}

void ConvexHull2D::Scan() {
    std::vector<KtPoint2_32f> stack;
    stack.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size() && i < 2; ++i)
        stack.push_back(entries_[i].point);
    for (std::size_t i = 2; i < entries_.size();) {
        const KtPoint2_32f& p = entries_[i].point;
        // A failed turn pops the top and tries the same point again, as i stays put. With pivot
        // (0,0), then (1,1) and (2,2), the turn is 0: (1,1) is popped, and the size test lets
        // (2,2) in with just the pivot left.
        if (stack.size() <= 1 || IsCounterClockwise(stack[stack.size() - 2], stack.back(), p)) {
            stack.push_back(p);
            ++i;
        } else {
            stack.pop_back();
        }
    }
    entries_.clear();
    for (std::size_t k = 0; k < stack.size(); ++k)
        entries_.push_back(Entry{stack[k], false, std::int32_t(k)});
}

void ConvexHull2D::RemoveCollinear() {
    const std::size_t n = entries_.size();
    if (n < 3)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const KtPoint2_32f& prev = entries_[i == 0 ? n - 1 : i - 1].point;
        const KtPoint2_32f& next = entries_[(i + 1) % n].point;
        const KtPoint2_32f& p = entries_[i].point;
        const float span = std::sqrt(SquaredDistance(prev, next));
        // Twice the area of the triangle; divided by the base it gives the height of p over the
        // line. For neighbours (0,0) and (4,0) and p (2, 0.0005) that is 0.002 / 4 = 0.0005, so p
        // is marked.
        const float area = std::fabs((prev.x - p.x) * (next.y - p.y) - (next.x - p.x) * (prev.y - p.y));
        const float distance = span == 0.0f ? 0.0f : area / span;
        // Marks without erasing, so that later points are still measured against the full outline.
        if (distance <= 0.001f)
            entries_[i].dropped = true;
    }
}

void ConvexHull2D::Compute(std::vector<KtPoint2_32f>& out) {
    // This test comes before out is cleared, which is why too few input points leave the caller's
    // vector as it was.
    if (entries_.size() < 3)
        return;
    RemoveDuplicates();
    if (entries_.size() < 2) {
        out.clear();
        return;
    }
    MovePivotToFront();
    SortByAngle();
    out.clear();
    out.reserve(entries_.size());
    Scan();
    RemoveCollinear();
    const std::size_t kept = std::size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dropped; }));
    // out is already empty here, so points that all lie on one line end as an empty hull.
    if (entries_.size() < 3 || kept < 3)
        return;
    if (IsCounterClockwise(entries_[1].point, entries_[2].point, entries_[0].point)) {
        for (const Entry& e : entries_)
            if (!e.dropped)
                out.push_back(e.point);
    } else {
        for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
            if (!e->dropped)
                out.push_back(e->point);
    }
}

} // namespace oxel::glaro::lib
