#pragma once
// Normalised device coordinates to the pixels of a viewport: the one conversion that the composition
// panels and the viewer share, so that a point placed by one is found again by the other.

#include <kcore/matl/KtMatrix.h>

namespace oxel::ui::composition {

// The point through the matrix into normalised device coordinates, then to a width x height
// viewport with its origin at the bottom left; z becomes a depth from 0 (near) to 1 (far).
inline kcore::matl::KtPoint3_32f ProjectToViewport(unsigned width, unsigned height,
                                                   const kcore::matl::KtMatrix44_32f& matrix,
                                                   const kcore::matl::KtPoint3_32f& point) {
    const kcore::matl::KtPoint3_32f r = kcore::matl::TransformPoint3(matrix, point);
    return kcore::matl::KtPoint3_32f((r.x + 1.0f) * float(width) * 0.5f, (r.y + 1.0f) * float(height) * 0.5f,
                                     (r.z + 1.0f) * 0.5f);
}

} // namespace oxel::ui::composition
