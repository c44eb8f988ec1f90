/*
 * Turns the closed loops of a glyph into filled triangles. A polygon takes an outer loop, accepts
 * further loops as holes when enough of their points lie inside it, and on request triangulates
 * the lot by ear clipping. For that, holes are first joined to the outer ring through bridges,
 * rightmost hole first, so that the clipper sees a single anticlockwise ring. Everything refers to
 * points by index into one vertex list: bridges add temporary copies behind its end, and these are
 * mapped back to the real vertices before the triangles are handed out. Holes must be added before
 * triangulating.
 */
#include <text/GlyphPolygon.h>
#include <text/PolyLine.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

namespace oxel::glaro::lib {

namespace {

constexpr float TwoPi = 6.2831855f;

// The tolerance is relative but has a floor from the added 1: about 1e-5 near zero and about 1e-3
// for values around 100.
bool AlmostEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::min(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

bool SamePoint(const GlyphPoint& a, const GlyphPoint& b) {
    return AlmostEqual(a.x, b.x) && AlmostEqual(a.y, b.y);
}

int Sign(float e) {
    return e > 0.0f ? 1 : (e < 0.0f ? -1 : 0);
}

// The side of q against the line from a to b: +1 right, -1 left (y up), 0 on it.
int OrientPoints(const GlyphPoint& q, const GlyphPoint& a, const GlyphPoint& b) {
    return Sign((q.x - a.x) * (b.y - a.y) - (b.x - a.x) * (q.y - a.y));
}

// The same for vertex indices, computed from the endpoint of lower index so that an edge tested in
// both directions gives exactly opposite answers.
int Orient(const GlyphPoints& points, std::int32_t q, std::int32_t a, std::int32_t b) {
    // Rounding could otherwise give a-b and b-a answers that do not cancel, and neighbouring
    // triangles would disagree about a point near their shared edge.
    if (a > b)
        return -OrientPoints(points[std::size_t(q)], points[std::size_t(b)], points[std::size_t(a)]);
    return OrientPoints(points[std::size_t(q)], points[std::size_t(a)], points[std::size_t(b)]);
}

// 1 outside, -1 strictly inside, 0 on an edge of the anticlockwise triangle a, b, c, from the three
// orientations of the point against b-c, a-c and a-b.
int TriangleTest(int againstBC, int againstAC, int againstAB) {
    // With a, b, c anticlockwise the inside lies left of b-c and a-b but right of a-c, hence the
    // opposite sign in the middle.
    if (againstBC == 1 || againstAC == -1 || againstAB == 1)
        return 1;
    if (againstBC != 0 && againstAC != 0 && againstAB == -1)
        return -1;
    return 0;
}

GlyphPoint NormalisedUnlessTiny(GlyphPoint v) {
    // A vector this short has no usable direction and is returned as it is, which also avoids
    // dividing by zero.
    if (!(std::fabs(v.x) <= 1e-5f && std::fabs(v.y) <= 1e-5f)) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        v.x /= length;
        v.y /= length;
    }
    return v;
}

// One ring position of the clipping: its vertex, its neighbours in the ring, in the convex or the
// reflex list and in the (circular) ear list.
struct RingNode {
    // The vertex is an index into the point list; the link fields below are positions in the
    // clipper's node array, with -1 for no link. One pair of list links is enough because a node
    // is in either the convex or the reflex list, not both.
    std::int32_t vertex = -1;
    bool convex = false;
    bool ear = false;
    bool inRing = true;
    std::int32_t prev = -1;
    std::int32_t next = -1;
    std::int32_t listPrev = -1;
    std::int32_t listNext = -1;
    std::int32_t earPrev = -1;
    std::int32_t earNext = -1;
};

// Cuts ears off one ring until a triangle remains. It keeps a reference to the points, which must
// outlive it, and relies on the ring being anticlockwise.
class Clipper {
public:
    Clipper(const GlyphPoints& points, const IndexRing& ring) : points_(points) {
        const std::int32_t n = std::int32_t(ring.size());
        nodes_.resize(ring.size());
        for (std::int32_t i = 0; i < n; ++i) {
            nodes_[std::size_t(i)].vertex = ring[std::size_t(i)];
            nodes_[std::size_t(i)].prev = (i + n - 1) % n;
            nodes_[std::size_t(i)].next = (i + 1) % n;
        }
        // A second pass, because the convexity test reads the neighbours' vertices, which are
        // complete only after the first.
        for (std::int32_t i = 0; i < n; ++i) {
            RingNode& node = nodes_[std::size_t(i)];
            node.convex = IsConvex(i);
            Append(node.convex ? convex_ : reflex_, i);
        }
    }

