#include <pyrel/lib/Collision.h>
#include <pyrel/lib/Intersection.h>
#include <pyrel/lib/PyrelRandom.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace oxel::pyrel::lib {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

constexpr double kSlack = 0.01;
constexpr int kJitteredCasts = 5;
constexpr float kJitter = 0.1f;

// Lexicographic by x, then y, then z, with float "less than".
bool NormalBefore(const KtVector3_32f& a, const KtVector3_32f& b) {
    if (a.x < b.x)
        return true;
    if (b.x < a.x)
        return false;
    if (a.y < b.y)
        return true;
    if (b.y < a.y)
        return false;
    return a.z < b.z;
}

// The contact to keep: nearest, or with farther the farthest, from the reference. The first contact
// at the extreme distance wins; the normals of every contact at exactly that distance are merged.
// A single contact is itself, whatever its distance.
Contact Extreme(const KtPoint3_32f& reference, const Contact* contacts, std::size_t count, bool farther) {
    if (count == 1)
        return contacts[0];
    // A step meets a few contacts: their distances fit on the stack.
    constexpr std::size_t kOnStack = 8;
    float onStack[kOnStack];
    std::vector<float> onHeap(count > kOnStack ? count : 0);
    float* distance = count > kOnStack ? onHeap.data() : onStack;
    for (std::size_t i = 0; i < count; ++i)
        distance[i] = (KtVector3_32f(reference.x, reference.y, reference.z) -
                       KtVector3_32f(contacts[i].Point.x, contacts[i].Point.y, contacts[i].Point.z))
                          .Length();
    std::size_t best = 0;
    float m = distance[0];
    for (std::size_t i = 1; i < count; ++i) {
        if (farther ? distance[i] > m : distance[i] < m)
            best = i;
        m = farther ? std::fmax(m, distance[i]) : std::fmin(m, distance[i]);
    }
    RankedNormalList ranked;
    for (std::size_t i = 0; i < count; ++i) {
        const bool beyond = farther ? distance[i] < m : distance[i] > m;
        if (!beyond)
            ranked.Append(RankedNormal{distance[i], contacts[i].Normal});
    }
    return Contact{contacts[best].Point, Collision::MergedNormal(ranked)};
}

} // namespace

bool Collision::IsApproachingFace(const KtPoint3_64f& a, const KtPoint3_64f& b, const Quad3D& face) {
    return face.HasUnitNormal() && Between(a, b).Dot(face.Normal) < 0.0;
}

bool Collision::IsMaskingCuboid(const KtPoint3_32f& a, const KtPoint3_32f& b, const QuadList& faces) {
    const KtPoint3_64f A = Widen(a), B = Widen(b);
    const Intersection::SegmentBox box = Intersection::BoxOfSegment(A, B);
    PointList hits;
    for (const Quad3D& face : faces)
        if (face.HasUnitNormal() && !Intersection::SegmentMissesReach(box, face.Reach) &&
            Intersection::SegmentIntersectingQuad(A, B, face, hits))
            return true;
    return false;
}

bool Collision::IsCollidingWithCuboid(const KtPoint3_32f& a, const KtPoint3_32f& b, const QuadList& faces,
                                      KtPoint3_32f& point, KtVector3_32f& normal) {
    return IsCollidingWithCuboid(a, b, Intersection::BoxOfSegment(Widen(a), Widen(b)), faces, point, normal);
}

bool Collision::IsCollidingWithCuboid(const KtPoint3_32f& a, const KtPoint3_32f& b,
                                      const Intersection::SegmentBox& box, const QuadList& faces,
                                      KtPoint3_32f& point, KtVector3_32f& normal) {
    const KtPoint3_64f A = Widen(a), B = Widen(b);
    // A box's faces give a few hits (two a face at most): those of six faces fit on the stack.
    constexpr std::size_t kOnStack = 12;
    Contact onStack[kOnStack];
    std::vector<Contact> onHeap;
    std::size_t count = 0;
    for (const Quad3D& face : faces) {
        if (Intersection::SegmentMissesReach(box, face.Reach) || !IsApproachingFace(A, B, face))
            continue;
        KtPoint3_32f hits[2];
        const int found = Intersection::SegmentHitsOnQuadInReach(A, B, face, hits);
        for (int i = 0; i < found; ++i) {
            const Contact contact{hits[i], Narrow(face.Normal)};
            if (count < kOnStack) {
                onStack[count] = contact;
            } else {
                if (onHeap.empty())
                    onHeap.assign(onStack, onStack + kOnStack);
                onHeap.push_back(contact);
            }
            ++count;
        }
    }
    if (count == 0)
        return false;
    const Contact nearest = NearestContact(a, count <= kOnStack ? onStack : onHeap.data(), count);
    point = nearest.Point;
    normal = nearest.Normal;
    return true;
}

