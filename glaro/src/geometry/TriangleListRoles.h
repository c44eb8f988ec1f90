#pragma once
// The roles that the scene's tree, passes and picking give to a triangle list's fields, in one
// place: the builders pass the values through the list's constructor, and these read them back by
// what they mean.

#include <geometry/TriangleList.h>

#include <kcore/KtList.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// A run of triangle lists as the selection and the tree's collection hand them over.
using TriangleListList = kcore::KtList<TriangleListPtr>;

// 1 for world-space geometry of a 3D plane (or a particle), 0 for geometry in the frame's pixel plane.
inline std::int32_t SortKind(const TriangleList& list) {
    return list.mode;
}
// Non-zero: the list is turned towards each camera and re-inserted into its 3D node per collection.
inline std::int32_t SecondSetFlag(const TriangleList& list) {
    return list.orientMode;
}
inline bool IsParticleList(const TriangleList& list) {
    return list.kind == TriangleList::ParticleKind;
}
// The draw order: the tie-break of equal depths and the order of coplanar lists.
inline std::int32_t OrderValue(const TriangleList& list) {
    return list.geometry.stamp;
}
// World points read as a triangle strip: triangle k is positions k, k + 1, k + 2.
inline const std::vector<kcore::matl::KtPoint3_32f>& Positions(const TriangleList& list) {
    return list.geometry.corners;
}

} // namespace oxel::glaro::lib