    void Clip(std::vector<std::int32_t>& triangles) {
        const std::int32_t n = std::int32_t(nodes_.size());
        if (n < 3)
            return;
        // Without reflex vertices the ring is convex and a fan from position 0 covers it: five
        // vertices give (0,1,2), (0,2,3), (0,3,4).
        if (reflex_.head < 0) {
            for (std::int32_t i = 1; i + 1 < n; ++i)
                Emit(triangles, 0, i, i + 1);
            return;
        }
        for (std::int32_t i = convex_.head; i >= 0; i = nodes_[std::size_t(i)].listNext)
            if (IsEar(i))
                AddEar(i, -1);
        std::int32_t remaining = n;
        while (earHead_ >= 0) {
            const std::int32_t e = earHead_;
            RingNode& ear = nodes_[std::size_t(e)];
            const std::int32_t p = ear.prev;
            const std::int32_t q = ear.next;
            Emit(triangles, p, e, q);
            // The ear leaves the ring before its neighbours are examined again, so that their
            // tests see the new edge p-q.
            nodes_[std::size_t(p)].next = q;
            nodes_[std::size_t(q)].prev = p;
            ear.inRing = false;
            Remove(ear.convex ? convex_ : reflex_, e);
            --remaining;
            if (remaining == 3) {
                // Whichever node is picked, the last triangle has the same three corners in the
                // same winding; the choice decides just which corner comes first.
                std::int32_t x = ear.earNext;
                if (x == e || !nodes_[std::size_t(x)].inRing)
                    x = q;
                Emit(triangles, nodes_[std::size_t(x)].prev, x, nodes_[std::size_t(x)].next);
                return;
            }
            for (const std::int32_t neighbour : {p, q})
                Reexamine(neighbour);
            // The next ear becomes the head. A degenerate ring can run out of ears before three
            // vertices remain: the triangles made so far are kept.
            RemoveEar(e);
        }
    }

private:
    struct List {
        std::int32_t head = -1;
        std::int32_t tail = -1;
    };

    std::int32_t Vertex(std::int32_t position) const { return nodes_[std::size_t(position)].vertex; }

    // Takes ring positions and writes vertex indices, which may still be those of bridge copies.
    void Emit(std::vector<std::int32_t>& triangles, std::int32_t a, std::int32_t b, std::int32_t c) const {
        triangles.push_back(Vertex(a));
        triangles.push_back(Vertex(b));
        triangles.push_back(Vertex(c));
    }

    bool IsConvex(std::int32_t i) const {
        const RingNode& node = nodes_[std::size_t(i)];
        // A convex vertex lies to the right of the line from its predecessor to its successor.
        // Collinear vertices give 0 and so count as reflex.
        return Orient(points_, node.vertex, Vertex(node.prev), Vertex(node.next)) == 1;
    }

