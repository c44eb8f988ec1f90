/*
 * Implements a composition as one record behind impl_: settings, render settings, layers, and the
 * state of its timeline and panels. XML input goes through ReadElement, which fills a record and
 * then corrects frames that do not fit the settings; the layers are linked to the asset's revision
 * node afterwards. Each constructor also names that node as the revision owner of both settings
 * objects. Clone makes a composition with a new identity, Keep makes a copy under the same
 * identity, and FollowValues takes over another composition's values without its layers. Most
 * setters raise the revision themselves, and layer list edits pass the node to a helper.
 */
#include <project/CompositionAsset.h>

#include <project/XmlHelpers.h>

#include "AssetXml.h"
#include "CompositionAssetImpl.h"
#include <project/ListEdits.h>

#include <project/AbstractLayer.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace oxel::project {

namespace {
const QString kTag = QStringLiteral("CompositionAsset");
const QString kCTI = QStringLiteral("CTI");
const QString kInPoint = QStringLiteral("InPoint");
const QString kOutPoint = QStringLiteral("OutPoint");
const QString kTimelineZoom = QStringLiteral("TimelineZoom");
const QString kSplitterPosition = QStringLiteral("SplitterPosition");
const QString kTimelineTimeFormat = QStringLiteral("TimelineTimeFormat");
const QString kTimelineSnapMode = QStringLiteral("TimelineSnapMode");
const QString kAudioVideoSettings = QStringLiteral("AudioVideoSettings");
const QString kRenderSettings = QStringLiteral("RenderSettings");
const QString kLayers = QStringLiteral("Layers");
const QString kViewerState = QStringLiteral("ViewerState");
} // namespace

// Fills a record instead of the asset, so the caller decides when the result takes effect. What an
// absent settings, render settings or viewer element means depends on the record passed in: the
// constructors pass a default one, while Deserialize passes a copy of the present state, which
// then stays. The "Instances" element is not read here.
void CompositionAsset::ReadElement(const void* element, CompositionAsset_Impl& record,
                                   const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                   const Abstract3DEffectFactory& effectFactory,
                                   ProjectTextureImageCache& textureCache) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    assetxml::ReadAssetElement(e, kTag, record.id, record.name, record.parentFolderID);
    xml::ReadIntElement(e, kCTI, record.currentTimeIndicator, 0, std::numeric_limits<int>::max(), 0);
    // Stored as read: the setter's clamp of a negative in point does not apply to files.
    xml::ReadIntElement(e, kInPoint, record.inPoint);
    xml::ReadIntElement(e, kOutPoint, record.outPoint);
    xml::ReadDoubleElement(e, kTimelineZoom, record.timelineZoom);
    xml::ReadIntElement(e, kSplitterPosition, record.splitterPosition);
    xml::ReadEnumElement(e, kTimelineTimeFormat, record.timelineTimeFormat, TimeFormat_TimeCode,
                         TimeFormat_Frames, TimeFormat_TimeCode);
    xml::ReadEnumElement(e, kTimelineSnapMode, record.timelineSnapMode, SnapMode_On, SnapMode_Off,
                         SnapMode_On);
    if (QDomElement settings = e.firstChildElement(kAudioVideoSettings); !settings.isNull())
        record.settings = AudioVideoSettings(static_cast<void*>(&settings));
    if (QDomElement render = e.firstChildElement(kRenderSettings); !render.isNull())
        record.renderSettings = CompositionRenderSettings(static_cast<void*>(&render));
    // Cleared even when no "Layers" element follows, so a record copied from a live composition
    // does not keep its old layers. ReadLayers appends, which also requires an empty list.
    record.layers.Clear();
    if (QDomElement layers = e.firstChildElement(kLayers); !layers.isNull())
        ReadLayers(&layers, record.layers, pluginManager, effectFactory, textureCache);
    if (QDomElement viewer = e.firstChildElement(kViewerState); !viewer.isNull())
        record.viewerPanelState.Deserialize(&viewer);

    // Frames read before the settings that give them their meaning: a time indicator past the end
    // reads as the start, and a layer frame whose time (or span, twice as far) an int of
    // milliseconds cannot hold as the composition's start or end, as a new layer has them.
    const AudioVideoSettings& settings = record.settings;
    // The frame count itself is still accepted: with 100 frames, 100 stays and 101 becomes 0.
    if (record.currentTimeIndicator > settings.FrameCount())
        record.currentTimeIndicator = 0;
    const auto addressable = [&settings](int frame) {
        // Doubled in 64 bits, because the product can exceed an int: frame 1500000000 gives
        // 3000000000, above the limit of 2147483647.
        return AudioVideoSettings::ReadingRules::FramesAddressable(2 * std::int64_t(frame),
                                                                   settings.FrameRate());
    };
    for (const LayerPtr& layer : record.layers) {
        // The start is corrected before the end, because the replacement for the end is computed
        // from the start.
        if (!addressable(layer->StartFrame()))
            layer->SetStartFrame(0);
        if (!addressable(layer->EndFrame()))
            layer->SetEndFrame(std::max(layer->StartFrame(), settings.FrameCount()));
    }
}

