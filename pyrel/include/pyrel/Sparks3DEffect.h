#pragma once
// A short burst of sparks from a point: fast streaks aligned to their motion and fewer star
// glints, emitted just before layer time 0 and fading over a user-set duration.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel {

class PYREL_API Sparks3DEffect final : public PresetKind<Sparks3DEffect> {
    friend class PresetKind<Sparks3DEffect>;
    explicit Sparks3DEffect(project::ProjectTextureImageCache& cache);
    Sparks3DEffect(const Sparks3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

    PyrelTexturePtr streak_; // sparksStreak
    PyrelTexturePtr star_;   // sparksStar
};

} // namespace oxel::pyrel
