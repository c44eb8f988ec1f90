#pragma once
// A flame explosion: a burst of flame and dark smoke from a point, with secondary bursts of flame
// and smoke carried outwards by free emitters. The user sets how long it bursts, its seed, its
// ferocity, growth and dirtyness and the flame colour.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel {

class PYREL_API FlameExplosion3DEffect final : public PresetKind<FlameExplosion3DEffect> {
    friend class PresetKind<FlameExplosion3DEffect>;
    explicit FlameExplosion3DEffect(project::ProjectTextureImageCache& cache);
    FlameExplosion3DEffect(const FlameExplosion3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

    PyrelTexturePtr flame_; // flameExplosion.png
    PyrelTexturePtr smoke_; // smokeThickness2.png
};

} // namespace oxel::pyrel
