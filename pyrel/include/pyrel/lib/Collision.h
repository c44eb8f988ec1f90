#pragma once
// The colliders' answers built from the face tests: whether a segment crosses a box, where a moving
// particle enters it, whether a moving face swept over a point, and how several hits become one
// contact. Every operation is static, writes its outputs only when it answers true, and keeps its
// working lists and its random generator local to the call.

#include <pyrel/PyrelApi.h>
#include <pyrel/lib/Contact.h>
#include <pyrel/lib/Intersection.h>
#include <pyrel/lib/Quad3D.h>

#include <cstddef>

namespace oxel::pyrel::lib {

using ContactList = kcore::KtList<Contact>;
using RankedNormalList = kcore::KtList<RankedNormal>;

class PYREL_API Collision {
public:
    // Whether the segment a-b crosses some unit face, in either direction.
    static bool IsMaskingCuboid(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,
                                const QuadList& faces);
    // Motion from a to b entering the faces from their front: the contact nearest to a and the
    // (merged) normal of the faces entered there.
    static bool IsCollidingWithCuboid(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,
                                      const QuadList& faces, kcore::matl::KtPoint3_32f& point,
                                      kcore::matl::KtVector3_32f& normal);
    // The same with the segment's box (Intersection::BoxOfSegment of a and b widened), for a caller
    // that has made it already.
    static bool IsCollidingWithCuboid(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,
                                      const Intersection::SegmentBox& box, const QuadList& faces,
                                      kcore::matl::KtPoint3_32f& point, kcore::matl::KtVector3_32f& normal);
    // Whether the face that moved from previous to current passed over p; point is then p pushed
    // back onto the current face's plane.
    static bool IsSweptByQuad(const kcore::matl::KtPoint3_32f& p, const Quad3D& previous,
                              const Quad3D& current, kcore::matl::KtPoint3_32f& point);
    // Face i of previous paired with face i of current; the farthest of the swept contacts.
    static bool IsSweptByCuboid(const kcore::matl::KtPoint3_32f& p, const QuadList& previous,
                                const QuadList& current, kcore::matl::KtPoint3_32f& point,
                                kcore::matl::KtVector3_32f& normal);
    // The first contact at the smallest (largest) float distance from reference, with the merged
    // normal of all contacts at exactly that distance. contacts must not be empty.
    static Contact NearestContact(const kcore::matl::KtPoint3_32f& reference, const ContactList& contacts);
    static Contact FarthestContact(const kcore::matl::KtPoint3_32f& reference, const ContactList& contacts);
    // The same over count contacts in a row (count > 0), so that a caller need not copy them into a list.
    static Contact NearestContact(const kcore::matl::KtPoint3_32f& reference, const Contact* contacts,
                                  std::size_t count);
    static Contact FarthestContact(const kcore::matl::KtPoint3_32f& reference, const Contact* contacts,
                                   std::size_t count);
    // The sum of the distinct normals (equal within 1e-5 counts as one), unit length unless the sum
    // is within 1e-5 of zero. normals must not be empty.
    static kcore::matl::KtVector3_32f MergedNormal(RankedNormalList normals);

    // The one-sided pre-test of a face: a unit face that the motion a to b runs against, from its
    // front toward its back.
    static bool IsApproachingFace(const KtPoint3_64f& a, const KtPoint3_64f& b, const Quad3D& face);
};

} // namespace oxel::pyrel::lib