    // Tests whether the triangle cut off at this node is free of other ring vertices. Checking the
    // reflex ones is enough, since a ring that reaches into the triangle has a reflex vertex
    // there.
    bool IsEar(std::int32_t i) const {
        if (reflex_.head < 0)
            return true;
        const RingNode& node = nodes_[std::size_t(i)];
        const std::int32_t a = Vertex(node.prev), b = node.vertex, c = Vertex(node.next);
        const GlyphPoint& pa = points_[std::size_t(a)];
        const GlyphPoint& pb = points_[std::size_t(b)];
        const GlyphPoint& pc = points_[std::size_t(c)];
        // A point outside the triangle's bounding box is outside the triangle: most reflex points
        // of a glyph loop are, and the box costs four comparisons.
        const float minX = std::min({pa.x, pb.x, pc.x}), maxX = std::max({pa.x, pb.x, pc.x});
        const float minY = std::min({pa.y, pb.y, pc.y}), maxY = std::max({pa.y, pb.y, pc.y});
        for (std::int32_t r = reflex_.head; r >= 0; r = nodes_[std::size_t(r)].listNext) {
            if (r == i || r == node.prev || r == node.next)
                continue;
            const std::int32_t v = Vertex(r);
            const GlyphPoint& pv = points_[std::size_t(v)];
            if (pv.x < minX || pv.x > maxX || pv.y < minY || pv.y > maxY)
                continue;
            // Bridges put the same point into the ring twice under different indices. A copy of a
            // corner touches the triangle without obstructing it, and would block valid ears if it
            // were tested.
            if (SamePoint(pv, pa) || SamePoint(pv, pb) || SamePoint(pv, pc))
                continue;
            // A result of 0, a vertex on the triangle's edge, blocks the ear just as one strictly
            // inside does.
            if (TriangleTest(Orient(points_, v, b, c), Orient(points_, v, a, c), Orient(points_, v, a, b)) !=
                1)
                return false;
        }
        return true;
    }

    // Updates a neighbour of a clipped ear, whose angle has changed. The node moves between the
    // convex and reflex lists first, because the ear test walks the reflex list.
    void Reexamine(std::int32_t i) {
        RingNode& node = nodes_[std::size_t(i)];
        const bool convex = IsConvex(i);
        if (convex != node.convex) {
            Remove(node.convex ? convex_ : reflex_, i);
            node.convex = convex;
            Append(convex ? convex_ : reflex_, i);
        }
        if (!node.ear) {
            // Inserting before the head puts the new ear at the end of the circle. The ear being
            // clipped is still the head at this point, so the circle cannot be empty.
            if (convex && IsEar(i))
                AddEar(i, earHead_);
        } else if (!convex || !IsEar(i)) {
            RemoveEar(i);
        }
    }

    void Append(List& list, std::int32_t i) {
        RingNode& node = nodes_[std::size_t(i)];
        node.listPrev = list.tail;
        node.listNext = -1;
        if (list.tail >= 0)
            nodes_[std::size_t(list.tail)].listNext = i;
        else
            list.head = i;
        list.tail = i;
    }

    // The list passed must be the one that holds the node, or the wrong head or tail is changed.
    void Remove(List& list, std::int32_t i) {
        RingNode& node = nodes_[std::size_t(i)];
        if (node.listPrev >= 0)
            nodes_[std::size_t(node.listPrev)].listNext = node.listNext;
        else
            list.head = node.listNext;
        if (node.listNext >= 0)
            nodes_[std::size_t(node.listNext)].listPrev = node.listPrev;
        else
            list.tail = node.listPrev;
        node.listPrev = node.listNext = -1;
    }

    // Links the ear in just before `before` (at the end of the circle when -1 or no head).
    void AddEar(std::int32_t i, std::int32_t before) {
        RingNode& node = nodes_[std::size_t(i)];
        node.ear = true;
        if (earHead_ < 0) {
            node.earPrev = node.earNext = i;
            earHead_ = i;
            return;
        }
        // In a circle, before the head is the same as at the end: with ears A, B, C and head A, a
        // new D goes between C and A.
        const std::int32_t next = before >= 0 ? before : earHead_;
        const std::int32_t prev = nodes_[std::size_t(next)].earPrev;
        node.earPrev = prev;
        node.earNext = next;
        nodes_[std::size_t(prev)].earNext = i;
        nodes_[std::size_t(next)].earPrev = i;
    }

    void RemoveEar(std::int32_t i) {
        RingNode& node = nodes_[std::size_t(i)];
        if (!node.ear)
            return;
        node.ear = false;
        // A node that is its own successor is the last ear; emptying the circle ends the clipping
        // loop.
        if (node.earNext == i) {
            earHead_ = -1;
        } else {
            nodes_[std::size_t(node.earPrev)].earNext = node.earNext;
            nodes_[std::size_t(node.earNext)].earPrev = node.earPrev;
            if (earHead_ == i)
                earHead_ = node.earNext;
        }
    }

