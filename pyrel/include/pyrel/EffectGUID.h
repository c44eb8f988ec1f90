#pragma once
// The fixed identifiers of the 3D effect kinds, stored in projects as each effect's EffectID. They
// never change: a kind is recognised by its identifier alone, never by its display name.

#include <kcore/KtID.h>
#include <pyrel/PyrelApi.h>

#include <array>

namespace oxel::pyrel {

struct PYREL_API EffectGUID {
    static const kcore::KtID Particle3DEffect;
    static const kcore::KtID MuzzleFlash3DEffect;
    static const kcore::KtID Smoke3DEffect;
    static const kcore::KtID Bonfire3DEffect;
    static const kcore::KtID FlameExplosion3DEffect;
    static const kcore::KtID SciFiShockwave3DEffect;
    static const kcore::KtID FallingDebris3DEffect;
    static const kcore::KtID ExplodingDebris3DEffect;
    static const kcore::KtID Sparks3DEffect;
    static const kcore::KtID FluffyCloud3DEffect;
    static const kcore::KtID StormCloud3DEffect;
    static const kcore::KtID Rain3DEffect;
    static const kcore::KtID MissileSmoke3DEffect;
};

// One effect kind: its identifier, the class name that is also its element's tag, and the name the
// user sees.
struct EffectKind {
    const kcore::KtID* ID;
    const char* Tag;
    const wchar_t* DisplayName;
};

// The thirteen kinds in the order in which the factory tests them, the user-built effect first.
PYREL_API const std::array<EffectKind, 13>& EffectKinds();

} // namespace oxel::pyrel
