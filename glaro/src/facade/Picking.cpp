#include <glaro/facade/GlaroImpl.h>
#include <glaro/facade/Picking.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/HitTests.h>
#include <glaro/lib/RenderHelpers.h>

#include <array>
#include <stdexcept>

namespace oxel::glaro {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

KtPoint3_32f ScreenToWorld(std::uint32_t width, std::uint32_t height, const KtMatrix44_32f& clipEye,
                           const KtPoint3_32f& pixel) {
    if (clipEye.Determinant() == 0.0f)
        throw std::runtime_error("Cannot convert to world coordinates.");
    const float nx = 2.0f * pixel.x / static_cast<float>(width) - 1.0f;
    const float ny = 2.0f * pixel.y / static_cast<float>(height) - 1.0f;
    const float nz = 2.0f * pixel.z - 1.0f;
    return kcore::matl::TransformPoint3(clipEye.Inverted(), KtPoint3_32f(nx, ny, nz));
}

int CollectWorldTriangles(const lib::TriangleList& list, const lib::CameraPtr&, std::vector<float>& out) {
    return lib::WorldTriangles(list, out);
}

namespace {

// The camera picking looks through: the view's when it has one (flat nodes left out), else the
// composition's own at the scene's frame (flat nodes included). The clip-eye matrix stays the
// identity without a camera.
struct PickCamera {
    lib::CameraPtr camera;
    bool includeFlatNodes = true;
    KtMatrix44_32f clipEye;
    std::uint32_t planeWidth = 0;
    std::uint32_t planeHeight = 0;
};

PickCamera ChoosePickCamera(const GlaroView& view, const lib::CompositionLayerMaterial& composition) {
    PickCamera pick;
    GlaroCameraPtr camera = view.ViewCamera();
    pick.includeFlatNodes = !camera;
    if (!camera)
        camera = composition.CameraAtOffset(0);
    if (camera) {
        pick.camera = camera->RenderCamera();
        pick.clipEye = camera->ClipEyeMatrix();
        pick.planeWidth = camera->ImagePlaneWidth();
        pick.planeHeight = camera->ImagePlaneHeight();
    } else {
        pick.planeWidth = static_cast<std::uint32_t>(composition.width);
        pick.planeHeight = static_cast<std::uint32_t>(composition.height);
    }
    return pick;
}

// The frame's pixel plane of flat geometry in the upload order the screen tests take.
KtMatrix44_32f FramePlaneMatrix(std::uint32_t width, std::uint32_t height, double pixelAspect) {
    return lib::OrthographicProjection(width, height, static_cast<float>(pixelAspect)).Transposed();
}

} // namespace

bool Glaro::ClickIntersect(const std::shared_ptr<GlaroView>& view, int x, int y, KtPoint3_32f& point) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root || root->kind != 0)
        return false;
    const std::uint32_t w = view->Canvas()->AssetWidth();
    const std::uint32_t h = view->Canvas()->AssetHeight();
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const PickCamera pick = ChoosePickCamera(*view, composition);
    lib::PrimitiveGroups groups;
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    if (pick.clipEye.Determinant() == 0.0f)
        return false;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const KtPoint3_32f nearPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 0.0f));
    const KtPoint3_32f farPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 1.0f));
    const float segment[6] = {nearPoint.x, nearPoint.y, nearPoint.z, farPoint.x, farPoint.y, farPoint.z};
    std::vector<float> triangles;
    for (std::size_t g = groups.Count(); g-- > 0;) {
        const lib::TriangleListList& group = groups[g];
        for (std::size_t i = group.Count(); i-- > 0;) {
            const lib::TriangleList& list = *group[i];
            if (list.mode != 1)
                continue;
            triangles.clear();
            CollectWorldTriangles(list, pick.camera, triangles);
            KtPoint3_32f hit;
            for (std::size_t t = 0; t + 9 <= triangles.size(); t += 9) {
                if (lib::IntersectSegmentTriangle(segment, &triangles[t], hit) == 1) {
                    point = hit;
                    return true;
                }
            }
        }
    }
    return false;
}

