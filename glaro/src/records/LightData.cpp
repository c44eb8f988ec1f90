/*
 * Turns one light layer into the record the draws read. Visibility and type come straight from the
 * layer and the shadow switch and falloff from static values, while the other settings are sampled
 * at the given time with no expression engine passed.
 */
#include <records/LightData.h>
#include <records/PropertyReaders.h>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <numbers>

namespace oxel::glaro::lib {

LightData::LightData(const oxel::project::LightLayerPtr& layer, const kcore::matl::KtMatrix44_32f& world_,
                     const std::int32_t& time)
    : layerId(layer->ID()), visible(layer->IsVisible()), type(layer->LightSourceType()), world(world_) {
    const oxel::project::PropertyManager& properties = layer->Animation();
    const auto at = [&](const char* key) {
        return FloatValueAtTime(properties, key, time, nullptr, nullptr);
    };
    color = ColorValueAtTime(properties, project::keys::kColor, time, nullptr, nullptr);
    intensity = at(project::keys::kIntensity) / 100.0f;
    castShadows = StaticBoolValue(properties, project::keys::kCastShadows);
    falloff = StaticIntValue(properties, project::keys::kFalloff);
    reach = at(project::keys::kReach);
    constexpr float degrees = static_cast<float>(std::numbers::pi / 180.0);
    // The factor 0.5 makes the property's whole opening a half angle: 90 degrees becomes 90 * pi /
    // 180 * 0.5, about 0.785 radians.
    spotHalfAngle = at(project::keys::kSpotlightAngle) * degrees * 0.5f;
    spotFeather = at(project::keys::kSpotlightFeather) / 100.0f;
    shadowOpacity = at(project::keys::kShadowOpacity) / 100.0f;
    shadowSoftness = at(project::keys::kShadowDiffusion) / 100.0f;
}

} // namespace oxel::glaro::lib