CompositionAsset::CompositionAsset(const std::wstring& name, AudioVideoSettings::Preset preset,
                                   int frameCount)
    : impl_(std::make_unique<CompositionAsset_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = name;
    impl_->settings = AudioVideoSettings(preset, frameCount);
    // The in point keeps its default of 0, so a new composition's range runs from 0 to its frame
    // count.
    impl_->outPoint = frameCount;
    // Set after the settings were assigned above, and with this object's own node, which is passed
    // as a raw pointer.
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
    impl_->renderSettings.SetRevisionOwner(RevisionNodeOf().get());
}

CompositionAsset::CompositionAsset(void* element, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                   const Abstract3DEffectFactory& effectFactory,
                                   ProjectTextureImageCache& textureCache)
    : impl_(std::make_unique<CompositionAsset_Impl>()) {
    // The record starts with its defaults here. If the element is refused by an exception,
    // construction fails and no half-read composition remains.
    ReadElement(element, *impl_, pluginManager, effectFactory, textureCache);
    LinkLayers();
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
    impl_->renderSettings.SetRevisionOwner(RevisionNodeOf().get());
}

CompositionAsset::CompositionAsset(const std::wstring& text,
                                   const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                   const Abstract3DEffectFactory& effectFactory,
                                   ProjectTextureImageCache& textureCache)
    : impl_(std::make_unique<CompositionAsset_Impl>()) {
    // Must live until ReadElement returns, as the element that is read belongs to its document.
    const assetxml::Fragment fragment(text);
    ReadElement(&fragment.element, *impl_, pluginManager, effectFactory, textureCache);
    LinkLayers();
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
    impl_->renderSettings.SetRevisionOwner(RevisionNodeOf().get());
}

// Takes the whole record, with identity, instances and layers. Clone relies on this and then
// replaces those three.
CompositionAsset::CompositionAsset(const CompositionAsset& other)
    : AbstractAsset(other), impl_(std::make_unique<CompositionAsset_Impl>(*other.impl_)) {
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
    impl_->renderSettings.SetRevisionOwner(RevisionNodeOf().get());
}

// Takes ownership of a finished record and leaves its identity as it is. Layers are not linked
// here, since KeepLayers adds them only after construction.
CompositionAsset::CompositionAsset(std::unique_ptr<CompositionAsset_Impl> record) : impl_(std::move(record)) {
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
    impl_->renderSettings.SetRevisionOwner(RevisionNodeOf().get());
}

CompositionAsset::~CompositionAsset() = default;

CompositionAssetPtr CompositionAsset::Create(const std::wstring& name, AudioVideoSettings::Preset preset,
                                             int frameCount) {
    return std::make_shared<CompositionAsset>(name, preset, frameCount);
}

CompositionAssetPtr CompositionAsset::CreateFromXml(
    const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
    const Abstract3DEffectFactory& effectFactory, ProjectTextureImageCache& textureCache) {
    return CompositionAssetPtr(new CompositionAsset(text, pluginManager, effectFactory, textureCache));
}

