#pragma once
// A light source of a 3D composition: ambient, point, spot or directional, with a place, a point
// it can aim at, an orientation and its lighting and shadow settings. It places itself like a
// camera. Its element is "LightLayer".

#include <project/AbstractLayer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class LightLayer;
using LightLayerPtr = std::shared_ptr<LightLayer>;

class PROJECT_API LightLayer : public AbstractLayer {
public:
    // Any value is stored; the application uses 1 to 4.
    enum LightType : std::int32_t { Ambient = 1, Point = 2, Spot = 3, Directional = 4 };

    // A spot light starts turned by 90 degrees about x; every light starts at (0, 400, 0).
    static LightLayerPtr Create(const std::wstring& name, LightType type);
    // Reads the text of a "LightLayer" element; throws the reader's errors.
    static LightLayerPtr CreateFromXml(const std::wstring& text);

    ~LightLayer() override;

    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::LightLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return true; }
    LayerDimensions Dimensions() const override { return LayerDimensions::Unrolled3D; }
    void SetDimensions(LayerDimensions) override {}
    // T(position) . AutoOrientAtTime . rotation, as for a camera.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    KtMatrix OriginAtTime(int, const ProjectPtr&) const override { return KtMatrix(); }
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    KtMatrix AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                           bool invertible) const override;

    LightType LightSourceType() const;
    // Stores any value and changes no property (an orientation set up for a spot light stays).
    void SetLightSourceType(LightType type);
    AutoOrient AutoOrientation() const;
    // Ignores 2 and 3 (towards the active camera); stores any other value.
    void SetAutoOrientation(AutoOrient orientation);
    KtMatrix AutoOrientAtTime(int time) const;

private:
    friend class LayerReaders;

    LightLayer(const std::wstring& name, LightType type);
    explicit LightLayer(const std::wstring& text);
    explicit LightLayer(const QDomElement& element);
    LightLayer(const LightLayer& other);
    void Read(const QDomElement& element);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    struct LightLayer_Impl;
    std::unique_ptr<LightLayer_Impl> impl_;
};

} // namespace oxel::project
