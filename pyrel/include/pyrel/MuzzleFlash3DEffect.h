#pragma once
// The flash at the muzzle of a gun: one core flare along the barrel (+x from the origin) and a ring
// of side flares around it. It keeps no inner particle effect: for each frame drawn it decides with
// one seeded draw whether the gun fires and, if so, builds the flares' textured sprites directly.
// A frame's layers depend only on the property values at its time, the texture list and the time.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <mutex>

namespace oxel::pyrel {

class PYREL_API MuzzleFlash3DEffect final : public Preset3DEffect {
public:
    // A new effect with an empty texture list; the factory adds the installed flare textures.
    static project::Effect3DPtr Create();
    static project::Effect3DPtr CreateFromXml(const std::wstring& text,
                                              project::ProjectTextureImageCache& cache);
    project::Effect3DPtr Clone() const override;

    // The flare textures, held by this effect (their holder is the effect's ID).
    const TextureListPtr& TextureList() const;
    // Reloads every texture's image, in list order, and appends its file path to paths.
    void ReloadTextureDimensions(kcore::KtList<std::wstring>& paths);

    // Both forms generate at t = frame × the composition's ms per frame; the motion-blur form takes
    // the current frame (the third int) and streaks every sprite outward by "blurStrength".
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                           int lastFrame, int frame, std::vector<project::ParticleLayerPtr>& output) override;
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                           std::vector<project::ParticleLayerPtr>& output) override;
    // Every generation reads the properties afresh: nothing to re-tune.
    void DataChanged() override;
    bool IsTextureListReferenced(const kcore::KtID& textureList) const override;

    // Side flares generated per call at most; a larger "sideNumberOfFlares" (only a hand-edited
    // file holds one) is cut to it, with one diagnostic line, and stays stored as it is.
    static constexpr std::uint64_t kMaxSideFlares = 1000;
    // The most layers each flare kind (core, all side flares) makes in one generation: the layer
    // counts grow with the typed heights, and a hand-edited height must not ask for more memory than
    // the machine has.
    static constexpr std::uint64_t kMaxLayersPerGeneration = 1000000;

private:
    friend struct MuzzleFlashTestAccess;
    struct FlareSettings;

    MuzzleFlash3DEffect();
    MuzzleFlash3DEffect(const MuzzleFlash3DEffect& other);

    unsigned Version() const override;
    void UpgradeProperties(unsigned version, project::PropertyManager& read) const override;
    void UpdateEffect() override;
    void Initialize() override;
    void WriteTextures(QDomDocument& doc, QDomElement& element,
                       const project::ProjectTextureImageCache& cache) const override;
    void ReadTextures(const QDomElement& element, project::ProjectTextureImageCache& cache) override;

    // Both GetParticleLayers forms: the frame's time from the composition, then Particles; nothing
    // without a composition.
    void Generate(const std::shared_ptr<project::CompositionAsset>& composition, int frame, bool motionBlur,
                  std::vector<project::ParticleLayerPtr>& output);
    void Particles(bool motionBlur, std::int32_t time, std::vector<project::ParticleLayerPtr>& output);
    void CoreParticles(bool motionBlur, float textureSizeSum, std::int32_t time,
                       std::vector<project::ParticleLayerPtr>& output);
    void SideParticles(bool motionBlur, float textureSizeSum, std::int32_t time,
                       std::vector<project::ParticleLayerPtr>& output);
    kcore::matl::KtMatrix44_32f CoreTransformationAtTime(std::int32_t time) const;
    kcore::matl::KtMatrix44_32f SideTransformationAtTime(std::uint32_t flare, std::int32_t time) const;
    void BuildFlare(FlareSettings& settings, const kcore::matl::KtMatrix44_32f& placing,
                    std::vector<project::ParticleLayerPtr>& output);
    void SubParticle(FlareSettings& settings, const kcore::matl::KtMatrix44_32f& placing, std::uint64_t i,
                     std::uint64_t m, bool jittered, std::vector<project::ParticleLayerPtr>& output);
    float TextureSizeSum() const;

    TextureListPtr textures_;
    // Running number of the layers of the current generation.
    std::uint64_t serial_ = 0;
    // A generation writes the serial counter: one generation per effect at a time.
    std::mutex generating_;
};

} // namespace oxel::pyrel
