/*
 * Produces a short burst of sparks from a point emitter that holds two particle systems, streaks
 * at index 0 and stars at index 1. Initialize creates both and fixes their look, speed and firing
 * times; UpdateEffect then derives life, cone radius, rates and color from the user properties.
 * Both methods rely on that index order, and UpdateEffect needs Initialize to have run.
 */
#include <pyrel/Sparks3DEffect.h>

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/TextureList.h>

#include "ElementSupport.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <boost/variant/get.hpp>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using project::PropertyManager;

Sparks3DEffect::Sparks3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::Sparks3DEffect),
      streak_(PyrelTexture::Create(L"sparksStreak.png", cache, 1, true)),
      star_(PyrelTexture::Create(L"sparksStar.png", cache, 4, true)) {
    PropertyManager& p = Animation();
    detail::DeclareProperty(p, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "duration", 0.3f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "spread", 45.0f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "amount", 100.0f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "starRatio", 50.0f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{1.0f, 0.77f, 0.39f, 1.0f},
                            PropertyManager::Animatable);
}

// Each copy gets textures of its own through PyrelTexture::Copy.
Sparks3DEffect::Sparks3DEffect(const Sparks3DEffect& other)
    : PresetKind(other), streak_(PyrelTexture::Copy(other.streak_)), star_(PyrelTexture::Copy(other.star_)) {}

void Sparks3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Point));
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    // The emitter's first system serves as the streaks, so just the second one is created here. It
    // is given the emitter's ID as parent before it is added.
    ParticleSystemPtr starSystem = ParticleSystem::Create();
    starSystem->SetParentID(emitter.ID());
    emitter.AddParticleSystem(starSystem);
    // The burst happens during a pre-roll of 1 s.
    inner.Animation().SetStaticValue("timeShift", -1.0f);
    emitter.SetDirectionStrategy(DirectionStrategy::Cone);

    ParticleSystem& streak = *emitter.ParticleSystems()[0];
    ParticleSystem& star = *emitter.ParticleSystems()[1];
    streak.TextureList()->AddTexture(streak_);
    star.TextureList()->AddTexture(star_);

    PropertyManager& s = streak.Animation();
    s.SetStaticValue("blend", 2);
    // Streaks give up facing the camera so that they can lie along their direction of motion; the
    // stars get a random angle instead.
    s.SetStaticValue("billboard", false);
    s.SetStaticValue("alignToMotion", true);
    preset::FadeOverlife(streak, {{650, 1.0f}, {1000, 0.0f}});
    s.SetStaticValue("scale", 120.0f);
    s.SetStaticValue("scaleVariation", 40.0f);
    s.SetStaticValue("speed", 3000.0f);
    s.SetStaticValue("speedVariation", 2000.0f);
    // Emission is on from -80 to -40, a 40 ms window before time zero. At the default 500 streaks
    // per second that is about 20 streaks.
    mapping::SetKeys(s, "active", {{-120, false}, {-80, true}, {-40, false}});

    PropertyManager& t = star.Animation();
    t.SetStaticValue("blend", 2);
    preset::FadeOverlife(star, {{750, 1.0f}, {1000, 0.0f}});
    t.SetStaticValue("angleVariation", 360.0f);
    t.SetStaticValue("scale", 75.0f);
    t.SetStaticValue("scaleVariation", 50.0f);
    t.SetStaticValue("speed", 3000.0f);
    t.SetStaticValue("speedVariation", 2000.0f);
    // The stars flash 40 ms ahead of the streaks.
    mapping::SetKeys(t, "active", {{-160, false}, {-120, true}, {-80, false}});
    DataChanged();
}

void Sparks3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    PropertyManager& cone = emitter.DirectionStrategy()->Animation();
    PropertyManager& streak = emitter.ParticleSystems()[0]->Animation();
    PropertyManager& star = emitter.ParticleSystems()[1]->Animation();
    const PropertyManager& user = Animation();

    CopyProperty(user, "preview", inner.Animation(), "preview");
    // The stored value must be a float, or boost::get throws. Life is two thirds of the duration
    // and its variation one third, so their sum does not exceed the duration: 0.3 gives 0.2 and
    // 0.1.
    const float third = float(boost::get<float>(user.StaticValue("duration")) / 3.0);
    const float twoThirds = third + third;
    streak.SetStaticValue("life", twoThirds);
    streak.SetStaticValue("lifeVariation", third);
    star.SetStaticValue("life", twoThirds);
    star.SetStaticValue("lifeVariation", third);
    // The user gives the full spread and the cone takes half of it: 45 becomes a radius of 22.5.
    ScaleProperty(0.5f, user, "spread", cone, "radius");
    // Must come before the rate is read back below, or the stars would follow the previous amount.
    // The default of 100 gives 500 streaks per second.
    ScaleProperty(5.0f, user, "amount", streak, "particlesPerSecond");
    // The star rate is a percentage of the streak rate just set.
    const float rate = boost::get<float>(streak.StaticValue("particlesPerSecond"));
    // Multiplies first and divides by 100 in the next step: with a rate of 500 and a ratio of 50,
    // the property holds 25000 and then 250.
    ScaleProperty(rate, user, "starRatio", star, "particlesPerSecond");
    ScalePropertyInPlace(0.01f, star, "particlesPerSecond");
    CopyProperty(user, "color", streak, "color");
    CopyProperty(user, "color", star, "color");
}

} // namespace oxel::pyrel
