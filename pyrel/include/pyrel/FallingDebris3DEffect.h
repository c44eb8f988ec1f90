#pragma once
// Debris and dust falling from a volume onto a floor: another layer of the composition (or an
// infinite plane through it) that they bounce and slide on, pulled down by a gravity the user sets.
// The floor is the preset's one layer reference, "floorPlaneID".

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

namespace oxel::pyrel {

class PYREL_API FallingDebris3DEffect final : public PresetKind<FallingDebris3DEffect> {
    friend class PresetKind<FallingDebris3DEffect>;
    explicit FallingDebris3DEffect(project::ProjectTextureImageCache& cache);
    FallingDebris3DEffect(const FallingDebris3DEffect& other);

    const char* LayerReferenceKey() const override;
    void UpdateEffect() override;
    void Initialize() override;

    TextureListPtr debris_; // concrete, brick, rock, in the order of "debrisType"
    PyrelTexturePtr dust_;
};

} // namespace oxel::pyrel