    const GlyphPoints& points_;
    std::vector<RingNode> nodes_;
    List convex_;
    List reflex_;
    std::int32_t earHead_ = -1;
};

// Joins one hole into the ring through a bridge from its rightmost vertex to the ring vertex the
// ray towards +x sees; false (ring unchanged) when the ray meets no edge.
bool BridgeHole(GlyphPoints& points, IndexRing& ring, const IndexRing& hole, std::int32_t count,
                std::map<std::int32_t, std::int32_t>& duplicates) {
    // On equal x the first such vertex is kept.
    std::size_t m = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
        if (points[std::size_t(hole[i])].x > points[std::size_t(hole[m])].x)
            m = i;
    const GlyphPoint M = points[std::size_t(hole[m])];
    const std::size_t r = ring.size();
    if (r == 0)
        return false;

    float best = FLT_MAX;
    std::int32_t hitEdge = -1;   // ring position q of the edge q-1 -> q
    std::int32_t hitVertex = -1; // ring position, or -1 inside the edge
    for (std::size_t q = 0; q < r; ++q) {
        const std::size_t p = (q + r - 1) % r;
        const GlyphPoint a = points[std::size_t(ring[p])] - M;
        const GlyphPoint b = points[std::size_t(ring[q])] - M;
        // Only edges rising from on or below the ray to on or above it count. On an anticlockwise
        // ring these have the interior on their left, which is where the hole lies.
        if (!(a.y <= 0.0f && b.y >= 0.0f))
            continue;
        float offset;
        std::int32_t vertex;
        if (a.y == 0.0f && b.y == 0.0f) {
            // An edge lying along the ray is met at its end with the smaller x.
            const bool first = a.x < b.x;
            offset = first ? a.x : b.x;
            vertex = std::int32_t(first ? p : q);
        } else if (a.y == 0.0f) {
            offset = a.x;
            vertex = std::int32_t(p);
        } else if (b.y == 0.0f) {
            offset = b.x;
            vertex = std::int32_t(q);
        } else {
            // Interpolates where the edge crosses y = 0 relative to M: from (4,-1) to (6,3) the
            // fraction is 0.25 and the offset 4.5.
            offset = a.x + (a.y / (a.y - b.y)) * (b.x - a.x);
            vertex = -1;
        }
        if (offset >= 0.0f && offset < best) {
            best = offset;
            hitEdge = std::int32_t(q);
            hitVertex = vertex;
        }
    }
    if (hitEdge < 0)
        return false;

    std::int32_t bridge;
    if (hitVertex >= 0) {
        // The ray runs straight into a ring vertex, so that vertex is visible and needs no search.
        bridge = hitVertex;
    } else {
        const std::size_t q = std::size_t(hitEdge);
        const std::size_t p = (q + r - 1) % r;
        const GlyphPoint I(M.x + best, M.y);
        // The edge's end with the larger x is a first candidate, but other ring vertices may stand
        // between it and M. Those would lie in the triangle M, I, Q, so the loop below looks for a
        // better one there.
        bridge = points[std::size_t(ring[p])].x > points[std::size_t(ring[q])].x ? std::int32_t(p)
                                                                                 : std::int32_t(q);
        const GlyphPoint Q = points[std::size_t(ring[std::size_t(bridge)])];
        float dx = Q.x - M.x, dy = Q.y - M.y;
        float l2 = dx * dx + dy * dy;
        // The squared cosine of the angle to the ray spares a square root. It orders angles
        // correctly because points of the triangle do not lie left of M: (3,4) gives 0.36, while
        // (4,3) gives 0.64 and is preferred.
        float c2 = dx * dx / l2;
        // The triangle M, I, Q taken anticlockwise, whichever side of the ray Q lies on.
        GlyphPoint t1 = I, t2 = Q;
        if ((I.x - M.x) * (Q.y - M.y) - (I.y - M.y) * (Q.x - M.x) < 0.0f)
            std::swap(t1, t2);
        for (std::size_t k = 0; k < r; ++k) {
            if (std::int32_t(k) == bridge)
                continue;
            const std::int32_t v = ring[k];
            const std::int32_t before = ring[(k + r - 1) % r];
            const std::int32_t after = ring[(k + 1) % r];
            // Convex vertices cannot be what hides the candidate, so they are passed over.
            if (Orient(points, v, before, after) == 1)
                continue;
            const GlyphPoint& P = points[std::size_t(v)];
            if (TriangleTest(OrientPoints(P, t1, t2), OrientPoints(P, M, t2), OrientPoints(P, M, t1)) == 1)
                continue;
            dx = P.x - M.x;
            dy = P.y - M.y;
            const float length2 = dx * dx + dy * dy;
            const float cosine2 = dx * dx / length2;
            // The smallest angle to the ray wins, and the nearer vertex on a tie, so that the
            // bridge crosses no ring edge.
            if (cosine2 > c2 || (cosine2 == c2 && length2 < l2)) {
                bridge = std::int32_t(k);
                c2 = cosine2;
                l2 = length2;
            }
        }
    }

    const std::int32_t bridgeVertex = ring[std::size_t(bridge)];
    // A bridge may end at a copy made for an earlier hole. Resolving it here keeps the map one
    // level deep, so a single lookup later finds the real vertex.
    auto source = [&duplicates](std::int32_t index) {
        const auto found = duplicates.find(index);
        return found == duplicates.end() ? index : found->second;
    };
    // The two slots from count on must exist already; the caller sizes the list for two copies per
    // hole.
    points[std::size_t(count)] = M;
    points[std::size_t(count) + 1] = points[std::size_t(bridgeVertex)];
    duplicates[count] = source(hole[m]);
    duplicates[count + 1] = source(bridgeVertex);

    IndexRing joined;
    joined.reserve(ring.size() + hole.size() + 2);
    // The path goes to the bridge vertex, round the hole from M, and back over the copies. Ring 0
    // 1 2 3 with bridge position 2, hole 4 5 6 starting at 5 and count 7 becomes 0 1 2 5 6 4 7 8
    // 3.
    joined.insert(joined.end(), ring.begin(), ring.begin() + bridge + 1);
    for (std::size_t i = 0; i < hole.size(); ++i)
        joined.push_back(hole[(m + i) % hole.size()]);
    joined.push_back(count);
    joined.push_back(count + 1);
    joined.insert(joined.end(), ring.begin() + bridge + 1, ring.end());
    ring = std::move(joined);
    return true;
}

} // namespace

GlyphPolygon::GlyphPolygon(const PolyLine& line, float scale) : loadScale(scale) {
    // The points are stored in reverse order, as they are for holes, so the outer loop and its
    // holes keep their windings relative to each other.
    vertices.assign(line.points.rbegin(), line.points.rend());
    outerRing.resize(vertices.size());
    float sumX = 0.0f, sumY = 0.0f;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        outerRing[i] = std::int32_t(i);
        sumX += vertices[i].x;
        sumY += vertices[i].y;
    }
    // This is the mean of the outer loop's points, not the centre of its area, and holes added
    // later do not move it. It is the fixed point of the scaling in Triangulate.
    if (!vertices.empty())
        centroid = GlyphPoint(sumX / float(vertices.size()), sumY / float(vertices.size()));
}

