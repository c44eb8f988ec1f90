#pragma once
// The geometry that picking and selection share: a canvas pixel and depth turned into a world
// point, the world triangles of a list, and the camera and plane they are seen through. None makes
// a GL call.

#include <geometry/Camera.h>
#include <geometry/TriangleList.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro {

class GlaroView;

namespace lib {
class CompositionLayerMaterial;
}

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

// The camera picking looks through: the view's when it has one (flat nodes left out), else the
// composition's own at the scene's frame (flat nodes included). The clip-eye matrix stays the
// identity without a camera.
struct PickCamera {
    lib::CameraPtr camera;
    bool includeFlatNodes = true;
    kcore::matl::KtMatrix44_32f clipEye;
    std::uint32_t planeWidth = 0;
    std::uint32_t planeHeight = 0;
};
PickCamera ChoosePickCamera(const GlaroView& view, const lib::CompositionLayerMaterial& composition);

// The frame's pixel plane of flat geometry in the upload order the screen tests take.
kcore::matl::KtMatrix44_32f FramePlaneMatrix(std::uint32_t width, std::uint32_t height, double pixelAspect);

} // namespace oxel::glaro
