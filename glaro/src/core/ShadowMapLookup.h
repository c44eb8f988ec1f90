#pragma once
// What a lit draw reads of the frame's shadow maps: for a light, the maps selected for the receiver
// being drawn. The shadow pass's map cache answers it; the compositors and the lit uniforms see only
// this, so that the low draws do not depend on how the maps are made and kept.

#include <geometry/ViewFrustum.h>
#include <glaro/gl/KtTexture.h>

#include <kcore/KtID.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// One shadow map as a lit draw samples it: the view it was rendered from, and the texture and
// colour channel that hold it (0 red, 1 green, 2 blue, 3 alpha, 4 all four).
struct ShadowMapView {
    ViewFrustumPtr frustum;
    kcore::gl::KtTexturePtr texture;
    std::int32_t channel = 0;
};

class ShadowMapLookup {
public:
    // The maps of one light for the selected receiver, at most six.
    using Entry = std::vector<ShadowMapView>;

    virtual ~ShadowMapLookup() = default;

    // The maps of a light for the selected receiver; empty when there are none.
    virtual const Entry& MapsOf(const kcore::KtID& light) const = 0;
};

} // namespace oxel::glaro::lib