// Takes the points in the order given, without the reversal.
GlyphPolygon::GlyphPolygon(const GlyphPoints& outer, float scale) : vertices(outer), loadScale(scale) {
    outerRing.resize(vertices.size());
    float sumX = 0.0f, sumY = 0.0f;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        outerRing[i] = std::int32_t(i);
        sumX += vertices[i].x;
        sumY += vertices[i].y;
    }
    if (!vertices.empty())
        centroid = GlyphPoint(sumX / float(vertices.size()), sumY / float(vertices.size()));
}

// Even-odd test with a ray towards +x: crossing an edge flips the answer. An edge includes its
// lower end but not its upper one, so a loop passing through a vertex at the ray's height is
// counted once there.
bool GlyphPolygon::Contains(const GlyphPoint& point) const {
    const std::size_t n = vertices.size();
    bool inside = false;
    const double px = point.x, py = point.y;
    for (std::size_t i = 0; i < n; ++i) {
        const GlyphPoint& a = vertices[(i + n - 1) % n];
        const GlyphPoint& b = vertices[i];
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        if (ay <= py) {
            // The side test avoids a division. Its products are formed in double and compared as
            // floats, so differences below float precision count as no crossing.
            if (py < by && float((py - by) * (ax - bx)) < float((px - bx) * (ay - by)))
                inside = !inside;
        } else {
            const bool skip =
                by >= py && std::fabs(py - by) > 1e-12 * std::min(std::fabs(py) + 1.0, std::fabs(by) + 1.0);
            if (!skip && float((px - bx) * (ay - by)) < float((py - by) * (ax - bx)))
                inside = !inside;
        }
    }
    return inside;
}