CompositionAssetPtr CompositionAsset::Copy(const CompositionAssetPtr& source) {
    // The unchecked cast holds because Clone creates a CompositionAsset.
    return std::static_pointer_cast<CompositionAsset>(source->Clone());
}

AssetPtr CompositionAsset::Clone() const {
    CompositionAssetPtr copy(new CompositionAsset(*this));
    // The identity changes before any layer is copied: the layer copies are told the new one.
    copy->impl_->id = kcore::KtID::Generate();
    copy->impl_->instances.Clear();
    copy->impl_->layers.Clear();
    CloneLayersInto(*copy);
    // Comes last because CloneLayersInto assigns a new list, and only the layers in the final list
    // should be linked.
    copy->LinkLayers();
    return copy;
}

// Unlike Clone, this leaves the ID unchanged, so whatever refers to the composition by ID also
// matches the copy. The effects argument is passed on to each layer's own Keep.
AssetPtr CompositionAsset::Keep(EffectCopy effects) const {
    CompositionAssetPtr copy = KeepLayers([&](const AbstractLayer& layer) {
        LayerPtr kept = layer.Keep(effects);
        // Readers find the composition through the layer, which a layer placed by hand may not name.
        if (kept->ParentCompositionID() != ID())
            kept->SetParentComposition(ID());
        return kept;
    });
    copy->LinkLayers();
    return copy;
}

// Builds a copy with the same identity but no instances, and lets the callback supply each layer.
// Null layers, and layers for which the callback returns null, are left out, so positions can
// shift: A, null, B becomes A, B. The result is not linked; Keep does that itself.
CompositionAssetPtr
CompositionAsset::KeepLayers(const std::function<LayerPtr(const AbstractLayer&)>& layerCopy) const {
    CompositionAssetPtr copy(new CompositionAsset(CompositionAsset_Impl::WithoutLayers(*impl_)));
    CompositionAsset_Impl& record = *copy->impl_;
    record.instances.Clear();
    for (const LayerPtr& layer : impl_->layers)
        if (layer)
            if (LayerPtr kept = layerCopy(*layer))
                record.layers.Append(std::move(kept));
    return copy;
}

// Takes over the values field by field and leaves the identity, instances, layers and layer panel
// state alone. A new field of the record needs a decision here and in WithoutLayers, as both list
// the fields by hand.
void CompositionAsset::FollowValues(const CompositionAsset& other) {
    CompositionAsset_Impl& record = *impl_;
    const CompositionAsset_Impl& source = *other.impl_;
    record.name = source.name;
    record.parentFolderID = source.parentFolderID;
    record.settings = source.settings;
    record.renderSettings = source.renderSettings;
    record.currentTimeIndicator = source.currentTimeIndicator;
    record.inPoint = source.inPoint;
    record.outPoint = source.outPoint;
    record.timelineZoom = source.timelineZoom;
    record.splitterPosition = source.splitterPosition;
    record.timelineTimeFormat = source.timelineTimeFormat;
    record.timelineSnapMode = source.timelineSnapMode;
    record.viewerPanelState = source.viewerPanelState;
    // One revision covers the whole set, because the fields are written directly and not through
    // the setters.
    RaiseRevision();
}

AssetType CompositionAsset::Type() const {
    return AssetType::CompositionAsset;
}
// A fixed answer that does not look at the layers, so an empty composition also reports audio, and
// likewise video.
bool CompositionAsset::HasAudio() const {
    return true;
}
bool CompositionAsset::HasVideo() const {
    return true;
}
bool CompositionAsset::IsOffline() const {
    return false;
}
int CompositionAsset::Width() const {
    return impl_->settings.Width();
}
int CompositionAsset::Height() const {
    return impl_->settings.Height();
}
// The record derives from Common, so the base class reaches the shared fields in the same object
// that this class uses.
AbstractAsset::Common& CompositionAsset::CommonFields() {
    return *impl_;
}
const AbstractAsset::Common& CompositionAsset::CommonFields() const {
    return *impl_;
}

