/*
 * Supplies the geometry for a pick. ChoosePickCamera settles the camera, clip-eye matrix and plane
 * size, ScreenToWorld undoes a clip-eye matrix to find a world point, and CollectWorldTriangles
 * gives triangles in that same space. FramePlaneMatrix covers flat geometry, which is placed by
 * the frame's size and pixel aspect instead of a camera.
 */
#include <core/RenderHelpers.h>
#include <facade/GlaroImpl.h>
#include <facade/Picking.h>
#include <geometry/HitTests.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <scene/CompositionLayerMaterial.h>

#include <array>
#include <stdexcept>

namespace oxel::glaro {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

KtPoint3_32f ScreenToWorld(std::uint32_t width, std::uint32_t height, const KtMatrix44_32f& clipEye,
                           const KtPoint3_32f& pixel) {
    if (clipEye.Determinant() == 0.0f)
        throw std::runtime_error("Cannot convert to world coordinates.");
    // Maps pixels and depth to the range -1 to 1: at width 200, x = 50 gives -0.5, and a depth of
    // 0.5 gives 0. Width and height are divisors and must not be 0.
    const float nx = 2.0f * pixel.x / static_cast<float>(width) - 1.0f;
    const float ny = 2.0f * pixel.y / static_cast<float>(height) - 1.0f;
    const float nz = 2.0f * pixel.z - 1.0f;
    return kcore::matl::TransformPoint3(clipEye.Inverted(), KtPoint3_32f(nx, ny, nz));
}

int CollectWorldTriangles(const lib::TriangleList& list, const lib::CameraPtr&, std::vector<float>& out) {
    return lib::WorldTriangles(list, out);
}

PickCamera ChoosePickCamera(const GlaroView& view, const lib::CompositionLayerMaterial& composition) {
    PickCamera pick;
    GlaroCameraPtr camera = view.ViewCamera();
    // Has to be set before the fallback below fills camera, or the composition's camera would pass
    // for the view's own and flat nodes would be left out.
    pick.includeFlatNodes = !camera;
    if (!camera)
        camera = composition.CameraAtOffset(0);
    if (camera) {
        pick.camera = camera->RenderCamera();
        pick.clipEye = camera->ClipEyeMatrix();
        pick.planeWidth = camera->ImagePlaneWidth();
        pick.planeHeight = camera->ImagePlaneHeight();
    } else {
        // With no camera at all, the composition's own size serves as the plane and pick.camera
        // stays null.
        pick.planeWidth = static_cast<std::uint32_t>(composition.width);
        pick.planeHeight = static_cast<std::uint32_t>(composition.height);
    }
    return pick;
}

KtMatrix44_32f FramePlaneMatrix(std::uint32_t width, std::uint32_t height, double pixelAspect) {
    return lib::OrthographicProjection(width, height, static_cast<float>(pixelAspect)).Transposed();
}

} // namespace oxel::glaro
