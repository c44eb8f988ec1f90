#pragma once
// The two cloud presets: a single burst of large, slow, long-lived textured particles thrown out of
// a flattened sphere, formed before the first frame and then fading. They differ only in a few
// constants, their texture and their defaults.

#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel {

class PYREL_API Cloud3DEffect : public Preset3DEffect {
public:
    struct Constants {
        const kcore::KtID* EffectID;
        float Density;        // default "density"
        float Color[4];       // default "color"
        double ShapeScale[3]; // the sphere's "scale", percent per axis
        float ShapeRadius;    // the sphere's "radius"
        float AlphaAt500;     // "alphaOverlife" at 500
        const wchar_t* Texture;
        std::uint32_t TextureElements;
    };

protected:
    Cloud3DEffect(const Constants& constants, project::ProjectTextureImageCache& cache);
    Cloud3DEffect(const Cloud3DEffect& other);

    void UpdateEffect() override;
    void Initialize() override;

private:
    static void Declare(project::PropertyManager& properties, const Constants& constants);

    const Constants* constants_;
    PyrelTexturePtr texture_;
};

class PYREL_API StormCloud3DEffect final : public PresetKind<StormCloud3DEffect, Cloud3DEffect> {
    friend class PresetKind<StormCloud3DEffect, Cloud3DEffect>;
    explicit StormCloud3DEffect(project::ProjectTextureImageCache& cache);
    StormCloud3DEffect(const StormCloud3DEffect& other) = default;
};

class PYREL_API FluffyCloud3DEffect final : public PresetKind<FluffyCloud3DEffect, Cloud3DEffect> {
    friend class PresetKind<FluffyCloud3DEffect, Cloud3DEffect>;
    explicit FluffyCloud3DEffect(project::ProjectTextureImageCache& cache);
    FluffyCloud3DEffect(const FluffyCloud3DEffect& other) = default;
};

} // namespace oxel::pyrel
