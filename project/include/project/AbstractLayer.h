#pragma once
// The base of every layer of a composition: identity, name, animated properties, place on the
// composition's timeline, switches, and the links to the composition that holds the layer and to
// an optional parent layer. It converts composition frames to the layer's animation time (integer
// milliseconds from its start frame) and back, and builds the world transformation through the
// chain of parents from what each kind answers.
//
// Links are saved as identifiers only; each lookup keeps a weak cache that a change of the
// identifier empties. The caches are filled under a small per-layer lock, so the render engine may
// evaluate layers on several threads at once.
//
// Matrices follow kcore::matl::KtMatrix: stored row by row, applied to column vectors, and in a
// product A . B the matrix B acts first.

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <project/LayerReferences.h>
#include <project/ProjectApi.h>
#include <project/PropertyValue.h>
#include <project/Revision.h>

#include <QDomElement>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class AbstractLayer;
class AbstractPluginManager;
class Abstract3DEffectFactory;
class AssetList;
class CompositionAsset;
class Project;
class PropertyManager;
class ProjectTextureImageCache;
using LayerPtr = std::shared_ptr<AbstractLayer>;
using CompositionAssetPtr = std::shared_ptr<CompositionAsset>;
using ProjectPtr = std::shared_ptr<Project>;
using PropertyManagerPtr = std::shared_ptr<PropertyManager>;
using KtMatrix = kcore::matl::KtMatrix44_32f;
enum class EffectCopy : std::int32_t;

// The kind of a layer; the numbers are stored in project files.
enum class LayerType : std::int32_t {
    AssetLayer = 0,
    Effect3DLayer = 1,
    CameraLayer = 2,
    LightLayer = 3,
    GradeLayer = 4,
    PointLayer = 5,
    TextLayer = 6,
};

// 2D or 3D placement; values read from a file are kept as they are.
enum class LayerDimensions : std::int32_t {
    Dimensions2D = 0,
    Plane3D = 1,
    Unrolled3D = 2,
};

// How a layer is composited over the layers below it.
enum class Blend : std::int32_t {
    Normal = 0,
    Dissolve = 1,
    Add = 2,
    Lighten = 3,
    Screen = 4,
    ColorDodge = 5,
    Overlay = 6,
    SoftLight = 7,
    HardLight = 8,
    Multiply = 9,
    Divide = 10,
    Darken = 11,
    ColorBurn = 12,
    Subtract = 13,
    Difference = 14,
    Exclusion = 15,
    Hue = 16,
    Saturation = 17,
    Color = 18,
    Luminosity = 19,
};

// Automatic orientation of asset, camera and light layers.
enum class AutoOrient : std::int32_t {
    None = 0,
    AlongMotionPath = 1,
    TowardsActiveCamera = 2,
    TowardsActiveCameraToo = 3, // the same as 2
    TowardsTarget = 4,
};

class PROJECT_API AbstractLayer : public Revisioned {
public:
    virtual ~AbstractLayer();
    AbstractLayer& operator=(const AbstractLayer&) = delete;

