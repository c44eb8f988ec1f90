/*
 * Builds a particle effect from a handful of user properties: a burst of debris, plus free
 * emitters, called carriers here, whose own emitter system gives off dust. The constructor
 * declares the user properties and loads the texture lists, Initialize builds the element tree
 * with its fixed values, and UpdateEffect carries the user's settings into that tree. UpdateEffect
 * finds the elements by index, so it needs Initialize to have run and has to follow any change in
 * the order of elements there.
 */
#include <pyrel/ExplodingDebris3DEffect.h>

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/lib/Numbers.h>
#include <pyrel/test/MapTexturePropertyTest.h>

#include "ElementSupport.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <boost/variant/get.hpp>

#include <utility>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

ExplodingDebris3DEffect::ExplodingDebris3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::ExplodingDebris3DEffect),
      debris_(preset::InstalledList(
          {L"debrisSand.png", L"debrisMud.png", L"debrisRock.png", L"debrisMasonry.png"}, 4, cache)),
      dust_(preset::SmokeThicknessList(cache)) {
    PropertyManager& p = Animation();
    // Properties that UpdateEffect reads as a single static value, such as "duration",
    // "debrisGravityStrength" and "debrisActive", have to be of this fixed kind. A value that
    // changed over time could not be honoured there.
    const auto fixed = PropertyManager::StaticSwitch;
    detail::DeclareProperty(p, "preview", false, fixed);
    detail::DeclareProperty(p, "duration", 3.0f, fixed);
    detail::DeclareProperty(p, "spread", 90.0f, fixed);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{0.87f, 0.78f, 0.62f, 1.0f},
                            PropertyManager::Animatable);
    detail::DeclareProperty(p, "debrisActive", true, fixed);
    detail::DeclareProperty(p, "debrisType", 2, fixed);
    detail::DeclareProperty(p, "debrisAmount", 30.0f, fixed);
    detail::DeclareProperty(p, "debrisMinSize", 2.0f, fixed);
    detail::DeclareProperty(p, "debrisMaxSize", 8.0f, fixed);
    detail::DeclareProperty(p, "debrisGravityStrength", 80.0f, fixed);
    detail::DeclareProperty(p, "debrisSpeed", 125.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "debrisSpin", 360.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "dustActive", true, fixed);
    detail::DeclareProperty(p, "dustThickness", 1, fixed);
    detail::DeclareProperty(p, "dustDensity", 20.0f, fixed);
}

// emissionTime_ has to come along because Initialize places keys at that time and UpdateEffect
// computes particle lives from it. The texture lists are copied, not shared with the other effect.
ExplodingDebris3DEffect::ExplodingDebris3DEffect(const ExplodingDebris3DEffect& other)
    : PresetKind(other), debris_(TextureList::Copy(other.debris_)), dust_(TextureList::Copy(other.dust_)),
      emissionTime_(other.emissionTime_) {}

void ExplodingDebris3DEffect::Initialize() {
    // The index lookups below rely on the new effect already holding one emitter system with one
    // particle system in it.
    SetInner(Particle3DEffect::Create(EmitterShape::Sphere));
    EmitterSystem& burst = *Inner().EmitterSystems()[0];
    ParticleSystem& debris = *burst.ParticleSystems()[0];
    ParticleSystemPtr carriers = ParticleSystem::CreateFreeEmitters();
    carriers->SetParentID(burst.ID());
    burst.AddFreeEmitter(carriers);
    // CreateFreeEmitters has to supply an emitter system that already contains a particle system,
    // since both are dereferenced here without a test.
    EmitterSystem& trail = *carriers->FreeEmitterSystem();
    ParticleSystem& dust = *trail.ParticleSystems()[0];

    burst.Shape()->Animation().SetStaticValue("position", KtPoint3_32f(0.0f, -200.0f, 0.0f));
    // Installs a new strategy object, so the rotation must be set afterwards; set earlier, it
    // would stay on the strategy that is being replaced.
    burst.SetDirectionStrategy(DirectionStrategy::Cone);
    burst.DirectionStrategy()->Animation().SetStaticValue("rotationZ", -90.0f);
    // Key times are in milliseconds. With an emissionTime_ of 500 the burst is on from 0 and off
    // from 500, and the carriers' rate below reaches 0 at the same moment.
    mapping::SetKeys(burst.Animation(), "active", {{0, true}, {emissionTime_, false}});
    trail.SetDirectionStrategy(DirectionStrategy::Cone);
    trail.DirectionStrategy()->Animation().SetStaticValue("rotationZ", -90.0f);

    PropertyManager& fe = carriers->Animation();
    mapping::SetKeys(fe, "particlesPerSecond", {{0, 100.0f}, {emissionTime_, 0.0f}});
    fe.SetStaticValue("life", 0.55f);
    fe.SetStaticValue("scaleVariation", 100.0f);
    fe.SetStaticValue("speed", 400.0f);
    fe.SetStaticValue("acceleration", KtVector3_32f(0.0f, 1000.0f, 0.0f));

    PropertyManager& d = debris.Animation();
    preset::TintOverlife(debris,
                         {{0, KtColorRGBA_32f{1, 1, 1, 1}}, {1000, KtColorRGBA_32f{0.5f, 0.5f, 0.5f, 1.0f}}});
    mapping::SetKeys(d, "active", {{0, false}});
    mapping::SetKeys(d, "accelerationOverlifeY", {{0, 1.0f}});
    // A key is edited through its ID, so the key at 0 set just above is looked up first. Its
    // outgoing point bends the curve that leads to the key UpdateEffect sets at 1000.
    d.EditKeyFrame("accelerationOverlifeY", std::as_const(d).KeyFrames("accelerationOverlifeY").At(0).ID(),
                   [](project::KeyFrame& fall) {
                       fall.SetType(6);
                       fall.SetOutgoingPoint(KtPoint2_32f(500.0f, 0.0f));
                   });
    d.SetStaticValue("speed", 1.0f);
    d.SetStaticValue("acceleration", KtVector3_32f(0.0f, 5.0f, 0.0f));
    d.SetStaticValue("spinVariation", 1.0f);
    d.SetStaticValue("angleVariation", 360.0f);
    d.SetStaticValue("colorVariation", 5.0f);

    PropertyManager& u = dust.Animation();
    preset::TintOverlife(dust,
                         {{0, KtColorRGBA_32f{1, 1, 1, 1}}, {1000, KtColorRGBA_32f{0.5f, 0.5f, 0.5f, 1.0f}}});
    preset::FadeOverlife(dust, {{0, 0.0f}, {100, 1.0f}, {900, 1.0f}, {1000, 0.0f}});
    u.SetStaticValue("attachStrength", 25.0f);
    u.SetStaticValue("scale", 45.0f);
    u.SetStaticValue("scaleVariation", 35.0f);
    u.SetStaticValue("speed", 50.0f);
    u.SetStaticValue("angleVariation", 360.0f);
    // Comes last, once the tree and its fixed values are complete.
    DataChanged();
}

