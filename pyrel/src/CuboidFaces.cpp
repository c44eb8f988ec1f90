#include "CuboidFaces.h"

namespace oxel::pyrel::detail {

void CuboidFaces(const std::array<kcore::matl::KtPoint3_32f, 8>& corners, lib::QuadList& faces) {
    // Corner indices x + 2y + 4z (1 on the + side) of each face, from its first corner.
    static constexpr int kFaces[6][4] = {
        {2, 6, 7, 3}, // +y
        {4, 0, 1, 5}, // -y
        {4, 6, 2, 0}, // -x
        {1, 3, 7, 5}, // +x
        {5, 7, 6, 4}, // +z
        {0, 2, 3, 1}, // -z
    };
    for (const auto& face : kFaces)
        faces.Append(lib::Quad3D(corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]));
}

} // namespace oxel::pyrel::detail
