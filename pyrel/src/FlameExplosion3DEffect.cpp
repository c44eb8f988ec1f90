/*
 * Builds an explosion preset: a burst of flame and smoke from one point, plus free emitters that
 * carry a second, slower burst of the same two kinds. The constructor declares the user's
 * properties, Initialize builds the inner effect with the values that stay fixed, and UpdateEffect
 * maps the user's properties onto that tree. UpdateEffect finds the systems by position, flame at
 * 0 and smoke at 1 in both emitters, so the order in which Initialize appends them matters, and
 * Initialize has to run first.
 */
#include <pyrel/FlameExplosion3DEffect.h>

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/TextureList.h>
#include <pyrel/lib/Numbers.h>

#include "ElementSupport.h"
#include "PresetMapping.h"

#include <boost/variant/get.hpp>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using project::PropertyManager;

FlameExplosion3DEffect::FlameExplosion3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::FlameExplosion3DEffect),
      flame_(PyrelTexture::Create(L"flameExplosion.png", cache, 4, true)),
      smoke_(PyrelTexture::Create(L"smokeThickness2.png", cache, 4, true)) {
    // The type of a default is also the type the value is read back as. UpdateEffect takes
    // duration with boost::get<float>, which throws for another type, so 5.0f must not turn into
    // 5.
    PropertyManager& p = Animation();
    detail::DeclareProperty(p, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "duration", 5.0f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "seed", 1u, PropertyManager::Animatable);
    detail::DeclareProperty(p, "ferocity", 30.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "growth", 50.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "dirtyness", 40.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{0.67f, 0.45f, 0.16f, 1.0f},
                            PropertyManager::Animatable);
}

FlameExplosion3DEffect::FlameExplosion3DEffect(const FlameExplosion3DEffect& other)
    : PresetKind(other), flame_(PyrelTexture::Copy(other.flame_)), smoke_(PyrelTexture::Copy(other.smoke_)) {}

namespace {

// The emitter keeps the new system, so callers may hold a plain reference to it after the returned
// pointer is gone, as Initialize does.
ParticleSystemPtr AppendSystem(EmitterSystem& emitter) {
    ParticleSystemPtr system = ParticleSystem::Create();
    system->SetParentID(emitter.ID());
    emitter.AddParticleSystem(system);
    return system;
}

// What the four systems share: a full turn of angles, a grow-then-vanish scale and a speed that
// reverses over the particle's life, so that the burst falls back into itself.
void SetBurstSystem(ParticleSystem& system, const PyrelTexturePtr& texture, float speed) {
    system.TextureList()->AddTexture(texture);
    PropertyManager& p = system.Animation();
    p.SetStaticValue("speed", speed);
    p.SetStaticValue("angleVariation", 360.0f);
    mapping::SetKeys(p, "scaleOverlife", {{0, 0.0f}, {900, 1.0f}, {1000, 0.0f}});
    mapping::SetKeys(p, "speedOverlife", {{0, 1.0f}, {1000, -1.0f}});
}

// The flame's birth rate is fixed here at 100, while the smoke's is left to UpdateEffect, which
// derives it from dirtyness.
void SetFlame(ParticleSystem& system, const PyrelTexturePtr& texture, float speed) {
    PropertyManager& p = system.Animation();
    p.SetStaticValue("blend", 2);
    p.SetStaticValue("applyColor", 2);
    p.SetStaticValue("applyAlpha", 2);
    p.SetStaticValue("particlesPerSecond", 100.0f);
    SetBurstSystem(system, texture, speed);
}

void SetSmoke(ParticleSystem& system, const PyrelTexturePtr& texture, float speed) {
    PropertyManager& p = system.Animation();
    // Smoke has its own fixed seed and dark grey; the preset's seed goes to the free emitters and
    // its colour to the two flames.
    p.SetStaticValue("seed", 2u);
    p.SetStaticValue("color", KtColorRGBA_32f{0.15f, 0.15f, 0.15f, 1.0f});
    SetBurstSystem(system, texture, speed);
}

} // namespace

