#pragma once
// The layer that places one 3D particle effect in a composition, with the transform, shadow and
// material properties of a 3D surface. Its element is "Effect3DLayer". The effect always names
// the layer that holds it as its parent layer.

#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class Effect3DLayer;
using Effect3DLayerPtr = std::shared_ptr<Effect3DLayer>;

class PROJECT_API Effect3DLayer : public AbstractLayer {
public:
    // An empty effect throws std::invalid_argument.
    static Effect3DLayerPtr Create(Effect3DPtr effect, const std::wstring& name);
    // Reads the text of an "Effect3DLayer" element; throws the reader's errors, and ProjectException
    // code 10 when the element holds no effect the factory can make.
    static Effect3DLayerPtr CreateFromXml(const std::wstring& text, const Abstract3DEffectFactory& factory,
                                          ProjectTextureImageCache& textureCache);

    ~Effect3DLayer() override;

    // The copy gets a clone of the effect, parented to the copy.
    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::Effect3DLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return true; }
    LayerDimensions Dimensions() const override { return LayerDimensions::Unrolled3D; }
    void SetDimensions(LayerDimensions) override {}
    // T(position) . rotation . scale.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    // T(-anchor.x, -anchor.y, +anchor.z): an effect has no size to centre.
    KtMatrix OriginAtTime(int time, const ProjectPtr& project) const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    KtMatrix AlignToMotion(const KtMatrix&, int, const ProjectPtr&, bool) const override {
        return KtMatrix();
    }

    Effect3DPtr Effect();
    std::shared_ptr<const Abstract3DEffect> Effect() const;

private:
    friend class LayerReaders;

    Effect3DLayer(Effect3DPtr effect, const std::wstring& name);
    Effect3DLayer(const std::wstring& text, const Abstract3DEffectFactory& factory,
                  ProjectTextureImageCache& textureCache);
    Effect3DLayer(const QDomElement& element, const Abstract3DEffectFactory& factory,
                  ProjectTextureImageCache& textureCache);
    // Copies every field, the effect too (a copy of its own, naming the source's layer until the copy
    // says otherwise): the source is only read.
    Effect3DLayer(const Effect3DLayer& other);
    void Read(const QDomElement& element, const Abstract3DEffectFactory& factory,
              ProjectTextureImageCache& textureCache);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    ObjectPropertyLists ChildLayerReferencePropertyNames() const override;
    void ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) override;
    void ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) override;
    bool IsChildLayerReferenced(const CompositionAssetPtr& composition,
                                const kcore::KtID& layer) const override;

    struct Effect3DLayer_Impl;
    std::unique_ptr<Effect3DLayer_Impl> impl_;
};

} // namespace oxel::project
