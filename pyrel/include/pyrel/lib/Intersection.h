#pragma once
// Segment and ray tests against the faces of the colliders. Every operation is static and keeps its
// working values local, so the tests may run on several threads over the same faces.

#include <pyrel/PyrelApi.h>
#include <pyrel/lib/Quad3D.h>

namespace oxel::pyrel::lib {

using PointList = kcore::KtList<kcore::matl::KtPoint3_32f>;
using PointList64 = kcore::KtList<KtPoint3_64f>;

class PYREL_API Intersection {
public:
    // The slack of the tests on the barycentric terms, the segment's ends and a ray's start.
    static constexpr double Slack = 0.01;
    // normal . (point - c0): positive in front of the face.
    static double SignedDistanceToQuad(const KtPoint3_64f& point, const Quad3D& face);
    // The segment p0-p1 against one triangle of a face with the face's unit normal. The segment
    // may stop up to 0.01 short of the triangle at either end and still hit it; a segment within
    // 0.001 of parallel (or of zero length) never hits. A hit appends one point.
    static bool SegmentIntersectingTriangle(const KtPoint3_64f& p0, const KtPoint3_64f& p1,
                                            const Triangle3D& triangle, const KtVector3_64f& normal,
                                            PointList& hits);
    // Both triangles of the face, always both: a segment through the diagonal gives two points.
    static bool SegmentIntersectingQuad(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                        PointList& hits);
    // The same points in place, first triangle first: their number (0 to 2).
    static int SegmentHitsOnQuad(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                 kcore::matl::KtPoint3_32f (&hits)[2]);
    // The same for a segment whose box is known to reach the face (SegmentMissesReach said no).
    static int SegmentHitsOnQuadInReach(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face,
                                        kcore::matl::KtPoint3_32f (&hits)[2]);
    // Whether the segment stays clear of the box in which the segment tests of the face can hit:
    // then neither triangle is hit. A segment tried against many faces makes its box once.
    struct SegmentBox {
        KtPoint3_64f low, high;
        double largest = 0.0; // the largest magnitude of a coordinate
    };
    static SegmentBox BoxOfSegment(const KtPoint3_64f& p0, const KtPoint3_64f& p1);
    static bool SegmentMissesReach(const SegmentBox& segment, const SegmentReach& reach);
    static bool SegmentMissesReach(const KtPoint3_64f& p0, const KtPoint3_64f& p1, const Quad3D& face);
    // That box of a face (Quad3D::Reach, for its constructor), and of several faces together (empty
    // for none), so that a box's faces are passed over with one test.
    static SegmentReach ReachOf(const Quad3D& face);
    static SegmentReach ReachOf(const QuadList& faces);
    // The ray from origin along direction (not normalised) against one triangle.
    static bool RayIntersectingTriangle(const KtPoint3_64f& origin, const KtVector3_64f& direction,
                                        const Triangle3D& triangle, const KtVector3_64f& normal,
                                        PointList64& hits);
    // Empties hits, then collects the ray's hits with both triangles of every face, in order.
    static void RayIntersectingCuboid(const KtPoint3_64f& origin, const KtVector3_64f& direction,
                                      const QuadList& faces, PointList64& hits);
    // Whether two points agree within 1e-12 (relative) in all three components.
    static bool HasDuplicatePoints(const PointList64& points);
};

// Inline: every segment test of a step starts with these two, and most end there.
inline Intersection::SegmentBox Intersection::BoxOfSegment(const KtPoint3_64f& p0, const KtPoint3_64f& p1) {
    // A segment with a NaN or an infinity has no direction and never hits, whatever the box says.
    SegmentBox box;
    for (int k = 0; k < 3; ++k) {
        box.low[k] = p0[k] < p1[k] ? p0[k] : p1[k];
        box.high[k] = p0[k] < p1[k] ? p1[k] : p0[k];
        const double m =
            std::fabs(box.low[k]) < std::fabs(box.high[k]) ? std::fabs(box.high[k]) : std::fabs(box.low[k]);
        box.largest = box.largest < m ? m : box.largest;
    }
    return box;
}

inline bool Intersection::SegmentMissesReach(const SegmentBox& segment, const SegmentReach& reach) {
    // A hit lies on the segment stretched by Slack at both ends.
    const double widen = Slack * (1.0 + 1e-9) + reach.RoundingScale * (1.0 + segment.largest);
    for (int k = 0; k < 3; ++k)
        if (segment.low[k] - widen > reach.High[k] || segment.high[k] + widen < reach.Low[k])
            return true;
    return false;
}

} // namespace oxel::pyrel::lib
