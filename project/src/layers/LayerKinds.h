#pragma once
// What the layer kinds share in building and checking their property managers.

#include <project/Exceptions.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <kcore/KtColor.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace oxel::project {

// One property a kind creates: key, default, type and whether it follows a motion path.
struct PropertySpec {
    const char* key;
    PropertyValue value;
    PropertyManager::Type type;
    bool spatial;
};

// Creates the properties in order; a non-zero result throws ProjectException with that code.
template <typename Specs> void CreateProperties(PropertyManager& manager, const Specs& specs) {
    for (const PropertySpec& spec : specs) {
        const std::int32_t result = spec.spatial
                                        ? manager.CreateSpatialProperty(spec.key, spec.value, spec.type)
                                        : manager.CreateProperty(spec.key, spec.value, spec.type);
        if (result != PropertyManager::kCreated)
            throw ProjectException(result, "");
    }
}

inline void CreateProperties(PropertyManager& manager, std::initializer_list<PropertySpec> specs) {
    CreateProperties<std::initializer_list<PropertySpec>>(manager, specs);
}

// The first key the manager lacks throws ProjectException code 9 with the key.
template <typename Keys> void RequireProperties(const PropertyManager& manager, const Keys& keys) {
    for (const char* key : keys)
        if (!manager.HasProperty(key))
            throw ProjectException(9, key);
}

inline void RequireProperties(const PropertyManager& manager, std::initializer_list<const char*> keys) {
    RequireProperties<std::initializer_list<const char*>>(manager, keys);
}

// The two shadow properties that elements of version 0 of the asset and 3D effect layers lack.
inline const std::vector<PropertySpec>& LateShadowProperties() {
    static const std::vector<PropertySpec> specs = {
        {"shadowColor", KtColorRGBA_32f{0, 0, 0, 1}, PropertyManager::Animatable, false},
        {keys::kCastShadowsIfLayerDisabled, false, PropertyManager::StaticSwitch, false},
    };
    return specs;
}

// Anchor, position, scale and rotations: the transform that point, grade, asset and 3D effect
// layers share, in their order.
inline std::vector<PropertySpec> TransformProperties() {
    using PM = PropertyManager;
    return {
        {keys::kAnchorPoint, KtPoint3_32f(0, 0, 0), PM::Animatable, true},
        {keys::kPosition, KtPoint3_32f(0, 0, 0), PM::Animatable, true},
        {keys::kScale, Scale3D{100, 100, 100}, PM::Animatable, false},
        {keys::kScaleLinked, true, PM::StaticSwitch, false},
        {keys::kOrientation, Orientation3D{0, 0, 0}, PM::Animatable, false},
        {keys::kRotationX, 0.0f, PM::Animatable, false},
        {keys::kRotationY, 0.0f, PM::Animatable, false},
        {keys::kRotationZ, 0.0f, PM::Animatable, false},
    };
}

inline PropertySpec OpacityProperty() {
    return {keys::kOpacity, 100.0f, PropertyManager::Animatable, false};
}

// The keys of a list of properties, for the required-property check of a reader.
inline std::vector<const char*> KeysOf(const std::vector<PropertySpec>& specs) {
    std::vector<const char*> keys;
    for (const PropertySpec& spec : specs)
        keys.push_back(spec.key);
    return keys;
}

// The transform, shadow and material properties of an asset layer in order; a 3D effect layer has
// the same without "audioLevel".
inline std::vector<PropertySpec> SurfaceProperties(bool withAudioLevel) {
    using PM = PropertyManager;
    std::vector<PropertySpec> specs = TransformProperties();
    specs.insert(specs.end(),
                 {
                     OpacityProperty(),
                     {keys::kAudioLevel, 0.0f, PM::Animatable, false},
                     {keys::kIlluminated, true, PM::StaticSwitch, false},
                     {keys::kReceiveShadows, true, PM::StaticSwitch, false},
                     LateShadowProperties()[0],
                     {keys::kCastShadows, false, PM::StaticSwitch, false},
                     LateShadowProperties()[1],
                     {keys::kBillboardedShadows, false, PM::StaticSwitch, false},
                     {keys::kBillboardedLights, false, PM::StaticSwitch, false},
                     {keys::kMatAmbient, 100.0f, PM::Animatable, false},
                     {keys::kMatDiffuse, 50.0f, PM::Animatable, false},
                     {keys::kMatSpecular, 50.0f, PM::Animatable, false},
                     {keys::kMatShininess, 100.0f, PM::Animatable, false},
                     {keys::kMatEmissiveColor, KtColorRGBA_32f{0, 0, 0, 1}, PM::Animatable, false},
                 });
    if (!withAudioLevel)
        specs.erase(specs.begin() + 9);
    return specs;
}

// The keys a read element must hold before the version-0 upgrade: all but the two late shadow keys.
inline std::vector<const char*> RequiredSurfaceKeys(bool withAudioLevel) {
    std::vector<const char*> keys;
    for (const PropertySpec& spec : SurfaceProperties(withAudioLevel))
        if (std::strcmp(spec.key, "shadowColor") != 0 &&
            std::strcmp(spec.key, keys::kCastShadowsIfLayerDisabled) != 0)
            keys.push_back(spec.key);
    return keys;
}

// The version-0 upgrade, then the two late shadow keys must exist.
inline void UpgradeShadowProperties(PropertyManager& manager, unsigned version) {
    if (version == 0)
        CreateProperties(manager, LateShadowProperties());
    RequireProperties(manager, {"shadowColor", keys::kCastShadowsIfLayerDisabled});
}
} // namespace oxel::project
