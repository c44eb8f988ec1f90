#pragma once
// The fixed identifiers of the 3D effect kinds, stored in projects as each effect's EffectID. They
// never change: a kind is recognised by its identifier alone.

#include <kcore/KtID.h>
#include <pyrel/PyrelApi.h>

namespace oxel::pyrel {

struct PYREL_API EffectGUID {
    // The user-built particle effect, c376a57a-5cbe-44f4-a685-d8713793f306.
    static const kcore::KtID Particle3DEffect;
};

} // namespace oxel::pyrel
