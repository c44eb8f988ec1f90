#pragma once
// A composition ("composite shot"): an ordered list of layers with its own format, render
// settings, the state of its timeline and of the viewer panels that show it. It lives in the
// project's asset list like the other assets and may itself be placed as a layer of another one.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionRenderSettings.h>
#include <project/ConstPtrView.h>
#include <project/LayerReferences.h>
#include <project/PanelRenderState.h>
#include <project/ProjectApi.h>
#include <project/TimelineFormats.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace oxel::project {

class AbstractLayer;
using LayerPtr = std::shared_ptr<AbstractLayer>;
// In stacking order: index 0 is the top of the stack.
using LayerList = kcore::KtList<LayerPtr, std::list>;
class CompositionAsset;
using CompositionAssetPtr = std::shared_ptr<CompositionAsset>;

class PROJECT_API CompositionAsset : public AbstractAsset {
public:
    // A fresh identity, the settings of the preset with that frame count, no layers, in point 0,
    // out point at the frame count, splitter at 440, time codes and snapping on.
    CompositionAsset(const std::wstring& name, AudioVideoSettings::Preset preset, int frameCount);
    ~CompositionAsset() override;
    CompositionAsset& operator=(const CompositionAsset&) = delete;

    static CompositionAssetPtr Create(const std::wstring& name, AudioVideoSettings::Preset preset,
                                      int frameCount);
    // A composition read from the standalone text that Serialize gives. The services only go on to
    // the layers' readers. Throws the document errors.
    static CompositionAssetPtr CreateFromXml(const std::wstring& text,
                                             const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                             const Abstract3DEffectFactory& effectFactory,
                                             ProjectTextureImageCache& textureCache);
    static CompositionAssetPtr Copy(const CompositionAssetPtr& source);

    // A copy with a fresh identity and no instances, whose layers are copies of this one's with
    // their references among each other redirected to the copies. It is added to no list.
    AssetPtr Clone() const override;
    // Keeps every layer too (AbstractLayer::Keep).
    AssetPtr Keep(EffectCopy effects) const override;
    // A copy as Keep makes, whose layers are what layerCopy gives for each of this composition's,
    // in order (a null leaves the layer out): a snapshot shares the copies of the layers that did
    // not change. The copy links none of them (nothing writes a snapshot's objects), and reads this
    // composition only.
    CompositionAssetPtr KeepLayers(const std::function<LayerPtr(const AbstractLayer&)>& layerCopy) const;
    // Brings this composition's own values (name, folder, settings, render settings, timeline and
    // viewer state) to other's, leaving identity, instances, layers and the layer panel state; raises
    // the revision once. How a reader's own copy follows a snapshot's without being made anew.
    void FollowValues(const CompositionAsset& other);
    AssetType Type() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    bool IsOffline() const override;
    int Width() const override;
    int Height() const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Reads a "CompositionAsset" fragment into this composition: identity, name, folder, timeline
    // fields and layers are replaced, the settings, render settings and viewer state only when the
    // fragment holds them; instances and the layer panel state stay. A refused fragment changes
    // nothing.
    void Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory,
                     ProjectTextureImageCache& textureCache) override;

    // The settings' own setters raise the composition's revision.
    AudioVideoSettings& Settings();
    const AudioVideoSettings& Settings() const;
    void SetSettings(const AudioVideoSettings& settings);
    // Fog and motion blur; their setters raise the composition's revision.
    CompositionRenderSettings& RenderSettings();
    const CompositionRenderSettings& RenderSettings() const;
    // The writers' list hands out layers they may change through their setters; a reader holding
    // the composition const (a snapshot's copy) gets them const.
    const LayerList& Layers();
    ConstPtrView<LayerList> Layers() const;
    // The layer edits: each puts an inserted layer below the composition and raises its revision;
    // the composition sets nothing else on the layers. Indices out of range throw
    // std::out_of_range and change nothing. MoveLayer leaves the layer at position to of the
    // list as it stands after the move; the removing edits hand back what they took out.
    void AddLayer(const LayerPtr& layer);
    void InsertLayer(std::size_t index, const LayerPtr& layer);
    bool RemoveLayer(const LayerPtr& layer);
    LayerPtr RemoveLayerAt(std::size_t index);
    void MoveLayer(std::size_t from, std::size_t to);
    LayerPtr ReplaceLayer(std::size_t index, const LayerPtr& layer);
    void SetLayers(const LayerList& layers);

    // The first layer, in list order, with that identifier; empty when none.
    LayerPtr FindLayerByID(const kcore::KtID& id);
    std::shared_ptr<const AbstractLayer> FindLayerByID(const kcore::KtID& id) const;
    // True when some layer is a camera, visible or not.
    bool Is3D() const;
    // The first visible camera, in list order, with start <= frame < end; empty when none.
    LayerPtr ActiveCameraLayer(int frame);
    std::shared_ptr<const AbstractLayer> ActiveCameraLayer(int frame) const;
    // The nearest start or end frame of a layer before (after) the frame, clamped to the frame count.
    int PreviousEdit(int frame) const;
    int NextEdit(int frame) const;
    // Redirects the parent links and layer references of every layer, in list order.
    void ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers);

    // The setters store what they are given, except that a negative in point is stored as 0. The
    // playhead's raises no revision: a snapshot keeps the one it was taken with.
    int CurrentTimeIndicator() const;
    void SetCurrentTimeIndicator(int frame);
    int InPoint() const;
    void SetInPoint(int frame);
    int OutPoint() const;
    void SetOutPoint(int frame);
    double TimelineZoom() const;
    void SetTimelineZoom(double zoom);
    int SplitterPosition() const;
    void SetSplitterPosition(int position);
    TimeFormat TimelineTimeFormat() const;
    void SetTimelineTimeFormat(TimeFormat format);
    SnapMode TimelineSnapMode() const;
    void SetTimelineSnapMode(SnapMode mode);

    // Saved with the composition.
    PanelRenderState& ViewerPanelState();
    const PanelRenderState& ViewerPanelState() const;
    // Kept while the project is open, never saved.
    PanelRenderState& LayerPanelState();
    const PanelRenderState& LayerPanelState() const;

