#pragma once
// Continuous smoke from a movable sphere: textured particles that fade in and out over their life,
// move outwards, fall or rise with a user-set gravity and swirl with a user-set turbulence. The
// thickness picks one of four textures.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

namespace oxel::pyrel {

class PYREL_API Smoke3DEffect final : public PresetKind<Smoke3DEffect> {
    friend class PresetKind<Smoke3DEffect>;
    explicit Smoke3DEffect(project::ProjectTextureImageCache& cache);
    Smoke3DEffect(const Smoke3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

    TextureListPtr textures_; // smokeThickness1..4
};

} // namespace oxel::pyrel
