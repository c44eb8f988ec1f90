/*
 * Makes rain out of an ordinary particle effect: a large quad emits fast, short-lived streaks
 * within a cone. The constructor declares the few properties a user sees, Initialize builds the
 * inner effect and sets what the user does not control, and UpdateEffect carries the user's values
 * into it. Initialize has to run first, since UpdateEffect writes to the emitter, cone and
 * particle system set up there.
 */
#include <pyrel/Rain3DEffect.h>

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

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint3_32f;
using project::PropertyManager;

// The streak texture is created here but reaches the particle system only in Initialize, which
// adds it to the texture list.
Rain3DEffect::Rain3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::Rain3DEffect),
      texture_(PyrelTexture::Create(L"rainStreak.png", cache, 1, true)) {
    PropertyManager& p = Animation();
    detail::DeclareProperty(p, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "direction", -5.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "spread", 3.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "amount", 1000.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{0.68f, 0.9f, 1.0f, 1.0f},
                            PropertyManager::Animatable);
    detail::DeclareProperty(p, "billboard", false, PropertyManager::StaticSwitch);
}

// The copy gets a texture object with an ID of its own, while the image behind it stays shared.
Rain3DEffect::Rain3DEffect(const Rain3DEffect& other)
    : PresetKind(other), texture_(PyrelTexture::Copy(other.texture_)) {}

unsigned Rain3DEffect::Version() const {
    return 1;
}

void Rain3DEffect::UpgradeProperties(unsigned version, PropertyManager& read) const {
    // Rain saved before the switch existed was drawn facing the camera.
    if (version < 1)
        read.CreateProperty("billboard", true, PropertyManager::StaticSwitch);
}

void Rain3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Quad));
    Particle3DEffect& inner = Inner();
    inner.Animation().SetStaticValue("timeShift", -2.0f);
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    PropertyManager& shape = emitter.Shape()->Animation();
    shape.SetStaticValue("position", KtPoint3_32f(0.0f, 540.0f, 0.0f));
    shape.SetStaticValue("rotationX", 90.0f);
    shape.SetStaticValue("width", 1920.0f);
    shape.SetStaticValue("height", 1920.0f);
    // UpdateEffect writes rotationY and radius to this strategy, so another choice here needs
    // other mappings there.
    emitter.SetDirectionStrategy(DirectionStrategy::Cone);

    ParticleSystem& system = *emitter.ParticleSystems()[0];
    system.TextureList()->AddTexture(texture_);
    PropertyManager& p = system.Animation();
    p.SetStaticValue("alignToMotion", true);
    // The keys are thousandths of a particle's life, not time in the effect: a streak starts at
    // 0.31 and has faded to 0 when it dies.
    preset::FadeOverlife(system, {{0, 0.31f}, {1000, 0.0f}});
    p.SetStaticValue("life", 0.5f);
    p.SetStaticValue("scaleVariation", 25.0f);
    p.SetStaticValue("speed", 4000.0f);
    p.SetStaticValue("speedVariation", 1000.0f);
    DataChanged();
}

void Rain3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    PropertyManager& cone = emitter.DirectionStrategy()->Animation();
    PropertyManager& ps = emitter.ParticleSystems()[0]->Animation();
    const PropertyManager& user = Animation();
    CopyProperty(user, "preview", inner.Animation(), "preview");
    // The copy rewrites the rotation before the offset, so repeated updates never add it twice.
    ScaleProperty(-1.0f, user, "direction", cone, "rotationY");
    // With the default direction of -5, the scaling above gives 5 and this step makes it -85. The
    // default spread of 3 becomes a radius of 1.5 below.
    OffsetProperty(-90.0f, cone, "rotationY");
    ScaleProperty(0.5f, user, "spread", cone, "radius");
    CopyProperty(user, "amount", ps, "particlesPerSecond");
    CopyProperty(user, "color", ps, "color");
    CopyProperty(user, "billboard", ps, "billboard");
}

} // namespace oxel::pyrel