void Glaro::Select(const std::shared_ptr<GlaroView>& view, int x, int y,
                   kcore::KtList<kcore::KtID>& result) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root)
        return;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    if (root->kind != 0) {
        // The editor sequence: every list flat in the sequence frame, last drawn first.
        auto& sequence = static_cast<lib::EditorSequenceMaterial&>(*root);
        std::uint32_t pw = static_cast<std::uint32_t>(sequence.width);
        std::uint32_t ph = static_cast<std::uint32_t>(sequence.height);
        const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, sequence.pixelAspect);
        const lib::ScreenProjection projection{frame, pw, ph};
        const lib::PointHitTester tester(result, projection, fx, fy);
        for (std::size_t i = sequence.lists.size(); i-- > 0;)
            tester(sequence.lists[i]);
        return;
    }
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const std::uint32_t w = view->Canvas()->AssetWidth();
    const std::uint32_t h = view->Canvas()->AssetHeight();
    const PickCamera pick = ChoosePickCamera(*view, composition);
    lib::PrimitiveGroups groups;
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    if (pick.clipEye.Determinant() == 0.0f)
        return;
    const KtPoint3_32f nearPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 0.0f));
    const KtPoint3_32f farPoint = ScreenToWorld(w, h, pick.clipEye, KtPoint3_32f(fx, fy, 1.0f));
    const std::array<float, 6> segment{nearPoint.x, nearPoint.y, nearPoint.z,
                                       farPoint.x,  farPoint.y,  farPoint.z};
    std::uint32_t pw = pick.planeWidth;
    std::uint32_t ph = pick.planeHeight;
    const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, composition.pixelAspect);
    const lib::ScreenProjection projection{frame, pw, ph};
    const lib::PointListHitTester tester(lib::PointHitTester3D(
        segment, result, projection, fx, fy, [&pick](const lib::TriangleList& list, std::vector<float>& out) {
            return CollectWorldTriangles(list, pick.camera, out);
        }));
    for (std::size_t g = groups.Count(); g-- > 0;)
        tester(groups[g]);
}

void Glaro::Select(const std::shared_ptr<GlaroView>& view, const kcore::matl::KtPoint2_32f* corners,
                   kcore::KtList<kcore::KtID>& result) const {
    const lib::AbstractMaterialPtr root = impl_->renderer->rootMaterial;
    if (!view || !root || !corners)
        return;
    const lib::RegionCorners region{corners[0], corners[1], corners[2], corners[3]};
    if (root->kind != 0) {
        auto& sequence = static_cast<lib::EditorSequenceMaterial&>(*root);
        std::uint32_t pw = static_cast<std::uint32_t>(sequence.width);
        std::uint32_t ph = static_cast<std::uint32_t>(sequence.height);
        const KtMatrix44_32f frame = FramePlaneMatrix(pw, ph, sequence.pixelAspect);
        const lib::ScreenProjection projection{frame, pw, ph};
        const lib::RegionHitTester tester(result, region, projection);
        for (std::size_t i = sequence.lists.size(); i-- > 0;)
            tester(sequence.lists[i]);
        return;
    }
    auto& composition = static_cast<lib::CompositionLayerMaterial&>(*root);
    const PickCamera pick = ChoosePickCamera(*view, composition);
    lib::PrimitiveGroups& groups = impl_->selectionCache;
    groups = lib::PrimitiveGroups();
    composition.tree->CollectPrimitives(pick.camera, pick.includeFlatNodes, false, lib::RenderPassType::Pick,
                                        groups);
    // World triangles are mapped onto the canvas (asset size); flat ones into the frame plane. The
    // tester keeps the size it was made with for the first and reads the projection's for the
    // second.
    std::uint32_t pw = view->Canvas()->AssetWidth();
    std::uint32_t ph = view->Canvas()->AssetHeight();
    KtMatrix44_32f frame;
    const lib::ScreenProjection projection{frame, pw, ph};
    const lib::RegionListHitTester tester(
        lib::RegionHitTester3D(pick.clipEye, region, result, projection,
                               [&pick](const lib::TriangleList& list, std::vector<float>& out) {
                                   return CollectWorldTriangles(list, pick.camera, out);
                               }));
    pw = pick.planeWidth;
    ph = pick.planeHeight;
    frame = FramePlaneMatrix(pw, ph, composition.pixelAspect);
    for (std::size_t g = groups.Count(); g-- > 0;)
        tester(groups[g]);
}

} // namespace oxel::glaro
