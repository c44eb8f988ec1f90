/*
 * Builds an expanding shockwave from two particle systems on one emitter: a band and the trail
 * behind it, sent out over a disc. The constructor declares the user's properties and loads the
 * two texture lists, Initialize sets up the fixed parts, and UpdateEffect derives emission times
 * and particle life from duration and width before mapping the rest. Initialize must come first,
 * because UpdateEffect finds the band at index 0 and the trail at index 1.
 */
#include <pyrel/SciFiShockwave3DEffect.h>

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

#include <cstdint>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using project::PropertyManager;

// Both lists name their textures in the same order, flame, plasma, ripple, so that the single type
// property picks a matching band and trail. Keep the orders equal when adding one.
SciFiShockwave3DEffect::SciFiShockwave3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::SciFiShockwave3DEffect),
      bands_(preset::InstalledList(
          {L"sciFiShockwaveFlameBand.png", L"sciFiShockwavePlasmaBand.png", L"sciFiShockwaveRippleBand.png"},
          2, cache)),
      trails_(preset::InstalledList({L"sciFiShockwaveFlameTrail.png", L"sciFiShockwavePlasmaTrail.png",
                                     L"sciFiShockwaveRippleTrail.png"},
                                    3, cache)) {
    PropertyManager& p = Animation();
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    const KtColorRGBA_32f blue{0.33f, 0.67f, 1.0f, 1.0f};
    detail::DeclareProperty(p, "preview", false, fixed);
    detail::DeclareProperty(p, "type", 1, fixed);
    // Duration, width and trailAmount are static because UpdateEffect reads one value of each to
    // work out lives and keys; a curve would have no single value to give.
    detail::DeclareProperty(p, "duration", 10.0f, fixed);
    detail::DeclareProperty(p, "width", 75.0f, fixed);
    detail::DeclareProperty(p, "height", 10.0f, fixed);
    detail::DeclareProperty(p, "speed", 200.0f, animatable);
    detail::DeclareProperty(p, "size", 60.0f, animatable);
    detail::DeclareProperty(p, "bandColor", blue, animatable);
    detail::DeclareProperty(p, "bandColorVariation", 10.0f, animatable);
    detail::DeclareProperty(p, "trailAmount", 300.0f, fixed);
    detail::DeclareProperty(p, "trailColor", blue, animatable);
    detail::DeclareProperty(p, "trailColorVariation", 10.0f, animatable);
}

// Each copy owns its texture lists, so changing the textures of one effect leaves the other alone.
SciFiShockwave3DEffect::SciFiShockwave3DEffect(const SciFiShockwave3DEffect& other)
    : PresetKind(other), bands_(TextureList::Copy(other.bands_)), trails_(TextureList::Copy(other.trails_)) {}

void SciFiShockwave3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Point));
    EmitterSystem& emitter = *Inner().EmitterSystems()[0];
    // The inner effect already brings one particle system, which becomes the band. This second one
    // is the trail, and adding it after the first is what gives it index 1.
    ParticleSystemPtr trailSystem = ParticleSystem::Create();
    trailSystem->SetParentID(emitter.ID());
    emitter.AddParticleSystem(trailSystem);
    // The disc lies in the ground plane: the ring spreads out horizontally.
    emitter.Shape()->Animation().SetStaticValue("rotationX", 90.0f);
    emitter.SetDirectionStrategy(DirectionStrategy::Disc);

    ParticleSystem& band = *emitter.ParticleSystems()[0];
    PropertyManager& b = band.Animation();
    b.SetStaticValue("blend", 2);
    // Full strength until nine tenths of a particle's life, then down to nothing at its end. With
    // the default life of 7.45 seconds the fade begins after about 6.7 seconds.
    preset::FadeOverlife(band, {{900, 1.0f}, {1000, 0.0f}});
    b.SetStaticValue("scale", 1.0f);
    // Speed and scale stay at 1 because the user's speed and size arrive through the over-life
    // curves in UpdateEffect.
    b.SetStaticValue("speed", 1.0f);

    ParticleSystem& trail = *emitter.ParticleSystems()[1];
    PropertyManager& t = trail.Animation();
    t.SetStaticValue("alignToMotion", true);
    t.SetStaticValue("blend", 2);
    preset::FadeOverlife(trail, {{900, 1.0f}, {1000, 0.0f}});
    trail.EditColor([](ColorSettings& colors) { colors.AlphaMix = 1; });
    t.SetStaticValue("seed", 2u);
    t.SetStaticValue("scale", 0.7f);
    t.SetStaticValue("scaleVariation", 0.3f);
    t.SetStaticValue("speed", 1.0f);
    t.SetStaticValue("alphaVariation", 50.0f);
    DataChanged();
}