std::wstring CompositionAsset::Serialize(const ProjectTextureImageCache& textureCache) const {
    return assetxml::StandaloneText([&](void* doc, void* parent) { Serialize(doc, parent, textureCache); });
}

// Writes the children in a fixed order under an element that AppendAssetElement has already
// attached to parent. The layer panel state is not written.
void CompositionAsset::Serialize(void* doc, void* parent,
                                 const ProjectTextureImageCache& textureCache) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    const CompositionAsset_Impl& r = *impl_;
    QDomElement element = assetxml::AppendAssetElement(doc, parent, kTag, r.id, r.name, r.parentFolderID);
    xml::AppendIntElement(document, element, kCTI, r.currentTimeIndicator);
    xml::AppendIntElement(document, element, kInPoint, r.inPoint);
    xml::AppendIntElement(document, element, kOutPoint, r.outPoint);
    xml::WriteDoubleElement(document, element, kTimelineZoom, r.timelineZoom);
    xml::AppendIntElement(document, element, kSplitterPosition, r.splitterPosition);
    xml::AppendEnumElement(document, element, kTimelineTimeFormat, r.timelineTimeFormat);
    xml::AppendEnumElement(document, element, kTimelineSnapMode, r.timelineSnapMode);
    r.settings.Serialize(doc, &element);
    QDomNode* elementNode = &element;
    r.renderSettings.Serialize(doc, elementNode);
    QDomElement layers = document.createElement(kLayers);
    element.appendChild(layers);
    WriteLayers(doc, &layers, textureCache);
    assetxml::AppendInstances(document, element, r.instances);
    r.viewerPanelState.Serialize(doc, elementNode);
}

// Replaces the content with that of the text, identity and layers included, or leaves the
// composition unchanged if reading throws.
void CompositionAsset::Deserialize(const std::wstring& text,
                                   const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                   const Abstract3DEffectFactory& effectFactory,
                                   ProjectTextureImageCache& textureCache) {
    const assetxml::Fragment fragment(text);
    // Starting from a copy lets optional parts that the text lacks keep their present values.
    CompositionAsset_Impl read(*impl_);
    ReadElement(&fragment.element, read, pluginManager, effectFactory, textureCache);
    // Instances and the layer panel state belong to the open project, not to the fragment.
    read.instances = std::move(impl_->instances);
    read.layerPanelState = std::move(impl_->layerPanelState);
    *impl_ = std::move(read);
    // Works on the list in impl_, so it has to come after the new record has been moved in.
    LinkLayers();
    RaiseRevision();
}

// Needed wherever layers get into the list without the edit methods below: after reading, cloning
// and keeping.
void CompositionAsset::LinkLayers() {
    edits::OwnedBy(impl_->layers, RevisionNodeOf()).LinkAll();
}

