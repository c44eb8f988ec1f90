/*
 * Reads a light layer's properties at one time into plain numbers, turning percentages into
 * fractions of 1 and the cone angle into half its size in radians.
 */
#include <records/PropertyReaders.h>
#include <scene/LightData.h>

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
    color = ColorValueAtTime(properties, "color", time, nullptr, nullptr);
    intensity = at("intensity") / 100.0f;
    // No time goes into these two reads, so neither value can vary from frame to frame.
    castShadows = StaticBoolValue(properties, "castShadows");
    falloff = StaticIntValue(properties, "falloff");
    reach = at("reach");
    constexpr float degrees = static_cast<float>(std::numbers::pi / 180.0);
    // A spotlightAngle of 90 gives 0.785, the 45 degrees between the cone's axis and its edge.
    spotHalfAngle = at("spotlightAngle") * degrees * 0.5f;
    spotFeather = at("spotlightFeather") / 100.0f;
    shadowOpacity = at("shadowOpacity") / 100.0f;
    shadowSoftness = at("shadowDiffusion") / 100.0f;
}

} // namespace oxel::glaro::lib
