/*
 * Makes a cloud from a single burst of large, slow, long-lived particles in a flattened sphere.
 * Storm and fluffy clouds share all the code and differ only in a table of constants, which
 * supplies the texture, the shape, the opacity and the defaults of the user properties. Initialize
 * builds the inner effect and its fixed values once; UpdateEffect then passes on the three
 * properties the user can change.
 */
#include <pyrel/Cloud3DEffects.h>

#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/TextureList.h>

#include "ElementSupport.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <project/PropertyValue.h>

namespace oxel::pyrel {

using project::PropertyManager;

namespace {

// The effect ID is kept as an address and read only when a cloud is constructed, so this table
// does not depend on the ID being initialised first.
const Cloud3DEffect::Constants kStorm = {&EffectGUID::StormCloud3DEffect,
                                         40.0f,
                                         {0.39f, 0.39f, 0.43f, 1.0f},
                                         {125.0, 25.0, 75.0},
                                         500.0f,
                                         0.23f,
                                         L"stormCloud.png",
                                         3};
const Cloud3DEffect::Constants kFluffy = {&EffectGUID::FluffyCloud3DEffect,
                                          30.0f,
                                          {1.0f, 1.0f, 1.0f, 1.0f},
                                          {100.0, 50.0, 75.0},
                                          400.0f,
                                          0.2f,
                                          L"fluffyCloud.png",
                                          6};

} // namespace

// Only the address of the constants is kept, so they must outlive the effect and all its copies;
// the two tables above are static.
Cloud3DEffect::Cloud3DEffect(const Constants& constants, project::ProjectTextureImageCache& cache)
    : Preset3DEffect(*constants.EffectID), constants_(&constants),
      texture_(PyrelTexture::Create(constants.Texture, cache, constants.TextureElements, true)) {
    Declare(Animation(), constants);
}

// The copy points to the same constants but gets its own texture through PyrelTexture::Copy.
Cloud3DEffect::Cloud3DEffect(const Cloud3DEffect& other)
    : Preset3DEffect(other), constants_(other.constants_), texture_(PyrelTexture::Copy(other.texture_)) {}

// Only the colour can be animated; preview and density are static.
void Cloud3DEffect::Declare(PropertyManager& properties, const Constants& c) {
    detail::DeclareProperty(properties, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(properties, "density", c.Density, PropertyManager::StaticSwitch);
    detail::DeclareProperty(properties, "color",
                            kcore::KtColorRGBA_32f{c.Color[0], c.Color[1], c.Color[2], c.Color[3]},
                            PropertyManager::Animatable);
}

void Cloud3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Sphere));
    Particle3DEffect& inner = Inner();
    // The cloud forms during a pre-roll of 5 s before layer time 0.
    inner.Animation().SetStaticValue("timeShift", -5.0f);
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    PropertyManager& shape = emitter.Shape()->Animation();
    // Y has the smallest of the three factors in both tables, which makes the cloud wider than it
    // is high.
    shape.SetStaticValue("scale", project::Scale3D{constants_->ShapeScale[0], constants_->ShapeScale[1],
                                                   constants_->ShapeScale[2]});
    shape.SetStaticValue("radius", constants_->ShapeRadius);

    ParticleSystem& system = *emitter.ParticleSystems()[0];
    system.TextureList()->AddTexture(texture_);
    PropertyManager& p = system.Animation();
    // The particle's opacity is AlphaAt500 at half its life and falls to zero at the end, so it
    // never vanishes abruptly.
    preset::FadeOverlife(system, {{500, constants_->AlphaAt500}, {1000, 0.0f}});
    p.SetStaticValue("angleVariation", 15.0f);
    p.SetStaticValue("spinVariation", 3.0f);
    p.SetStaticValue("life", 25.0f);
    p.SetStaticValue("lifeVariation", 5.0f);
    p.SetStaticValue("scale", 150.0f);
    p.SetStaticValue("scaleVariation", 100.0f);
    p.SetStaticValue("speed", 10.0f);
    p.SetStaticValue("speedVariation", 5.0f);
    // One burst: emission stops 40 ms into the layer.
    mapping::SetKeys(p, "active", {{0, true}, {40, false}});
    // Motion and spin die down to nothing over each particle's life, so the cloud settles while it
    // fades.
    mapping::SetKeys(p, "speedOverlife", {{0, 1.0f}, {1000, 0.0f}});
    mapping::SetKeys(p, "spinOverlife", {{0, 1.0f}, {1000, 0.0f}});
    DataChanged();
}

// Everything else in the inner effect keeps the value Initialize gave it, and Initialize must have
// run, since the first emitter and particle system are indexed unchecked.
void Cloud3DEffect::UpdateEffect() {
    Particle3DEffect& inner = Inner();
    PropertyManager& system = inner.EmitterSystems()[0]->ParticleSystems()[0]->Animation();
    mapping::CopyProperty(Animation(), "preview", inner.Animation(), "preview");
    mapping::CopyProperty(Animation(), "density", system, "particlesPerSecond");
    mapping::CopyProperty(Animation(), "color", system, "color");
}

StormCloud3DEffect::StormCloud3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(kStorm, cache) {}

FluffyCloud3DEffect::FluffyCloud3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(kFluffy, cache) {}

} // namespace oxel::pyrel