void SciFiShockwave3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    ParticleSystem& band = *emitter.ParticleSystems()[0];
    ParticleSystem& trail = *emitter.ParticleSystems()[1];
    PropertyManager& b = band.Animation();
    PropertyManager& t = trail.Animation();
    const PropertyManager& user = Animation();

    // Times are whole milliseconds, with fractions cut off. The default duration of 10 seconds
    // gives 10000.
    const std::int32_t durationMs =
        lib::TruncToInt32(detail::StaticValueOf<float>(user, "duration") * 1000.0f);
    // How long the band is emitted: the default width of 75 gives 75 * 10 + 100 = 850 ms. The
    // added 100 keeps a zero width from putting both emission keys at time 0.
    const std::int32_t bandMs =
        lib::TruncToInt32(detail::StaticValueOf<float>(user, "width") * 10.0f + 100.0f);
    // Two's complement wrap, as a 32-bit product gives, for a hand-edited width out of range.
    const auto trailMs = static_cast<std::int32_t>(3u * static_cast<std::uint32_t>(bandMs));
    // Chosen so that a particle born as the trail stops emitting dies when the duration ends. By
    // default the trail emits for 3 * 850 = 2550 ms, leaving (10000 - 2550) * 0.001 = 7.45
    // seconds. The subtraction is done in 64 bits because the difference of two 32-bit values may
    // not fit in 32.
    const float life = float(std::int64_t(durationMs) - std::int64_t(trailMs)) * 0.001f;

    CopyProperty(user, "preview", inner.Animation(), "preview");
    ScaleProperty(0.5f, user, "height", emitter.DirectionStrategy()->Animation(), "radius");

    test::MapTexturePropertyTest::UsingTextureArray(user, "type", true, bands_, band.TextureList());
    // The band uses the same life as the trail but stops emitting sooner, so by default its last
    // particles are gone at 0.85 + 7.45 = 8.3 seconds.
    b.SetStaticValue("life", life);
    SetKeys(b, "particlesPerSecond", {{0, 2000.0f}, {bandMs, 0.0f}});
    SetKeys(b, "active", {{0, true}, {bandMs, false}});
    // The user's curve over the whole duration is laid onto the life of a particle, so a change
    // keyed halfway through the effect appears halfway through each life.
    MapToOverlife(user, "speed", 0, durationMs, b, "speedOverlife");
    MapToOverlife(user, "size", 0, durationMs, b, "scaleOverlife");
    CopyProperty(user, "bandColor", b, "color");
    CopyProperty(user, "bandColorVariation", b, "colorVariation");

    test::MapTexturePropertyTest::UsingTextureArray(user, "type", true, trails_, trail.TextureList());
    t.SetStaticValue("life", life);
    // The trail starts at the user's amount and runs three times as long as the band, ending at
    // trailMs, the time on which the life above is based.
    SetKeys(t, "particlesPerSecond",
            {{0, detail::StaticValueOf<float>(user, "trailAmount")}, {trailMs, 0.0f}});
    SetKeys(t, "active", {{0, true}, {trailMs, false}});
    MapToOverlife(user, "speed", 0, durationMs, t, "speedOverlife");
    MapToOverlife(user, "size", 0, durationMs, t, "scaleOverlife");
    CopyProperty(user, "trailColor", t, "color");
    CopyProperty(user, "trailColorVariation", t, "colorVariation");
}

} // namespace oxel::pyrel
