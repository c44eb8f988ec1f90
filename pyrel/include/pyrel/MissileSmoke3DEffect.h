#pragma once
// A smoke trail emitted from a point that follows a position or another layer.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel {

class PYREL_API MissileSmoke3DEffect final : public PresetKind<MissileSmoke3DEffect> {
    friend class PresetKind<MissileSmoke3DEffect>;
    explicit MissileSmoke3DEffect(project::ProjectTextureImageCache& cache);
    MissileSmoke3DEffect(const MissileSmoke3DEffect& other);

    const char* LayerReferenceKey() const override;
    void UpdateEffect() override;
    void Initialize() override;

    PyrelTexturePtr texture_; // missileSmoke
};

} // namespace oxel::pyrel
