/*
 * Builds an effect in which debris and dust leave a scaled sphere, are pulled by a directional
 * force and meet a layer that acts as the floor. The constructor declares the user's properties
 * and loads the textures, Initialize creates the elements and their fixed values, and UpdateEffect
 * passes the user's settings on to them. Both methods share a fixed layout: particle system 0 is
 * debris and 1 is dust, with one force and one deflector at index 0. Initialize must therefore run
 * first, and a new element must not shift these positions.
 */
#include <pyrel/FallingDebris3DEffect.h>

#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/lib/Numbers.h>
#include <pyrel/test/MapTexturePropertyTest.h>

#include "ElementSupport.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <boost/variant/get.hpp>

#include <cstdint>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using project::PropertyManager;

FallingDebris3DEffect::FallingDebris3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::FallingDebris3DEffect),
      debris_(
          preset::InstalledList({L"debrisConcrete.png", L"debrisBrick.png", L"debrisRock.png"}, 5, cache)),
      dust_(PyrelTexture::Create(L"debrisDust.png", cache, 3, true)) {

    PropertyManager& p = Animation();
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    // Scale3D is filled field by field because the sphere is stretched differently on each axis by
    // default, widest along X.
    project::Scale3D scale;
    scale.X = 100.0;
    scale.Y = 25.0;
    scale.Z = 50.0;
    detail::DeclareProperty(p, "preview", false, fixed);
    detail::DeclareProperty(p, "fallDuration", 2.0f, fixed);
    detail::DeclareProperty(p, "emitterScale", scale, fixed);
    detail::DeclareProperty(p, "emitterScaleLinked", true, fixed);
    detail::DeclareProperty(p, "floorPlaneID", kcore::KtID(), fixed);
    detail::DeclareProperty(p, "infiniteFloorPlane", true, animatable);
    detail::DeclareProperty(p, "gravityStrength", 10.0f, animatable);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{0.9f, 0.9f, 0.8f, 1.0f}, animatable);
    detail::DeclareProperty(p, "debrisActive", true, fixed);
    detail::DeclareProperty(p, "debrisLife", 1.0f, fixed);
    detail::DeclareProperty(p, "debrisType", 0, fixed);
    detail::DeclareProperty(p, "debrisAmount", 50.0f, fixed);
    detail::DeclareProperty(p, "debrisMinSize", 10.0f, fixed);
    detail::DeclareProperty(p, "debrisMaxSize", 30.0f, fixed);
    detail::DeclareProperty(p, "dustActive", true, fixed);
    detail::DeclareProperty(p, "dustLife", 1.5f, fixed);
    detail::DeclareProperty(p, "dustDensity", 20.0f, fixed);
}

// Copies the debris list and the dust texture, so the new effect does not share these members with
// the other one.
FallingDebris3DEffect::FallingDebris3DEffect(const FallingDebris3DEffect& other)
    : PresetKind(other), debris_(TextureList::Copy(other.debris_)), dust_(PyrelTexture::Copy(other.dust_)) {}

// The name must match the property declared in the constructor, which UpdateEffect also copies to
// the floor's "layerID".
const char* FallingDebris3DEffect::LayerReferenceKey() const {
    return "floorPlaneID";
}