// Takes the loop as a hole if enough of its points are inside, otherwise returns false with the
// polygon unchanged. Hole vertices go behind the existing ones, so indices already handed out stay
// valid.
bool GlyphPolygon::TryAddHole(const PolyLine& line) {
    const std::size_t n = line.points.size();
    if (n == 0)
        return false;
    std::size_t inside = 0;
    for (const GlyphPoint& p : line.points)
        if (Contains(p))
            ++inside;
    if (inside < HoleThreshold(n))
        return false;
    IndexRing ring;
    ring.reserve(n);
    for (auto p = line.points.rbegin(); p != line.points.rend(); ++p) {
        ring.push_back(std::int32_t(vertices.size()));
        vertices.push_back(*p);
    }
    holes.push_back(std::move(ring));
    return true;
}

std::size_t HoleThreshold(std::size_t points) {
    const std::size_t half = (points + 1) / 2;
    // Half the points rounded up, but at least 3: 5 points need 3 and 9 need 5. A loop of one or
    // two points can therefore not qualify.
    return half < 4 ? 3 : half;
}

// Moves cur to the left of the path prev, cur, next, which is the inside of an anticlockwise loop,
// so that it ends up d away from both edges.
GlyphPoint Nudge(const GlyphPoint& prev, const GlyphPoint& cur, const GlyphPoint& next, float d) {
    const GlyphPoint u = NormalisedUnlessTiny(next - cur);
    const GlyphPoint v = NormalisedUnlessTiny(cur - prev);
    const GlyphPoint nu(-u.y, u.x);
    const GlyphPoint nv(-v.y, v.x);
    const GlyphPoint bisector = NormalisedUnlessTiny((nu + nv) * 0.5f);

    const GlyphPoint toNext = next - cur;
    const GlyphPoint toPrev = prev - cur;
    const float lengths = std::sqrt(toNext.x * toNext.x + toNext.y * toNext.y) *
                          std::sqrt(toPrev.x * toPrev.x + toPrev.y * toPrev.y);
    float angle = 0.0f;
    // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
    if (lengths != 0.0f)
        angle = std::acos(std::clamp((toNext.x * toPrev.x + toNext.y * toPrev.y) / lengths, -1.0f, 1.0f));
    // The acos result does not tell left turns from right turns. The signed area does: when it is
    // not positive, the angle on the left side is the full turn minus the one found.
    if (prev.x * cur.y - prev.y * cur.x + (prev.y - cur.y) * next.x - (prev.x - cur.x) * next.y <= 0.0f)
        angle = TwoPi - angle;

    // Below 60 or above 350 degrees the bisector is a poor guide, so the point moves along the
    // normal of the incoming edge by d itself.
    if (angle < 1.0471976f || angle > 6.1086526f)
        return cur + nv * d;
    const float s = std::sin(angle / 2.0f);
    // At a right angle s is 0.7071, so d = 0.1 becomes 0.1414 along the bisector: for (0,0),
    // (1,0), (1,1) the middle point moves to (0.9, 0.1).
    if (std::fabs(s) >= 0.017452406f)
        d /= s;
    return cur + bisector * d;
}