void FlameExplosion3DEffect::Initialize() {
    // The inner effect comes first, since all the references below point into it. Its emitter
    // already holds one particle system, which becomes the flame; the smoke is appended behind it
    // at index 1.
    SetInner(Particle3DEffect::Create(EmitterShape::Point));
    EmitterSystem& burst = *Inner().EmitterSystems()[0];
    ParticleSystem& flame = *burst.ParticleSystems()[0];
    ParticleSystem& smoke = *AppendSystem(burst);
    ParticleSystemPtr carriers = ParticleSystem::CreateFreeEmitters();
    carriers->SetParentID(burst.ID());
    burst.AddFreeEmitter(carriers);
    EmitterSystem& secondary = *carriers->FreeEmitterSystem();
    ParticleSystem& secondaryFlame = *secondary.ParticleSystems()[0];
    ParticleSystem& secondarySmoke = *AppendSystem(secondary);
    secondary.SetShape(EmitterShape::Sphere);
    secondary.SetDirectionStrategy(DirectionStrategy::Outwards);
    carriers->Animation().SetStaticValue("speed", 150.0f);

    SetFlame(flame, flame_, 400.0f);
    // Half alpha applies to the central flame alone; the secondary flame keeps the alpha it was
    // created with.
    flame.Animation().SetStaticValue("alpha", 0.5f);
    SetSmoke(smoke, smoke_, 400.0f);
    SetFlame(secondaryFlame, flame_, 200.0f);
    SetSmoke(secondarySmoke, smoke_, 200.0f);
    // Reported last, when both emitters hold their two systems and the free emitter is in place.
    DataChanged();
}

// Overwrites the derived values from the user's properties on each call and keeps no state between
// calls. The indices are not checked, so the tree must have the shape that Initialize gives it.
void FlameExplosion3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& burst = *inner.EmitterSystems()[0];
    ParticleSystem& carriers = *burst.FreeEmitters()[0];
    EmitterSystem& secondary = *carriers.FreeEmitterSystem();
    PropertyManager& flame = burst.ParticleSystems()[0]->Animation();
    PropertyManager& smoke = burst.ParticleSystems()[1]->Animation();
    PropertyManager& fe = carriers.Animation();
    PropertyManager& secondaryFlame = secondary.ParticleSystems()[0]->Animation();
    PropertyManager& secondarySmoke = secondary.ParticleSystems()[1]->Animation();
    const PropertyManager& user = Animation();

    CopyProperty(user, "preview", inner.Animation(), "preview");
    // Seconds become the integer key times of the emitter: the default 5.0 gives 5000, so the
    // burst is active from key 0 and stops at key 5000.
    const std::int32_t duration =
        lib::TruncToInt32(boost::get<float>(user.StaticValue("duration")) * 1000.0f);
    SetKeys(burst.Animation(), "active", {{0, true}, {duration, false}});
    CopyProperty(user, "seed", fe, "seed");
    // With the defaults, ferocity 30 gives 3 free emitters per second, and growth 50 gives a life
    // of 1.0 to the carriers and to both secondary systems.
    ScaleProperty(0.1f, user, "ferocity", fe, "particlesPerSecond");
    ScaleProperty(0.02f, user, "growth", fe, "life");
    ScaleProperty(0.02f, user, "growth", secondaryFlame, "life");
    ScaleProperty(0.02f, user, "growth", secondarySmoke, "life");
    // The offset follows the scaled copy, so repeated updates never add it twice.
    ScaleProperty(2.5f, user, "dirtyness", smoke, "particlesPerSecond");
    // Dirtyness 40 gives 40 * 2.5 + 30 = 130 particles per second, and dirtyness 0 still leaves
    // 30, so the smoke never stops entirely at that end.
    OffsetProperty(30.0f, smoke, "particlesPerSecond");
    ScaleProperty(2.5f, user, "dirtyness", secondarySmoke, "particlesPerSecond");
    OffsetProperty(30.0f, secondarySmoke, "particlesPerSecond");
    CopyProperty(user, "color", flame, "color");
    CopyProperty(user, "color", secondaryFlame, "color");
}

} // namespace oxel::pyrel
