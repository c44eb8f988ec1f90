/*
 * Presents smoke as a short list of user properties that drive a more detailed inner particle
 * effect with a sphere emitter. The constructor declares the user properties, Initialize builds
 * the inner effect and sets the values no user property touches, and UpdateEffect carries the user
 * values across. Initialize must run before UpdateEffect, which indexes the first emitter and its
 * first particle system without checking that they exist.
 */
#include <pyrel/Smoke3DEffect.h>

#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/test/MapTexturePropertyTest.h>

#include "ElementSupport.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <project/PropertyValue.h>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

Smoke3DEffect::Smoke3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::Smoke3DEffect), textures_(preset::SmokeThicknessList(cache)) {
    // UpdateEffect finds these properties by the same strings, so a name changed here must change
    // there too.
    PropertyManager& p = Animation();
    detail::DeclareProperty(p, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "active", true, PropertyManager::Animatable);
    detail::DeclareSpatialProperty(p, "position", KtPoint3_32f(0, 0, 0), PropertyManager::Animatable);
    detail::DeclareProperty(p, "thickness", 1, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "density", 50.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "gravityStrength", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "linger", 10.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "lingerVariation", 2.5f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "size", 100.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "speed", 150.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "speedVariation", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "turbulence", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{1, 1, 1, 1}, PropertyManager::Animatable);
}

// Copies the texture list instead of sharing it, so the copy's list has its own ID and its own
// texture objects, parented to that list.
Smoke3DEffect::Smoke3DEffect(const Smoke3DEffect& other)
    : PresetKind(other), textures_(TextureList::Copy(other.textures_)) {}

void Smoke3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Sphere));
    EmitterSystem& emitter = *Inner().EmitterSystems()[0];
    emitter.SetDirectionStrategy(DirectionStrategy::Outwards);

    ParticleSystem& system = *emitter.ParticleSystems()[0];
    PropertyManager& p = system.Animation();
    // Particles start mid-grey and reach white at key 1000, the same end key as the fade below.
    preset::TintOverlife(system,
                         {{0, KtColorRGBA_32f{0.5f, 0.5f, 0.5f, 1.0f}}, {1000, KtColorRGBA_32f{1, 1, 1, 1}}});
    // Fades in from 0 to full at the halfway key 500, then back to 0, so particles neither pop in
    // nor vanish abruptly.
    preset::FadeOverlife(system, {{0, 0.0f}, {500, 1.0f}, {1000, 0.0f}});
    p.SetStaticValue("angleVariation", 360.0f);
    DataChanged();
}

void Smoke3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    ParticleSystem& system = *emitter.ParticleSystems()[0];
    const PropertyManager& user = Animation();
    PropertyManager& ps = system.Animation();
    CopyProperty(user, "preview", inner.Animation(), "preview");
    CopyProperty(user, "active", emitter.Animation(), "active");
    CopyProperty(user, "position", emitter.Shape()->Animation(), "position");
    test::MapTexturePropertyTest::UsingTextureArray(user, "thickness", false, textures_,
                                                    system.TextureList());
    CopyProperty(user, "density", ps, "particlesPerSecond");
    // Gravity acts along negative y only: a strength of 2 gives an acceleration of (0, -50, 0),
    // and a negative strength makes the smoke rise.
    ScaleToVectorProperty(KtVector3_32f(0.0f, -25.0f, 0.0f), user, "gravityStrength", ps, "acceleration");
    // The user scale is ten times the inner one: the default linger of 10 becomes a life of 1, and
    // its variation of 2.5 becomes 0.25.
    ScaleProperty(0.1f, user, "linger", ps, "life");
    ScaleProperty(0.1f, user, "lingerVariation", ps, "lifeVariation");
    CopyProperty(user, "size", ps, "scale");
    CopyProperty(user, "speed", ps, "speed");
    CopyProperty(user, "speedVariation", ps, "speedVariation");
    // One user value feeds two inner ones: a turbulence of 10 gives an acceleration variation of
    // (20, 20, 20) and, below, a spin variation of 36.
    ScaleToVectorProperty(KtVector3_32f(2.0f, 2.0f, 2.0f), user, "turbulence", ps, "accelerationVariation");
    ScaleProperty(3.6f, user, "turbulence", ps, "spinVariation");
    CopyProperty(user, "color", ps, "color");
}

} // namespace oxel::pyrel
