/*
 * Turns camera-facing planes for one view and tells each pass which lists to drop. The per-list
 * step checks the list and the pass, gets one matrix from the plane as built, and writes the
 * working corners from the original ones, so repeated turns never add up. The same matrix moves
 * the coordinate generator's corners, which keeps its frame on the drawn plane.
 */
#include <geometry/CameraFacing.h>
#include <geometry/Reorientation.h>
#include <geometry/TriangleListRoles.h>

#include <geometry/ParallelLists.h>

#include <algorithm>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

KtMatrix44_32f OrientationMatrix(const TriangleList& list, const ViewFrustum& view) {
    const LayerGeometry& geometry = list.geometry;
    std::array<KtPoint3_32f, 4> source;
    // The generator's corners win over the list's own; with neither a generator nor four original
    // corners there is no plane to turn.
    if (geometry.coordGenerator)
        source = geometry.coordGenerator->Corners();
    else if (geometry.originalCorners.size() >= 4)
        std::copy_n(geometry.originalCorners.begin(), 4, source.begin());
    else
        return KtMatrix44_32f();
    // Always from the plane as built, so that turning again for another view starts afresh.
    const QuadFrame frame = FrameOfQuad(source);
    KtMatrix44_32f m;
    return FaceCameraMatrix(m, view, list.orientUpright, list.orientMode, frame.centroid, frame.normal,
                            frame.up, geometry.rotation, 0);
}

void ReorientStep::operator()(const TriangleListPtr& list) const {
    TriangleList& t = *list;
    // The frustum must be tested here because it is dereferenced below without another check.
    if (SortKind(t) != 1 || SecondSetFlag(t) == 0 || !frustum_)
        return;
    const bool billboardedShadows = t.properties && t.properties->billboardedShadows;
    if (!((billboardedShadows && shadowPass_) || colourPass_))
        return;
    const KtMatrix44_32f m = OrientationMatrix(t, *frustum_);
    LayerGeometry& geometry = t.geometry;
    // The shorter list sets the count: with 6 corners and 4 originals, the last two corners stay
    // as they were.
    const std::size_t n = std::min(geometry.corners.size(), geometry.originalCorners.size());
    for (std::size_t i = 0; i < n; ++i)
        geometry.corners[i] = kcore::matl::TransformPoint3(m, geometry.originalCorners[i]);
    if (TextureCoordGenerator* generator = geometry.coordGenerator.get()) {
        for (int i = 0; i < 4; ++i)
            generator->WorkingCorners()[i] = kcore::matl::TransformPoint3(m, generator->Corners()[i]);
        // Must follow the loop, since the frame is derived from all four working corners.
        generator->UpdateFrame();
    }
}

void ReorientLists(const TriangleListVector& lists, const ViewFrustumPtr& frustum, RenderPassType pass) {
    // The step holds a reference to the caller's frustum pointer, so it must not outlive this
    // call.
    const ReorientStep step(pass, frustum);
    ForEachListInParallel(lists, step);
}

bool ShadowPassFilter(const TriangleListPtr& list) {
    // Culling is not consulted here, so a culled list can still cast a shadow.
    return !list->visible && !list->castShadowsWhenHidden;
}

bool OtherPassFilter(const TriangleListPtr& list) {
    return !list->visible || list->culled;
}

} // namespace oxel::glaro::lib