// Changes property values, keys and texture choices but adds no elements, so it can run again
// after each change of the user's settings.
void ExplodingDebris3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& burst = *inner.EmitterSystems()[0];
    ParticleSystem& debris = *burst.ParticleSystems()[0];
    ParticleSystem& carriers = *burst.FreeEmitters()[0];
    ParticleSystem& dust = *carriers.FreeEmitterSystem()->ParticleSystems()[0];
    PropertyManager& d = debris.Animation();
    PropertyManager& u = dust.Animation();
    const PropertyManager& user = Animation();

    // Converts milliseconds to seconds, the unit of "life". With an emissionTime_ of 500, emission
    // is 0.5 and carried is 0.5 + 0.55 = 1.05, the time at which a carrier born at the very end of
    // the emission has used up its life value.
    const float emission = float(emissionTime_) * 0.001f;
    const float carried = emission + detail::StaticValueOf<float>(carriers.Animation(), "life");
    // Back in milliseconds for the key mapping below: the default of 3.0 seconds gives 3000.
    // Fractions of a millisecond are cut off, not rounded.
    const std::int32_t duration = lib::TruncToInt32(detail::StaticValueOf<float>(user, "duration") * 1000.0f);

    CopyProperty(user, "preview", inner.Animation(), "preview");
    CopyProperty(user, "spread", burst.DirectionStrategy()->Animation(), "radius");
    ReduceProperty(emission, user, "duration", d, "life");
    CopyProperty(user, "color", d, "color");
    // Debris starts 250 ms in when it is on; the 0 key from Initialize stays.
    d.SetKeyFrame("active", 250, boost::get<bool>(user.StaticValue("debrisActive")));
    test::MapTexturePropertyTest::UsingTextureArray(user, "debrisType", true, debris_, debris.TextureList());
    CopyProperty(user, "debrisAmount", d, "particlesPerSecond");
    MapSizeRange(user, "debrisMinSize", "debrisMaxSize", d);
    // The negative factor turns the pull around over a particle's life. The default strength of 80
    // gives 80 * -0.055 = -4.4 here, while the key at 0 keeps its 1.0 from Initialize.
    d.SetKeyFrame("accelerationOverlifeY", 1000,
                  detail::StaticValueOf<float>(user, "debrisGravityStrength") * -0.055f);
    // Takes the range from 0 to duration in milliseconds, unlike the life values, which are in
    // seconds.
    MapToOverlife(user, "debrisSpeed", 0, duration, d, "speedOverlife");
    MapToOverlife(user, "debrisSpin", 0, duration, d, "spinOverlife");
    CopyProperty(user, "color", u, "color");
    // Switches only the dust itself. The carriers' own properties are not touched by this setting.
    CopyProperty(user, "dustActive", u, "active");
    ReduceProperty(carried, user, "duration", u, "life");
    test::MapTexturePropertyTest::UsingTextureArray(user, "dustThickness", false, dust_, dust.TextureList());
    CopyProperty(user, "dustDensity", u, "particlesPerSecond");
}

} // namespace oxel::pyrel
