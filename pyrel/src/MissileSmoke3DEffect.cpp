/*
 * Presents a particle effect with a single point emitter through a short set of user properties.
 * The constructor declares those properties, Initialize builds the inner effect and gives it the
 * values the user can't change, and UpdateEffect carries the user's values over to the inner
 * emitter, its shape and its particle system. UpdateEffect reaches emitter 0 and particle system 0
 * directly, so Initialize has to come first.
 */
#include <pyrel/MissileSmoke3DEffect.h>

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

MissileSmoke3DEffect::MissileSmoke3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::MissileSmoke3DEffect),
      texture_(PyrelTexture::Create(L"missileSmoke.png", cache, 3, true)) {
    PropertyManager& p = Animation();
    // UpdateEffect looks these up by the same strings, so a name changed here must change there
    // too.
    detail::DeclareProperty(p, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(p, "active", true, PropertyManager::Animatable);
    detail::DeclareProperty(p, "layerID", kcore::KtID(), PropertyManager::StaticSwitch);
    detail::DeclareSpatialProperty(p, "position", KtPoint3_32f(0, 0, 0), PropertyManager::Animatable);
    detail::DeclareProperty(p, "density", 40.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "linger", 80.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "lingerVariation", 40.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "size", 40.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "sizeVariation", 10.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "speed", 10.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "speedVariation", 5.0f, PropertyManager::Animatable);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{1, 1, 1, 1}, PropertyManager::Animatable);
}

// The texture is copied with PyrelTexture::Copy instead of sharing the other effect's pointer.
MissileSmoke3DEffect::MissileSmoke3DEffect(const MissileSmoke3DEffect& other)
    : PresetKind(other), texture_(PyrelTexture::Copy(other.texture_)) {}

const char* MissileSmoke3DEffect::LayerReferenceKey() const {
    // Must stay equal to the name declared in the constructor and copied to the shape in
    // UpdateEffect.
    return "layerID";
}

void MissileSmoke3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Point));
    ParticleSystem& system = *Inner().EmitterSystems()[0]->ParticleSystems()[0];
    system.TextureList()->AddTexture(texture_);
    PropertyManager& p = system.Animation();
    preset::FadeOverlife(system, {{0, 0.0f}, {20, 0.44f}, {1000, 0.0f}});
    // UpdateEffect writes none of the properties set from here on, so these values survive each
    // later update.
    p.SetStaticValue("velocityFromMotion", 1.0f);
    p.SetStaticValue("angle", 15.0f);
    p.SetStaticValue("spin", 5.0f);
    mapping::SetKeys(p, "scaleOverlife", {{0, 1.0f}, {1000, 2.5f}});
    mapping::SetKeys(p, "spinOverlife", {{0, 1.0f}, {1000, 0.0f}});
    DataChanged();
}

void MissileSmoke3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& emitter = *inner.EmitterSystems()[0];
    PropertyManager& shape = emitter.Shape()->Animation();
    PropertyManager& ps = emitter.ParticleSystems()[0]->Animation();
    const PropertyManager& user = Animation();
    CopyProperty(user, "preview", inner.Animation(), "preview");
    CopyProperty(user, "active", emitter.Animation(), "active");
    // The layer and the position belong to the emitter's shape, while the values below go to the
    // particle system.
    CopyProperty(user, "layerID", shape, "layerID");
    CopyProperty(user, "position", shape, "position");
    CopyProperty(user, "density", ps, "particlesPerSecond");
    // Life and its variation need the same factor to stay in proportion: the defaults 80 and 40
    // become 8 and 4.
    ScaleProperty(0.1f, user, "linger", ps, "life");
    ScaleProperty(0.1f, user, "lingerVariation", ps, "lifeVariation");
    CopyProperty(user, "size", ps, "scale");
    CopyProperty(user, "sizeVariation", ps, "scaleVariation");
    CopyProperty(user, "speed", ps, "speed");
    CopyProperty(user, "speedVariation", ps, "speedVariation");
    CopyProperty(user, "color", ps, "color");
}

} // namespace oxel::pyrel
