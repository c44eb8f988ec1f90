#pragma once
// An invisible layer that only carries a transformation (anchor, position, scale, rotations), so
// that other layers can be parented to it. Its element is "PointLayer".

#include <project/AbstractLayer.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class PointLayer;
using PointLayerPtr = std::shared_ptr<PointLayer>;

class PROJECT_API PointLayer : public AbstractLayer {
public:
    static PointLayerPtr Create(const std::wstring& name);
    // Reads the text of a "PointLayer" element; throws the reader's errors.
    static PointLayerPtr CreateFromXml(const std::wstring& text);

    ~PointLayer() override;

    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::PointLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return false; }
    LayerDimensions Dimensions() const override;
    // Stores 2D or 3D plane; 2 (unrolled) is ignored.
    void SetDimensions(LayerDimensions dimensions) override;
    // T(position) . rotation . scale.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    // T(-anchor.x, -anchor.y, +anchor.z).
    KtMatrix OriginAtTime(int time, const ProjectPtr& project) const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    KtMatrix AlignToMotion(const KtMatrix&, int, const ProjectPtr&, bool) const override {
        return KtMatrix();
    }

private:
    friend class LayerReaders;

    explicit PointLayer(const std::wstring& name);
    PointLayer(const std::wstring& text, Deserializer);
    PointLayer(const QDomElement& element, Deserializer);
    PointLayer(const PointLayer& other);
    void Read(const QDomElement& element);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    struct PointLayer_Impl;
    std::unique_ptr<PointLayer_Impl> impl_;
};

} // namespace oxel::project
