/*
 * Builds thirteen fixed identifiers from their text forms and lists them in a table, where each
 * row joins the address of one identifier to its constant's name and to a wide label. The
 * identifiers are namespace-scope objects, while the table is a local static reached through
 * EffectKinds. A new kind therefore needs both a constant and a row.
 */
#include <pyrel/EffectGUID.h>

#include <string>

namespace oxel::pyrel {

using kcore::KtID;

// The text is parsed at run time, in the order written here, so a static initialiser of another
// translation unit that reads one of these values may run before it is set.
const KtID EffectGUID::Particle3DEffect(std::string("c376a57a-5cbe-44f4-a685-d8713793f306"));
const KtID EffectGUID::MuzzleFlash3DEffect(std::string("204c3e34-b8db-4dd9-b545-30d2513774f6"));
const KtID EffectGUID::Smoke3DEffect(std::string("e6836d1f-0f34-4531-97bb-6a8bc5c99275"));
const KtID EffectGUID::Bonfire3DEffect(std::string("487686c9-9fba-44fa-b6a7-12bb9b2ccc3e"));
const KtID EffectGUID::FlameExplosion3DEffect(std::string("c4da2494-663a-427d-ae21-151a95e7242e"));
const KtID EffectGUID::SciFiShockwave3DEffect(std::string("25809751-9b98-4322-9b90-873386d86334"));
const KtID EffectGUID::FallingDebris3DEffect(std::string("9cf5dd92-9420-4462-8d47-40273a458406"));
const KtID EffectGUID::ExplodingDebris3DEffect(std::string("bb9c0b09-4a52-49d8-a9b7-59e01c5ef15d"));
const KtID EffectGUID::Sparks3DEffect(std::string("8b3a5212-080b-40bf-a860-e3112cea8e01"));
const KtID EffectGUID::FluffyCloud3DEffect(std::string("327dda52-71a3-445b-a411-c78a0d9df68d"));
const KtID EffectGUID::StormCloud3DEffect(std::string("9f0ad8e8-bdaf-4fd2-b0b4-f8bff7cab14f"));
const KtID EffectGUID::Rain3DEffect(std::string("9b57b9ee-1362-477e-b846-e7e783ab35ab"));
const KtID EffectGUID::MissileSmoke3DEffect(std::string("2c2303a6-8bc0-463e-ba4f-14126cbb375d"));

// Built on the first call and shared by every later one, so the reference stays valid and rows
// keep their order. The count is part of the return type: a fourteenth row does not compile until
// both array types here say 14.
const std::array<EffectKind, 13>& EffectKinds() {
    // Pointers to the constants, so that the table does not depend on the order in which other
    // translation units initialise their statics.
    static const std::array<EffectKind, 13> kinds = {{
        {&EffectGUID::Particle3DEffect, "Particle3DEffect", L"Particle Simulator"},
        {&EffectGUID::MuzzleFlash3DEffect, "MuzzleFlash3DEffect", L"Gunfire"},
        {&EffectGUID::Smoke3DEffect, "Smoke3DEffect", L"Smoke"},
        {&EffectGUID::Bonfire3DEffect, "Bonfire3DEffect", L"Bonfire"},
        {&EffectGUID::FlameExplosion3DEffect, "FlameExplosion3DEffect", L"Fire Explosion"},
        {&EffectGUID::SciFiShockwave3DEffect, "SciFiShockwave3DEffect", L"Sci-Fi Shockwave"},
        {&EffectGUID::FallingDebris3DEffect, "FallingDebris3DEffect", L"Falling Debris"},
        {&EffectGUID::ExplodingDebris3DEffect, "ExplodingDebris3DEffect", L"Exploding Debris"},
        {&EffectGUID::Sparks3DEffect, "Sparks3DEffect", L"Sparks"},
        {&EffectGUID::FluffyCloud3DEffect, "FluffyCloud3DEffect", L"Fluffy Cloud"},
        {&EffectGUID::StormCloud3DEffect, "StormCloud3DEffect", L"Storm Cloud"},
        {&EffectGUID::Rain3DEffect, "Rain3DEffect", L"Rain"},
        {&EffectGUID::MissileSmoke3DEffect, "MissileSmoke3DEffect", L"Missile Smoke"},
    }};
    return kinds;
}

} // namespace oxel::pyrel
