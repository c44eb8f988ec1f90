/*
 * Turns a saved Effect element or the ID of a kind into a new 3D effect, through one table of
 * readers and makers. Loading matches the tag of the inner element and hands its text to that
 * kind's reader; creating matches the ID, runs the maker and wraps the result in a named layer.
 * The table takes its IDs and tags from EffectKinds(), so a kind's position in that list is what
 * ties it to its class. A kind that is not found gives null, or an empty string when its name was
 * asked for.
 */
#include <pyrel/PyrelFactory.h>

#include "ElementReading.h"

#include <pyrel/Bonfire3DEffect.h>
#include <pyrel/Cloud3DEffects.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/ExplodingDebris3DEffect.h>
#include <pyrel/FallingDebris3DEffect.h>
#include <pyrel/FlameExplosion3DEffect.h>
#include <pyrel/MissileSmoke3DEffect.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/Rain3DEffect.h>
#include <pyrel/SciFiShockwave3DEffect.h>
#include <pyrel/Smoke3DEffect.h>
#include <pyrel/Sparks3DEffect.h>

#include <project/Effect3DLayer.h>

#include <QDomElement>
#include <QString>

#include <array>

namespace oxel::pyrel {

namespace {

using Reader = project::Effect3DPtr (*)(const std::wstring&, project::ProjectTextureImageCache&);
using Maker = project::Effect3DPtr (*)(project::ProjectTextureImageCache&);

// Fits Particle3DEffect::Create, which wants an emitter shape, to the Maker signature. The cache
// goes unused, and a new particle effect starts with a point emitter.
project::Effect3DPtr MakeParticle3DEffect(project::ProjectTextureImageCache&) {
    return Particle3DEffect::Create(EmitterShape::Point);
}

// A new flash draws from the four installed flare textures, held by its list.
project::Effect3DPtr MakeMuzzleFlash(project::ProjectTextureImageCache& cache) {
    project::Effect3DPtr effect = MuzzleFlash3DEffect::Create();
    // The cast holds because the effect was made as a MuzzleFlash3DEffect just above. The list
    // belongs to that effect, which stays alive through the loop.
    const TextureListPtr& list = static_cast<MuzzleFlash3DEffect&>(*effect).TextureList();
    for (const wchar_t* file :
         {L"muzzleFlash1.png", L"muzzleFlash2.png", L"muzzleFlash3.png", L"muzzleFlash4.png"}) {
        PyrelTexturePtr texture = PyrelTexture::Create(file, cache, 1, true);
        // PyrelTexture::Create leaves the parent ID at its default, so it is pointed at the owning
        // list before the list takes the texture.
        texture->SetParentID(list->ID());
        list->AddTexture(texture);
    }
    return effect;
}

// What the factory does for each kind, in the order of EffectKinds(). A kind whose class is not
// built in has no reader and no maker and is treated as unknown.
struct KindOperations {
    const kcore::KtID* ID;
    const char* Tag;
    Reader Read;
    Maker Make;
};

// Built once, on the first call, and constant afterwards. The indices follow EffectKinds(), not
// the order of the assignments below, so inserting or moving a kind there means renumbering here;
// otherwise a tag would be read by another kind's class. The array size has to follow the length
// of that list too, since the lookups dereference the ID and tag of each slot they pass.
const std::array<KindOperations, 13>& Operations() {
    static const std::array<KindOperations, 13> operations = [] {
        std::array<KindOperations, 13> table{};
        const auto& kinds = EffectKinds();
        // Gives each slot its ID and tag first, so that a slot without operations can still be
        // matched and answered with null.
        for (std::size_t i = 0; i < kinds.size(); ++i)
            table[i] = {kinds[i].ID, kinds[i].Tag, nullptr, nullptr};
        table[0].Read = &Particle3DEffect::CreateFromXml;
        table[0].Make = &MakeParticle3DEffect;
        table[1] = {kinds[1].ID, kinds[1].Tag, &MuzzleFlash3DEffect::CreateFromXml, &MakeMuzzleFlash};
        table[3] = {kinds[3].ID, kinds[3].Tag, &Bonfire3DEffect::CreateFromXml, &Bonfire3DEffect::Create};
        table[4] = {kinds[4].ID, kinds[4].Tag, &FlameExplosion3DEffect::CreateFromXml,
                    &FlameExplosion3DEffect::Create};
        table[2] = {kinds[2].ID, kinds[2].Tag, &Smoke3DEffect::CreateFromXml, &Smoke3DEffect::Create};
        table[11] = {kinds[11].ID, kinds[11].Tag, &Rain3DEffect::CreateFromXml, &Rain3DEffect::Create};
        table[8] = {kinds[8].ID, kinds[8].Tag, &Sparks3DEffect::CreateFromXml, &Sparks3DEffect::Create};
        table[12] = {kinds[12].ID, kinds[12].Tag, &MissileSmoke3DEffect::CreateFromXml,
                     &MissileSmoke3DEffect::Create};
        table[7] = {kinds[7].ID, kinds[7].Tag, &ExplodingDebris3DEffect::CreateFromXml,
                    &ExplodingDebris3DEffect::Create};
        table[9] = {kinds[9].ID, kinds[9].Tag, &FluffyCloud3DEffect::CreateFromXml,
                    &FluffyCloud3DEffect::Create};
        table[10] = {kinds[10].ID, kinds[10].Tag, &StormCloud3DEffect::CreateFromXml,
                     &StormCloud3DEffect::Create};
        table[5] = {kinds[5].ID, kinds[5].Tag, &SciFiShockwave3DEffect::CreateFromXml,
                    &SciFiShockwave3DEffect::Create};
        table[6] = {kinds[6].ID, kinds[6].Tag, &FallingDebris3DEffect::CreateFromXml,
                    &FallingDebris3DEffect::Create};
        return table;
    }();
    return operations;
}

// Compares the IDs by value, not by pointer. The result points into the list of EffectKinds(), or
// is null for an unknown ID.
const EffectKind* FindKind(const kcore::KtID& id) {
    for (const EffectKind& kind : EffectKinds())
        if (*kind.ID == id)
            return &kind;
    return nullptr;
}

} // namespace

// The element must point to a QDomElement, as the cast cannot check it. The kind is decided by the
// first child element alone; later siblings are not looked at. Returns null when the outer tag is
// not Effect, when it has no child element, or when no kind has the child's tag, compared with
// case.
project::Effect3DPtr PyrelFactory::CreateFromXml(void* element,
                                                 project::ProjectTextureImageCache& cache) const {
    const QDomElement& effect = *static_cast<const QDomElement*>(element);
    if (effect.tagName() != QStringLiteral("Effect"))
        return nullptr;
    const QDomElement child = effect.firstChildElement();
    if (child.isNull())
        return nullptr;
    const QString tag = child.tagName();
    for (const KindOperations& kind : Operations()) {
        if (tag != QLatin1String(kind.Tag))
            continue;
        if (!kind.Read)
            return nullptr;
        return kind.Read(detail::ElementText(child), cache);
    }
    return nullptr;
}

std::shared_ptr<project::Effect3DLayer> PyrelFactory::Create(const kcore::KtID& kind,
                                                             project::ProjectTextureImageCache& cache) {
    for (const KindOperations& operations : Operations()) {
        if (*operations.ID != kind)
            continue;
        if (!operations.Make)
            return nullptr;
        project::Effect3DPtr effect = operations.Make(cache);
        // The layer's name is built around the display name: a kind displayed as X gives "New X
        // Effect". The lookup succeeds here because the matched ID came from EffectKinds() itself.
        return project::Effect3DLayer::Create(effect, L"New " + EffectName(kind) + L" Effect");
    }
    return nullptr;
}

std::wstring PyrelFactory::EffectName(const kcore::KtID& kind) {
    const EffectKind* found = FindKind(kind);
    return found ? std::wstring(found->DisplayName) : std::wstring();
}

} // namespace oxel::pyrel
