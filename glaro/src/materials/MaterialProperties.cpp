/*
 * Fills a material's lighting record from a layer's properties when it is constructed:
 * coefficients and emissive colour are sampled at the given time, while the flags are read without
 * one, so another time needs a new record.
 */
#include <glaro/lib/MaterialProperties.h>
#include <glaro/lib/PropertyReaders.h>

#include <project/AbstractLayer.h>
#include <project/PropertyManager.h>

namespace oxel::glaro::lib {

MaterialProperties::MaterialProperties(const std::shared_ptr<oxel::project::AbstractLayer>& layer,
                                       std::int32_t time) {
    const oxel::project::PropertyManager& properties = layer->Animation();
    // Stored percentages become fractions, so 50 gives 0.5; nothing is clamped here, and 150
    // passes through as 1.5.
    const auto percent = [&](const char* key) {
        return FloatValueAtTime(properties, key, time, nullptr, nullptr) / 100.0f;
    };
    illuminated = StaticBoolValue(properties, "illuminated");
    receiveShadows = StaticBoolValue(properties, "receiveShadows");
    castShadows = StaticBoolValue(properties, "castShadows");
    ambient = percent("matAmbient");
    diffuse = percent("matDiffuse");
    specular = percent("matSpecular");
    shininess = percent("matShininess");
    billboardedShadows = StaticBoolValue(properties, "billboardedShadows");
    billboardedLights = StaticBoolValue(properties, "billboardedLights");
    emissiveColor = ColorValueAtTime(properties, "matEmissiveColor", time, nullptr, nullptr);
}

} // namespace oxel::glaro::lib
