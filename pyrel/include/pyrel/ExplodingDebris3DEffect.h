#pragma once
// Debris and dust thrown out of an explosion: during the emission time a cone of free emitters,
// each trailing dust, is fired together with debris chunks that fall under a gravity curve. The
// user picks the debris material and the dust thickness.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

#include <cstdint>

namespace oxel::pyrel {

class PYREL_API ExplodingDebris3DEffect final : public PresetKind<ExplodingDebris3DEffect> {
public:
    // How long the burst emits, in ms: 1000 in every instance, never saved.
    std::int32_t EmissionTime() const { return emissionTime_; }

private:
    friend class PresetKind<ExplodingDebris3DEffect>;
    explicit ExplodingDebris3DEffect(project::ProjectTextureImageCache& cache);
    ExplodingDebris3DEffect(const ExplodingDebris3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

    TextureListPtr debris_; // sand, mud, rock, masonry
    TextureListPtr dust_;   // smokeThickness1..4
    std::int32_t emissionTime_ = 1000;
};

} // namespace oxel::pyrel
