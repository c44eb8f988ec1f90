#pragma once
// An expanding ring: a band of particles thrown out across a disc for a short time, followed by a
// longer trail, both in one of three looks (flame, plasma, ripple) that the user picks.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

namespace oxel::pyrel {

class PYREL_API SciFiShockwave3DEffect final : public PresetKind<SciFiShockwave3DEffect> {
    friend class PresetKind<SciFiShockwave3DEffect>;
    explicit SciFiShockwave3DEffect(project::ProjectTextureImageCache& cache);
    SciFiShockwave3DEffect(const SciFiShockwave3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

    // One texture per look, in the order of "type": flame, plasma, ripple.
    TextureListPtr bands_;
    TextureListPtr trails_;
};

} // namespace oxel::pyrel
