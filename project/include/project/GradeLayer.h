#pragma once
// A layer without a picture of its own: a rectangle of a given size that carries effect instances
// and masks, which then act on what lies below it. Its element is "GradeLayer".

#include <project/AbstractLayer.h>
#include <project/ConstPtrView.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/ProjectApi.h>

#include <cstddef>
#include <memory>
#include <string>

namespace oxel::project {

class GradeLayer;
using GradeLayerPtr = std::shared_ptr<GradeLayer>;

class PROJECT_API GradeLayer : public AbstractLayer {
public:
    static GradeLayerPtr Create(const std::wstring& name, int width, int height);
    // Reads the text of a "GradeLayer" element; throws the reader's errors.
    static GradeLayerPtr CreateFromXml(const std::wstring& text,
                                       const std::shared_ptr<AbstractPluginManager>& pluginManager);

    ~GradeLayer() override;

    // Copies of the effects and masks, parented to the copy; the effects' timeline is the argument,
    // or the copy's composition for the nil identifier.
    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::GradeLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return true; }
    LayerDimensions Dimensions() const override;
    // Stores 2D or 3D plane; 2 (unrolled) is ignored.
    void SetDimensions(LayerDimensions dimensions) override;
    // T(position) . rotation . scale.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    // T(-a.x, -a.y, +a.z) . T(-width/2, -height/2, 0).
    KtMatrix OriginAtTime(int time, const ProjectPtr& project) const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Parent chain . transformation . anchor translation, without the centring.
    KtMatrix ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                bool invertible) const override;
    KtMatrix AlignToMotion(const KtMatrix&, int, const ProjectPtr&, bool) const override {
        return KtMatrix();
    }

    int Width() const;
    void SetWidth(int width);
    int Height() const;
    void SetHeight(int height);
    const EffectInstanceList& Effects();
    ConstPtrView<EffectInstanceList> Effects() const;
    // The effect edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddEffect(const EffectInstancePtr& item);
    void InsertEffect(std::size_t index, const EffectInstancePtr& item);
    bool RemoveEffect(const EffectInstancePtr& item);
    EffectInstancePtr RemoveEffectAt(std::size_t index);
    void MoveEffect(std::size_t from, std::size_t to);
    EffectInstancePtr ReplaceEffect(std::size_t index, const EffectInstancePtr& item);
    void SetEffects(const EffectInstanceList& items);
    const MaskList& Masks();
    ConstPtrView<MaskList> Masks() const;
    // The mask edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddMask(const MaskPtr& item);
    void InsertMask(std::size_t index, const MaskPtr& item);
    bool RemoveMask(const MaskPtr& item);
    MaskPtr RemoveMaskAt(std::size_t index);
    void MoveMask(std::size_t from, std::size_t to);
    MaskPtr ReplaceMask(std::size_t index, const MaskPtr& item);
    void SetMasks(const MaskList& items);

private:
    // Puts the effects and masks below the layer (after reading or copying).
    void LinkParts() const;
    friend class LayerReaders;

    GradeLayer(const std::wstring& name, int width, int height);
    GradeLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    GradeLayer(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    GradeLayer(const GradeLayer& other);
    void Read(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    ObjectPropertyLists ChildLayerReferencePropertyNames() const override;
    void ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) override;
    void ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) override;
    bool IsChildLayerReferenced(const CompositionAssetPtr& composition,
                                const kcore::KtID& layer) const override;

    struct GradeLayer_Impl;
    std::unique_ptr<GradeLayer_Impl> impl_;
};

} // namespace oxel::project