private:
    friend class AssetList;
    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct CompositionAsset_Impl;

    // element is a QDomElement* of a "CompositionAsset" element.
    CompositionAsset(void* element, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory, ProjectTextureImageCache& textureCache);
    CompositionAsset(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory, ProjectTextureImageCache& textureCache);
    // Copies the record field by field, identity and layer pointers included; only Clone uses it.
    CompositionAsset(const CompositionAsset& other);
    // Takes the record given (made from another composition's); only the kept copies use it.
    explicit CompositionAsset(std::unique_ptr<CompositionAsset_Impl> record);

    // element is a const QDomElement* of a "CompositionAsset" element, read into record, which
    // keeps the values the element leaves out. Instances and the layer panel state are not read.
    // Callers read into a scratch record, so a failure part way leaves no composition half read.
    static void ReadElement(const void* element, CompositionAsset_Impl& record,
                            const std::shared_ptr<AbstractPluginManager>& pluginManager,
                            const Abstract3DEffectFactory& effectFactory,
                            ProjectTextureImageCache& textureCache);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "CompositionAsset" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    // The layer parts of the element and of Clone, kept apart from the rest of the record.
    // doc is a QDomDocument*, layers the QDomElement* of "Layers": one element per layer, in order.
    void WriteLayers(void* doc, void* layers, const ProjectTextureImageCache& textureCache) const;
    // layers is the QDomElement* of "Layers": appends the layers it holds, in document order.
    static void ReadLayers(void* layers, LayerList& into,
                           const std::shared_ptr<AbstractPluginManager>& pluginManager,
                           const Abstract3DEffectFactory& effectFactory,
                           ProjectTextureImageCache& textureCache);
    // Fills the copy's (empty) layer list with clones of this composition's layers.
    void CloneLayersInto(CompositionAsset& copy) const;
    // Puts every layer of the list below the composition (after reading or copying).
    void LinkLayers();

    std::unique_ptr<CompositionAsset_Impl> impl_;
};

} // namespace oxel::project