bool Collision::IsSweptByQuad(const KtPoint3_32f& p, const Quad3D& previous, const Quad3D& current,
                              KtPoint3_32f& point) {
    if (!previous.HasUnitNormal() || !current.HasUnitNormal())
        return false;
    const KtPoint3_64f P = Widen(p);
    const double d1 = Intersection::SignedDistanceToQuad(P, previous);
    const double d2 = Intersection::SignedDistanceToQuad(P, current);
    // Already behind the face before it moved, or still in front of it now.
    if (d1 < -kSlack || d2 > kSlack)
        return false;

    const auto& B = previous.Corners;
    const auto& A = current.Corners;
    QuadList volume;
    volume.Reserve(6);
    volume.Append(current);
    volume.Append(previous);
    volume.Append(Quad3D(B[0], B[1], A[1], A[0]));
    volume.Append(Quad3D(B[2], B[3], A[3], A[2]));
    volume.Append(Quad3D(B[1], B[2], A[2], A[1]));
    volume.Append(Quad3D(B[3], B[0], A[0], A[3]));

    // Inside the swept volume: an odd number of crossings along a ray, or a crossing at the point.
    PointList64 hits;
    Intersection::RayIntersectingCuboid(P, KtVector3_64f(0.0, 1.0, 0.0), volume, hits);
    bool inside = false;
    for (const KtPoint3_64f& hit : hits)
        inside = inside || Between(P, hit).Length() <= kSlack;
    if (!inside) {
        if (Intersection::HasDuplicatePoints(hits)) {
            // The ray ran along an edge or a diagonal and counted one crossing twice: cast again in
            // directions jittered from the same seed, so the answer is the same on every call.
            std::mt19937 generator(1);
            for (int cast = 0; cast < kJitteredCasts; ++cast) {
                const KtVector3_32f r = RandomVector(generator, -kJitter, kJitter);
                KtVector3_64f direction(0.0 + double(r.x), 1.0 + double(r.y), 0.0 + double(r.z));
                if (!IsNegligible(direction)) {
                    const double length = direction.Length();
                    direction =
                        KtVector3_64f(direction.x / length, direction.y / length, direction.z / length);
                }
                Intersection::RayIntersectingCuboid(P, direction, volume, hits);
                if (!Intersection::HasDuplicatePoints(hits))
                    break;
            }
        }
        inside = hits.Count() % 2 == 1;
    }
    if (!inside)
        return false;
    const double push = std::fabs(d2);
    const KtVector3_64f& n = current.Normal;
    point = Narrow(KtPoint3_64f(P.x + push * n.x, P.y + push * n.y, P.z + push * n.z));
    return true;
}

bool Collision::IsSweptByCuboid(const KtPoint3_32f& p, const QuadList& previous, const QuadList& current,
                                KtPoint3_32f& point, KtVector3_32f& normal) {
    ContactList contacts;
    const std::size_t pairs = std::min(previous.Count(), current.Count());
    for (std::size_t i = 0; i < pairs; ++i) {
        KtPoint3_32f swept;
        if (IsSweptByQuad(p, previous[i], current[i], swept))
            contacts.Append(Contact{swept, Narrow(current[i].Normal)});
    }
    if (contacts.IsEmpty())
        return false;
    const Contact farthest = FarthestContact(p, contacts);
    point = farthest.Point;
    normal = farthest.Normal;
    return true;
}

Contact Collision::NearestContact(const KtPoint3_32f& reference, const ContactList& contacts) {
    return Extreme(reference, &contacts[0], contacts.Count(), false);
}

Contact Collision::FarthestContact(const KtPoint3_32f& reference, const ContactList& contacts) {
    return Extreme(reference, &contacts[0], contacts.Count(), true);
}

Contact Collision::NearestContact(const KtPoint3_32f& reference, const Contact* contacts, std::size_t count) {
    return Extreme(reference, contacts, count, false);
}

Contact Collision::FarthestContact(const KtPoint3_32f& reference, const Contact* contacts,
                                   std::size_t count) {
    return Extreme(reference, contacts, count, true);
}

KtVector3_32f Collision::MergedNormal(RankedNormalList normals) {
    if (normals.Count() == 1)
        return normals[0].Normal;
    // An insertion sort: the lists hold a few contacts, and it stays in bounds whatever a NaN
    // component does to the order.
    std::vector<KtVector3_32f> sorted;
    sorted.reserve(normals.Count());
    for (const RankedNormal& entry : normals) {
        auto at = sorted.end();
        while (at != sorted.begin() && NormalBefore(entry.Normal, *(at - 1)))
            --at;
        sorted.insert(at, entry.Normal);
    }
    KtVector3_32f sum;
    const KtVector3_32f* kept = nullptr;
    for (const KtVector3_32f& n : sorted) {
        const bool same = kept && AlmostEqual(n.x, kept->x, 1e-5f) && AlmostEqual(n.y, kept->y, 1e-5f) &&
                          AlmostEqual(n.z, kept->z, 1e-5f);
        if (same)
            continue;
        sum += n;
        kept = &n;
    }
    if (!sum.IsTiny()) {
        const float length = sum.Length();
        sum = KtVector3_32f(sum.x / length, sum.y / length, sum.z / length);
    }
    return sum;
}

} // namespace oxel::pyrel::lib
