/*
 * Samples a layer's lighting settings once and later loads them into a shader program. The
 * constructor reads the switches as static values, and the four material amounts and the emissive
 * colour at the given time. SetUniforms combines the stored switches with the draw's own light and
 * shadow states, so one record serves draws with lights on and off.
 */
#include <glaro/gl/GlApi.h>
#include <records/MaterialProperties.h>
#include <records/PropertyReaders.h>

#include <project/AbstractLayer.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

namespace oxel::glaro::lib {

using namespace kcore::gl;

MaterialProperties::MaterialProperties(const std::shared_ptr<oxel::project::AbstractLayer>& layer,
                                       std::int32_t time) {
    const oxel::project::PropertyManager& properties = layer->Animation();
    const auto percent = [&](const char* key) {
        return FloatValueAtTime(properties, key, time, nullptr, nullptr) / 100.0f;
    };
    illuminated = StaticBoolValue(properties, project::keys::kIlluminated);
    receiveShadows = StaticBoolValue(properties, project::keys::kReceiveShadows);
    castShadows = StaticBoolValue(properties, project::keys::kCastShadows);
    ambient = percent(project::keys::kMatAmbient);
    diffuse = percent(project::keys::kMatDiffuse);
    specular = percent(project::keys::kMatSpecular);
    shininess = percent(project::keys::kMatShininess);
    billboardedShadows = StaticBoolValue(properties, project::keys::kBillboardedShadows);
    billboardedLights = StaticBoolValue(properties, project::keys::kBillboardedLights);
    emissiveColor = ColorValueAtTime(properties, project::keys::kMatEmissiveColor, time, nullptr, nullptr);
}

void MaterialProperties::SetUniforms(const std::int32_t locations[4], bool lightsOn, bool shadowsOn) const {
    const GlApi& gl = Gl();
    const float ambientDiffuse[2] = {ambient, diffuse};
    const float specularShininess[2] = {specular, shininess};
    const float emissive[4] = {emissiveColor.R, emissiveColor.G, emissiveColor.B, emissiveColor.A};
    // Both the layer's switch and the draw's must be on. Otherwise the factor is 0, and the test
    // below keeps billboarded lights from raising it to 0.8.
    float illuminatedValue = illuminated && lightsOn ? 1.0f : 0.0f;
    if (illuminatedValue > 0.0f && billboardedLights)
        illuminatedValue = 0.8f;
    // An illuminated layer with billboarded lights, drawn with lights on and shadows off, loads
    // {0.8, 0}.
    const float receiver[2] = {illuminatedValue, receiveShadows && shadowsOn ? 1.0f : 0.0f};
    gl.Uniform2fv(locations[0], 1, ambientDiffuse);
    gl.Uniform2fv(locations[1], 1, specularShininess);
    gl.Uniform4fv(locations[2], 1, emissive);
    gl.Uniform2fv(locations[3], 1, receiver);
}

} // namespace oxel::glaro::lib
