#pragma once
// Rain: fast, short-lived streaks emitted from a large square above the scene, all moving in one
// direction that the user tilts.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel {

class PYREL_API Rain3DEffect final : public PresetKind<Rain3DEffect> {
    friend class PresetKind<Rain3DEffect>;
    explicit Rain3DEffect(project::ProjectTextureImageCache& cache);
    Rain3DEffect(const Rain3DEffect& other);

    unsigned Version() const override;
    void UpgradeProperties(unsigned version, project::PropertyManager& read) const override;
    void UpdateEffect() override;
    void Initialize() override;

    PyrelTexturePtr texture_; // rainStreak
};

} // namespace oxel::pyrel