// Rebuilds both result lists from scratch; with fewer than three vertices they stay empty.
void GlyphPolygon::Triangulate() {
    triangleIndices.clear();
    triangleVertices.clear();
    const std::size_t n = vertices.size();
    if (n == 3) {
        triangleIndices = {0, 1, 2};
    } else if (n > 3) {
        // The shifts go into a copy used for clipping alone. Indices are the same in both lists,
        // so the triangles are still drawn at the unshifted positions.
        GlyphPoints nudged = vertices;
        std::vector<bool> matched(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                // Vertices less than or exactly half a unit apart in both x and y are a pair:
                // (0.3, 0.2) apart counts, (0.6, 0) does not. The earlier one is shifted, computed
                // from unshifted neighbours so that the order of the pairs does not matter.
                if (matched[j] || std::fabs(vertices[j].x - vertices[i].x) > 0.5f ||
                    std::fabs(vertices[j].y - vertices[i].y) > 0.5f)
                    continue;
                matched[j] = true;
                nudged[i] = Nudge(vertices[(i + n - 1) % n], vertices[i], vertices[(i + 1) % n], 0.1f);
                break;
            }
        }
        EarClippingTriangulator::Triangulate(nudged, outerRing, holes, triangleIndices);
    }
    triangleVertices.reserve(triangleIndices.size() * 2);
    for (const std::int32_t k : triangleIndices) {
        const GlyphPoint& v = vertices[std::size_t(k)];
        // Scales about the centroid: x = 14 with centroid 10 and scale 0.5 gives 12. The stored
        // vertices keep their size.
        triangleVertices.push_back((v.x - centroid.x) * loadScale + centroid.x);
        triangleVertices.push_back((v.y - centroid.y) * loadScale + centroid.y);
    }
}

// Appends to the triangle list without clearing it. An outer ring with an index out of range adds
// nothing, and a hole that is empty or has such an index is left out.
void EarClippingTriangulator::Triangulate(const GlyphPoints& vertices, const IndexRing& outer,
                                          const std::vector<IndexRing>& holes,
                                          std::vector<std::int32_t>& triangles) {
    const std::int32_t vertexCount = std::int32_t(vertices.size());
    auto valid = [vertexCount](const IndexRing& ring) {
        return std::all_of(ring.begin(), ring.end(),
                           [vertexCount](std::int32_t i) { return i >= 0 && i < vertexCount; });
    };
    if (!valid(outer))
        return;
    GlyphPoints points = vertices;
    points.resize(vertices.size() + 2 * holes.size());

    std::vector<std::pair<float, std::size_t>> order;
    for (std::size_t h = 0; h < holes.size(); ++h) {
        if (holes[h].empty() || !valid(holes[h]))
            continue;
        float key = -FLT_MAX;
        for (const std::int32_t i : holes[h])
            key = std::max(key, vertices[std::size_t(i)].x);
        order.emplace_back(key, h);
    }
    // Sorted by rightmost x and walked from the back. A hole's ray runs to the right, so holes it
    // could meet there have to be part of the ring already.
    std::sort(order.begin(), order.end());

    IndexRing ring = outer;
    std::map<std::int32_t, std::int32_t> duplicates;
    std::int32_t count = vertexCount;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // A hole that no ray reaches is left out and the ring kept.
        if (BridgeHole(points, ring, holes[it->second], count, duplicates))
            count += 2;
    }

    const std::size_t first = triangles.size();
    if (!ring.empty())
        Clipper(points, ring).Clip(triangles);
    if (!duplicates.empty()) {
        // Copies have indices past the caller's vertices and must be replaced. Entries from before
        // this call are left alone.
        for (std::size_t i = first; i < triangles.size(); ++i) {
            const auto found = duplicates.find(triangles[i]);
            if (found != duplicates.end())
                triangles[i] = found->second;
        }
    }
}

} // namespace oxel::glaro::lib
