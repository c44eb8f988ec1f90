#pragma once
// The geometry that picking and selection share: a canvas pixel and depth turned into a world
// point, and the world triangles of a list. Neither makes a GL call.

#include <glaro/lib/Camera.h>
#include <glaro/lib/TriangleList.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro {

// The world point under canvas pixel (x, y) of a width x height canvas (y up, row 0 at the bottom)
// at depth z (0 near plane, 1 far plane), through the inverse of the clip-eye matrix. A singular
// matrix throws std::runtime_error "Cannot convert to world coordinates.".
kcore::matl::KtPoint3_32f ScreenToWorld(std::uint32_t width, std::uint32_t height,
                                        const kcore::matl::KtMatrix44_32f& clipEye,
                                        const kcore::matl::KtPoint3_32f& pixel);

// Appends the list's strip triangles in world space (9 floats each) and returns the vertices
// appended. Lists here carry world positions as drawn, so the camera clips nothing.
int CollectWorldTriangles(const lib::TriangleList& list, const lib::CameraPtr& camera,
                          std::vector<float>& out);

} // namespace oxel::glaro
