#pragma once
// One light of a composition at one frame, with its values already in the units the lighting
// programs use. Made by the scene building, shared read-only with the draws.

#include <records/Lights.h>

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <project/LightLayer.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

struct LightData {
    // Reads the light's values at the time (ms from the layer's start) without expressions:
    // intensity, spot feather and the shadow values / 100, the spot angle halved and in radians.
    // A missing property or one of another type throws boost::bad_get.
    LightData(const oxel::project::LightLayerPtr& layer, const kcore::matl::KtMatrix44_32f& world,
              const std::int32_t& time);

    kcore::KtID layerId;
    bool visible;
    oxel::project::LightLayer::LightType type;
    kcore::matl::KtMatrix44_32f world;
    kcore::KtColorRGBA_32f color;
    float intensity = 0.0f;
    bool castShadows = false;
    std::int32_t falloff = 0;
    float reach = 0.0f;
    float spotHalfAngle = 0.0f;
    float spotFeather = 0.0f;
    float shadowOpacity = 0.0f;
    float shadowSoftness = 0.0f;
};

using LightDataPtr = std::shared_ptr<LightData>;

} // namespace oxel::glaro::lib
