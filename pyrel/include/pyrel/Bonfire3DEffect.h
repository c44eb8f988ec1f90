#pragma once
// A camp fire: flames, smoke and embers rising from rings on the ground towards a target point.
// The user sets the height, one group of settings per stream (spread, texture choice, amount,
// size, colour) and the target; the smoke's colour over its life is sampled at every frame drawn.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

#include <kcore/matl/KtMatrix.h>

#include <array>
#include <mutex>

namespace oxel::pyrel {

class PYREL_API Bonfire3DEffect final : public PresetKind<Bonfire3DEffect> {
public:
    // Both forms first set the smoke's colour over life for the frame drawn (the motion-blur form
    // takes the third int, the current frame), then forward unchanged to the inner effect.
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                           int lastFrame, int frame, std::vector<project::ParticleLayerPtr>& output) override;
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                           std::vector<project::ParticleLayerPtr>& output) override;
    void DataChanged() override;

private:
    friend class PresetKind<Bonfire3DEffect>;
    explicit Bonfire3DEffect(project::ProjectTextureImageCache& cache);
    Bonfire3DEffect(const Bonfire3DEffect& other);

    void Initialize() override;
    // The full mapping of the user properties; independent of time.
    void UpdateEffect() override;
    // The smoke's colour over life from "smokeColorFromFire" and "smokeColor" at time (ms).
    void UpdateEffect(std::int32_t time);

    void MapFireTarget();
    void MapSmokeTarget();
    // The user's "target", turned as the emitter shapes are, onto a target strategy's "target".
    void MapTurnedTarget(project::PropertyManager& direction) const;
    void MapEmberTarget();
    // The turn that "rotationX" 90 gives every inner emitter shape.
    static kcore::matl::KtMatrix44_32f EmitterShapeRotationMatrix();
    static kcore::matl::KtPoint3_32f TransformedTarget(const kcore::matl::KtMatrix44_32f& matrix,
                                                       const kcore::matl::KtPoint3_32f& target);
    // The cone's "rotationX", "rotationY" and "rotationZ" (degrees) that aim it at the target.
    static std::array<float, 3> CalculateConeRotation(const kcore::matl::KtMatrix44_32f& matrix,
                                                      const kcore::matl::KtPoint3_32f& target);

    TextureListPtr fire_;   // fireFerocity1..4
    TextureListPtr smoke_;  // smokeThickness1..4
    TextureListPtr embers_; // emberVariation1..5, the file numbered n with n elements
    // Drawing moves the inner simulation on and sets the smoke's drawn colour over life: drawing and
    // data changes of one bonfire never overlap, even if callers on two threads break the
    // one-thread-per-effect rule.
    std::mutex drawing_;
};

} // namespace oxel::pyrel