void FallingDebris3DEffect::Initialize() {
    // The new effect is expected to bring one emitter system with one particle system. That one
    // becomes the debris, so the dust system added next lands at index 1.
    SetInner(Particle3DEffect::Create(EmitterShape::Sphere));
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    ParticleSystemPtr dustSystem = ParticleSystem::Create();
    dustSystem->SetParentID(emitter.ID());
    emitter.AddParticleSystem(dustSystem);
    // UpdateEffect reaches this force through Forces()[0] and the deflector below through
    // Deflectors()[0], so each has to be the first of its kind.
    ForcePtr gravity = Force::Create(Collider::Global, ForceStrategy::Directional);
    gravity->SetParentID(inner.ID());
    inner.AddForce(gravity);
    DeflectorPtr floor = Deflector::Create(Collider::Layer);
    floor->SetParentID(inner.ID());
    inner.AddDeflector(floor);
    // Sets the base size once. The user's "emitterScale" goes to the separate "scale" property, so
    // an update does not overwrite this radius.
    emitter.Shape()->Animation().SetStaticValue("radius", 150.0f);
    emitter.SetDirectionStrategy(DirectionStrategy::Outwards);

    ParticleSystem& debris = *emitter.ParticleSystems()[0];
    PropertyManager& d = debris.Animation();
    // The keys run from 0 to 1000 whatever life the user picks, and UpdateEffect never moves them.
    // They mark positions within a particle's life, not milliseconds of the effect.
    preset::FadeOverlife(debris, {{0, 0.0f}, {50, 1.0f}, {950, 1.0f}, {1000, 0.0f}});
    d.SetStaticValue("alphaBoost", 10.0f);
    d.SetStaticValue("speed", 0.0f);
    d.SetStaticValue("speedVariation", 100.0f);
    d.SetStaticValue("angleVariation", 360.0f);
    d.SetStaticValue("bounce", 0.0f);
    d.SetStaticValue("friction", 100.0f);

    ParticleSystem& dust = *emitter.ParticleSystems()[1];
    // The dust texture is added once here, since no user setting selects it. The debris texture
    // depends on "debrisType" and is mapped in UpdateEffect instead.
    dust.TextureList()->AddTexture(dust_);
    PropertyManager& u = dust.Animation();
    preset::FadeOverlife(dust, {{0, 0.0f}, {300, 0.09f}, {1000, 0.0f}});
    u.SetStaticValue("lifeVariation", 1.0f);
    u.SetStaticValue("scale", 80.0f);
    u.SetStaticValue("scaleVariation", 40.0f);
    u.SetStaticValue("speed", 35.0f);
    u.SetStaticValue("speedVariation", 20.0f);
    u.SetStaticValue("angleVariation", 360.0f);
    u.SetStaticValue("mass", 2.0f);
    u.SetStaticValue("massVariation", 1.0f);
    u.SetStaticValue("bounce", 30.0f);
    u.SetStaticValue("bounceVariation", 15.0f);
    u.SetStaticValue("friction", 80.0f);
    u.SetStaticValue("frictionVariation", 10.0f);
    mapping::SetKeys(u, "scaleOverlife", {{0, 1.0f}, {1000, 2.0f}});
    // Called only after both particle systems, the force and the floor exist.
    DataChanged();
}

// Writes values into existing elements and creates none, so it can be repeated whenever a setting
// changes.
void FallingDebris3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    ParticleSystem& debris = *emitter.ParticleSystems()[0];
    PropertyManager& d = debris.Animation();
    PropertyManager& u = emitter.ParticleSystems()[1]->Animation();
    PropertyManager& floor = inner.Deflectors()[0]->Shape()->Animation();
    const PropertyManager& user = Animation();

    CopyProperty(user, "preview", inner.Animation(), "preview");
    // Key times are whole milliseconds while the user's value is in seconds: the default 2.0
    // becomes 2000, and any fraction of a millisecond is dropped.
    const std::int32_t fall = lib::TruncToInt32(detail::StaticValueOf<float>(user, "fallDuration") * 1000.0f);
    CopyProperty(user, "emitterScale", emitter.Shape()->Animation(), "scale");
    CopyProperty(user, "floorPlaneID", floor, "layerID");
    CopyProperty(user, "infiniteFloorPlane", floor, "infinite");
    CopyProperty(user, "gravityStrength", inner.Forces()[0]->Strategy()->Animation(), "strength");
    CopyProperty(user, "color", d, "color");
    // The debris is emitted from 0 until the fall ends, by default at 2000. With "debrisActive"
    // off, both keys are false and none is emitted. boost::get throws if the property holds
    // something other than a bool.
    SetKeys(d, "active", {{0, boost::get<bool>(user.StaticValue("debrisActive"))}, {fall, false}});
    CopyProperty(user, "debrisLife", d, "life");
    test::MapTexturePropertyTest::UsingTextureArray(user, "debrisType", true, debris_, debris.TextureList());
    CopyProperty(user, "debrisAmount", d, "particlesPerSecond");
    MapSizeRange(user, "debrisMinSize", "debrisMaxSize", d);
    CopyProperty(user, "color", u, "color");
    SetKeys(u, "active", {{0, boost::get<bool>(user.StaticValue("dustActive"))}, {fall, false}});
    // Life is independent of the fall time. With the defaults, dust born just before emission
    // stops at 2.0 seconds lives for about another 1.5, so the effect is still visible after the
    // fall has ended.
    CopyProperty(user, "dustLife", u, "life");
    CopyProperty(user, "dustDensity", u, "particlesPerSecond");
}

} // namespace oxel::pyrel
