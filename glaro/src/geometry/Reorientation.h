#pragma once
// Before a pass draws the primitive tree, the lists that turn towards the camera (auto-oriented 3D
// planes) are turned for the pass's view, in parallel, and the lists the pass does not draw are
// dropped by its filter.

#include <geometry/TriangleList.h>
#include <geometry/ViewFrustum.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>

namespace oxel::glaro::lib {

enum class RenderPassType : std::int32_t { ShadowCasters = 0, Draw = 1, Pick = 2 };

// The turn of a list's plane, as built, towards the view's position (the list's orientation
// settings and rotation applied); the identity for a list without a usable plane.
kcore::matl::KtMatrix44_32f OrientationMatrix(const TriangleList& list, const ViewFrustum& view);

// The per-list step of a pass. It turns only 3D-plane lists (sort kind 1) with a non-zero second-set
// flag, in the colour pass always and in the shadow pass when the list's shadows are billboarded;
// picking turns nothing. A turned list's positions become M x its positions as built, and its
// coordinate generator's frame follows the turned corners. It writes only the list it is given.
class ReorientStep {
public:
    ReorientStep(RenderPassType pass, const ViewFrustumPtr& frustum)
        : shadowPass_(pass == RenderPassType::ShadowCasters), colourPass_(pass == RenderPassType::Draw),
          frustum_(frustum) {}
    void operator()(const TriangleListPtr& list) const;

private:
    bool shadowPass_;
    bool colourPass_;
    const ViewFrustumPtr& frustum_;
};

// The step over every list on TBB workers (and the calling thread); returns when all are done.
void ReorientLists(const TriangleListVector& lists, const ViewFrustumPtr& frustum, RenderPassType pass);

// True (drop the list) when it is neither visible nor casts shadows while hidden.
bool ShadowPassFilter(const TriangleListPtr& list);
// True (drop the list) when it is hidden or culled.
bool OtherPassFilter(const TriangleListPtr& list);

} // namespace oxel::glaro::lib
