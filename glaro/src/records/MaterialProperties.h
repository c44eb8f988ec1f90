#pragma once
// The lighting and shadow settings of one layer for one frame, shared by the layer's triangle lists
// and read by the lit draws and the shadow passes. Not changed after construction.

#include <kcore/KtColor.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class AbstractLayer;
}

namespace oxel::glaro::lib {

struct MaterialProperties {
    // Every flag false, every value 0: the record of grade layers, sequence clips and internal quads.
    MaterialProperties() = default;
    // The layer's settings at the time (ms from the layer's start), read without expressions; the
    // four material values are percentages, stored / 100. A missing property or one of another
    // type throws boost::bad_get.
    MaterialProperties(const std::shared_ptr<oxel::project::AbstractLayer>& layer, std::int32_t time);

    bool illuminated = false;
    bool receiveShadows = false;
    bool castShadows = false;
    float ambient = 0.0f;
    float diffuse = 0.0f;
    float specular = 0.0f;
    float shininess = 0.0f;
    bool billboardedShadows = false;
    bool billboardedLights = false;
    kcore::KtColorRGBA_32f emissiveColor;

    // Back to the all-zero record.
    void Clear() { *this = MaterialProperties(); }

    // Loads the record into the material uniforms of the program in use, at the locations of
    // AmbientDiffuse, SpecularShininess, EmissiveColor and IsIllumIsShadowReceiver (x: 1 when lit and
    // the lights are on, 0.8 with billboarded lights; y: 1 when receiving shadows and they are on).
    void SetUniforms(const std::int32_t locations[4], bool lightsOn, bool shadowsOn) const;
    // Lit or shadowed: the lit draws set lights and material.
    bool UsesLighting() const { return illuminated || receiveShadows; }
};

using MaterialPropertiesPtr = std::shared_ptr<MaterialProperties>;

} // namespace oxel::glaro::lib