// Changes made through this reference bypass the asset's setters, which is why the settings were
// given a revision owner in the constructors. The same goes for RenderSettings.
AudioVideoSettings& CompositionAsset::Settings() {
    return impl_->settings;
}
const AudioVideoSettings& CompositionAsset::Settings() const {
    return impl_->settings;
}
// Assigns into the existing settings object and, unlike the plain value setters, makes no
// RaiseRevision call here.
void CompositionAsset::SetSettings(const AudioVideoSettings& settings) {
    impl_->settings = settings;
}
CompositionRenderSettings& CompositionAsset::RenderSettings() {
    return impl_->renderSettings;
}
const CompositionRenderSettings& CompositionAsset::RenderSettings() const {
    return impl_->renderSettings;
}
// Even a non-const composition hands out its list as const, so adding, removing and reordering go
// through the methods below. The layers themselves can be changed through their pointers.
const LayerList& CompositionAsset::Layers() {
    return impl_->layers;
}
ConstPtrView<LayerList> CompositionAsset::Layers() const {
    return ConstPtrView<LayerList>(impl_->layers);
}
// This and the following list edits hand the revision node to the helper along with the list, so
// they do not raise the revision here.
void CompositionAsset::AddLayer(const LayerPtr& layer) {
    edits::OwnedBy(impl_->layers, RevisionNodeOf()).Add(layer);
}
void CompositionAsset::InsertLayer(std::size_t index, const LayerPtr& layer) {
    edits::OwnedBy(impl_->layers, RevisionNodeOf()).Insert(index, layer);
}
bool CompositionAsset::RemoveLayer(const LayerPtr& layer) {
    return edits::OwnedBy(impl_->layers, RevisionNodeOf()).Remove(layer);
}
LayerPtr CompositionAsset::RemoveLayerAt(std::size_t index) {
    return edits::OwnedBy(impl_->layers, RevisionNodeOf()).RemoveAt(index);
}
void CompositionAsset::MoveLayer(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->layers, RevisionNodeOf()).Move(from, to);
}
LayerPtr CompositionAsset::ReplaceLayer(std::size_t index, const LayerPtr& layer) {
    return edits::OwnedBy(impl_->layers, RevisionNodeOf()).Replace(index, layer);
}
void CompositionAsset::SetLayers(const LayerList& layers) {
    edits::OwnedBy(impl_->layers, RevisionNodeOf()).Set(layers);
}

int CompositionAsset::CurrentTimeIndicator() const {
    return impl_->currentTimeIndicator;
}
void CompositionAsset::SetCurrentTimeIndicator(int frame) {
    // The playhead is where the person looks, as the viewer's zoom is: no picture or sound of any
    // frame depends on it, and while playing it moves every frame, which would copy the whole
    // timeline into each snapshot taken and wake everyone who shows or plays it.
    impl_->currentTimeIndicator = frame;
}
int CompositionAsset::InPoint() const {
    return impl_->inPoint;
}
void CompositionAsset::SetInPoint(int frame) {
    // A negative frame becomes 0, so -5 is stored as 0. There is no upper limit and no comparison
    // with the out point.
    impl_->inPoint = frame < 0 ? 0 : frame;
    RaiseRevision();
}
int CompositionAsset::OutPoint() const {
    return impl_->outPoint;
}
void CompositionAsset::SetOutPoint(int frame) {
    // Stored as given, without the clamp that the in point has.
    impl_->outPoint = frame;
    RaiseRevision();
}
double CompositionAsset::TimelineZoom() const {
    return impl_->timelineZoom;
}
void CompositionAsset::SetTimelineZoom(double zoom) {
    impl_->timelineZoom = zoom;
    RaiseRevision();
}
int CompositionAsset::SplitterPosition() const {
    return impl_->splitterPosition;
}
void CompositionAsset::SetSplitterPosition(int position) {
    impl_->splitterPosition = position;
    RaiseRevision();
}
TimeFormat CompositionAsset::TimelineTimeFormat() const {
    return impl_->timelineTimeFormat;
}
void CompositionAsset::SetTimelineTimeFormat(TimeFormat format) {
    impl_->timelineTimeFormat = format;
    RaiseRevision();
}
SnapMode CompositionAsset::TimelineSnapMode() const {
    return impl_->timelineSnapMode;
}
void CompositionAsset::SetTimelineSnapMode(SnapMode mode) {
    impl_->timelineSnapMode = mode;
    RaiseRevision();
}

// Hands out the state for direct change, without raising the revision. It is part of the XML and
// is also taken over by FollowValues.
PanelRenderState& CompositionAsset::ViewerPanelState() {
    return impl_->viewerPanelState;
}
const PanelRenderState& CompositionAsset::ViewerPanelState() const {
    return impl_->viewerPanelState;
}
// Lives only with the open composition: Serialize does not write it, and Deserialize carries the
// present one across.
PanelRenderState& CompositionAsset::LayerPanelState() {
    return impl_->layerPanelState;
}
const PanelRenderState& CompositionAsset::LayerPanelState() const {
    return impl_->layerPanelState;
}

} // namespace oxel::project