    // --- the kinds' answers ----------------------------------------------------------------------
    // A copy with a fresh identity and its own property manager; composition names the timeline that
    // will hold the copy (kinds with effect instances make it their parent timeline).
    virtual LayerPtr Clone(const kcore::KtID& composition) const = 0;
    // A copy keeping the layer's identity, composition, parent and references, with parts of its own
    // made by reading this layer only (its effect instances as effects says) and linked to no
    // object: how a snapshot copies a layer (DataOnly: no module is called), and how a reader makes
    // a copy it renders of one it holds (SetUp).
    virtual LayerPtr Keep(EffectCopy effects) const = 0;
    virtual LayerType Type() const = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasVideo() const = 0;
    virtual LayerDimensions Dimensions() const = 0;
    virtual void SetDimensions(LayerDimensions dimensions) = 0;
    // The layer's own transformation at an animation time; invertible replaces a zero scale
    // component by 0.00001.
    virtual KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const = 0;
    // Where the layer's content sits in its own space (anchor point, pixel placement).
    virtual KtMatrix OriginAtTime(int time, const ProjectPtr& project) const = 0;
    // The layer as a standalone XML text (its element as the document element, one space per level).
    virtual std::wstring Serialize(const ProjectTextureImageCache& textureCache) const = 0;
    // What this layer passes to its children: parent chain . transformation . origin.
    virtual KtMatrix ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                        bool invertible) const;
    // The world matrix used when the layer's parent changes.
    virtual KtMatrix WorldTransformationAtTimeToSetParent(int time, const ProjectPtr& project,
                                                          bool invertible) const;
    // A correction put in front of the world matrix (alignment to the motion), or the identity.
    virtual KtMatrix AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                                   bool invertible) const = 0;

    // A layer of the kind its root element names (compared exactly), or empty for any other root and
    // for text that is not XML. The kind's reader errors pass through.
    static LayerPtr CreateFromXml(const std::wstring& text,
                                  const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                  const Abstract3DEffectFactory& effectFactory,
                                  ProjectTextureImageCache& textureCache);

    // --- record ------------------------------------------------------------------------------------
    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    Blend BlendMode() const;
    void SetBlendMode(Blend mode);
    bool IsVisible() const;
    void SetVisible(bool visible);
    bool IsSelected() const;
    void SetSelected(bool selected);
    bool IsMuted() const;
    void SetMuted(bool muted);
    bool IsLocked() const;
    void SetLocked(bool locked);
    bool IsMotionBlurEnabled() const;
    void SetMotionBlur(bool enabled);
    // Composition frames; nothing keeps the end after the start.
    int StartFrame() const;
    void SetStartFrame(int frame);
    int EndFrame() const;
    void SetEndFrame(int frame);
    int Length() const;
    // Moves the layer to start at newStart, keeping its length.
    void MoveLayer(int newStart);

    // --- the composition that holds the layer --------------------------------------------------------
    const kcore::KtID& ParentCompositionID() const;
    void SetParentComposition(const CompositionAssetPtr& composition);
    void SetParentComposition(const kcore::KtID& composition);
    void ClearParentComposition();
    // Throws std::runtime_error "Composition not found for ID: <id>" when the list holds no
    // composition of that identifier (an asset of another kind counts as none).
    CompositionAssetPtr ParentComposition(const AssetList& assets) const;

    // --- time ---------------------------------------------------------------------------------------
    // All conversions truncate toward zero and throw as ParentComposition does.
    int StartTime(const AssetList& assets) const;
    int PlayheadRelativeTime(const AssetList& assets) const;
    int GlobalFrameToRelativeTime(int frame, const AssetList& assets) const;
    int GlobalFrameToRelativeTime(int frame, const CompositionAssetPtr& composition) const;
    int LayerFrameToRelativeTime(int frame, const AssetList& assets) const;
    int LayerFrameToRelativeTime(int frame, const CompositionAssetPtr& composition) const;
    float RelativeTimeToGlobalFrameF(int time, const AssetList& assets) const;
    int RelativeTimeToGlobalFrame(int time, const AssetList& assets) const;
    // This layer's animation time as the other layer's animation time; 0 for an empty pointer.
    int RelativeTimeToLayerRelativeTime(int time, const LayerPtr& other, const ProjectPtr& project) const;

    // --- the parent layer ----------------------------------------------------------------------------
    const kcore::KtID& ParentLayerID() const;
    bool HasParentLayer() const;
    // Both refuse the layer itself and, as far as the links can be followed without an asset list,
    // any layer below it (std::invalid_argument, link unchanged), so that no chain loops.
    void SetParentLayer(const LayerPtr& parent);
    void SetParentLayer(const kcore::KtID& parent);
    void RemoveParentLayer();
    // Empty when there is no parent or no layer of the composition has the parent's identifier.
    LayerPtr ParentLayer(const AssetList& assets) const;
    // True when candidate is this layer or lies below it in a parent chain of the composition: it
    // could not become this layer's parent without a loop.
    bool IsSelfOrDescendant(const LayerPtr& candidate, const AssetList* assets) const;

    // --- world transformation ------------------------------------------------------------------------
    // Alignment . parent chain . transformation . origin.
    KtMatrix WorldTransformationAtTime(int time, const ProjectPtr& project, bool invertible) const;
    // The parent chain's matrix for this layer: the identity without a parent.
    KtMatrix ParentTransformationAtTime(int time, const ProjectPtr& project, bool invertible) const;

    // --- references to other layers -------------------------------------------------------------------
    bool IsLayerReferenced(const CompositionAssetPtr& composition, const kcore::KtID& layer) const;
    void ClearInvalidLayerReferences(const LayerValidSet& validLayers);
    // A mapped text that is not an identifier throws std::runtime_error and changes nothing.
    void ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers);
    ObjectPropertyLists LayerReferencePropertyNames() const;

