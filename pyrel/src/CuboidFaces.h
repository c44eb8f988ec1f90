#pragma once
// The six faces of a box from its eight corners, in the order and with the corner order that the
// cuboid collider keeps: +y, -y, -x, +x, +z, -z, each listed counter-clockwise seen from outside so
// that its normal points out of the box. Contact tie-breaking depends on this order.

#include <pyrel/lib/Quad3D.h>

#include <array>

namespace oxel::pyrel::detail {

// corners[i] is the corner whose x, y and z are on the + side where bits 0, 1 and 2 of i are set.
void CuboidFaces(const std::array<kcore::matl::KtPoint3_32f, 8>& corners, lib::QuadList& faces);

} // namespace oxel::pyrel::detail