protected:
    // No identity, no property manager: for readers, which fill the record at once.
    AbstractLayer();
    // A fresh identity, an empty property manager, visible, everything else off or zero.
    explicit AbstractLayer(const std::wstring& name);
    // Copies every field; the copy shares the property manager.
    AbstractLayer(const AbstractLayer& other);

    void SetID(const kcore::KtID& id);
    void SetPropertyManager(const PropertyManagerPtr& manager);
    // Reads a "LayerBase" element; on an error the layer is left as it was.
    void Deserialize(const QDomElement& element);
    // Appends the "LayerBase" element. doc is a QDomDocument*, parent a QDomNode*.
    virtual void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const;

    virtual ObjectPropertyLists ChildLayerReferencePropertyNames() const;
    virtual void ClearChildInvalidLayerReferences(const LayerValidSet& validLayers);
    virtual void ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers);
    virtual bool IsChildLayerReferenced(const CompositionAssetPtr& composition,
                                        const kcore::KtID& layer) const;

    // World matrix without the alignment: parent chain . transformation . origin.
    KtMatrix WorldTransformationAtTimeHelper(int time, const ProjectPtr& project, bool invertible) const;
    // The parent to evaluate through: empty without a parent, for a parent the composition does not
    // hold, and for one whose evaluation is already under way on this thread (a loop in a damaged
    // file). A ChainStep of this layer must be alive while the parent is evaluated.
    LayerPtr ParentForChain(const ProjectPtr& project) const;
    // Marks this layer as being evaluated on this thread for as long as it lives.
    class PROJECT_API ChainStep {
    public:
        explicit ChainStep(const AbstractLayer* layer);
        ~ChainStep();
        ChainStep(const ChainStep&) = delete;
        ChainStep& operator=(const ChainStep&) = delete;
    };
    // parent's ParentingWorldTransformationAtTime at the parent's own time.
    KtMatrix ParentMatrix(const LayerPtr& parent, int time, const ProjectPtr& project, bool invertible) const;

    // A property's value at an animation time, with the project's expression engine and this layer's
    // composition.
    PropertyValue PropertyAtTime(const char* key, int time, const ProjectPtr& project) const;
    // T(position) of "position" at the time.
    KtMatrix PositionTranslation(int time, const ProjectPtr& project) const;
    // The anchor translation T(-a.x, -a.y, +a.z) of "anchorPoint" at the time.
    KtMatrix AnchorTranslation(int time, const ProjectPtr& project) const;
    // T(position) . rotation . scale: the transformation of the kinds that have all three.
    KtMatrix PositionRotationScale(int time, const ProjectPtr& project, bool invertible) const;
    // T(position) . AutoOrientationMatrix(mode) . rotation: cameras and lights.
    KtMatrix AimedTransformation(int time, const ProjectPtr& project, AutoOrient mode) const;
    // With mode AlongMotionPath, the alignment of the pivot (in the layer's own space) along its
    // motion over the next 10 ms; the identity for every other mode.
    KtMatrix AlongMotion(AutoOrient mode, const KtMatrix& world, int time, const ProjectPtr& project,
                         bool invertible, const kcore::matl::KtPoint3_32f& pivot) const;

    // The second and third steps of every Clone: a fresh identity and a deep copy of the property
    // manager, so that the copy made by the copy constructor shares nothing animated.
    void BecomeIndependentCopy();
    // The step of every Keep: a deep copy of the property manager and no link found by a lookup.
    void BecomeKeptCopy();
    // The layer as the document element of a text of its own.
    std::wstring StandaloneText(const ProjectTextureImageCache& textureCache) const;
    // Reads the "LayerBase" child of a kind's element; an element without one is refused with
    // XmlParseException "Missing element", as it would leave the layer without properties.
    void DeserializeLayerBase(const QDomElement& kindElement);

private:
    friend class CompositionLayers;
    friend class TransformationHelper;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;

    struct AbstractLayer_Impl;
    std::unique_ptr<AbstractLayer_Impl> impl_;
};

} // namespace oxel::project
