/*
 * Turns model notifications into updates of one pane's controls, 3D effects and picture. A handler
 * gathers the effects an event touches in a pending list and tells the ControlManager; Flush then
 * has the gathered effects rebuild and asks the scene for a repaint. While a transaction is open,
 * insertions and changes stop short of Flush, and SlotTransactionEnd runs it for what was
 * gathered. Two things are remembered between calls: the last event with its playhead position,
 * which lets repeated time events be dropped, and whether an edit is under way, which marks the
 * change that ends a drag.
 */
#include <viewer/ViewResponder.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/SelectionManager.h>
#include <viewer/ShotViewModel.h>
#include <viewer/ViewerData.h>

#include <common/document/DocumentWatch.h>
#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/NotifyChangeType.h>

#include <composition/CompositionModel.h>
#include <composition/TextureListWidget.h>

#include <glaro/GlaroView.h>
#include <project/Abstract3DEffect.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/Mask.h>
#include <pyrel/PyrelTexture.h>

#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace oxel::ui::viewer {

using kcore::KtID;
using EffectPtr = std::shared_ptr<project::Abstract3DEffect>;

bool ViewEvent::IsIgnored() const {
    using namespace common;
    // In and out points, the layout (the controller builds its panes again), the snap mode, a
    // layer's name, mute and lock, the tool mode and the plug-ins' own values.
    return CodeIn(m_dataField,
                  {DataFieldSequenceInPoint, DataFieldSequenceOutPoint, DataFieldViewerLayout,
                   DataFieldCompositionInPoint, DataFieldCompositionOutPoint, DataFieldCompositionSnapMode,
                   DataFieldLayerName, DataFieldLayerMuted, DataFieldLayerLocked, DataFieldToolMode,
                   DataFieldIgnored, DataFieldPluginUIValue, DataFieldPluginUIStoredValue});
}

// AffectedEffects tests this before IsLayer, so an event on a 3D-effect layer is resolved to the
// effect that layer owns, not to the effects that refer to it.
bool ViewEvent::IsEffect3DObject() const {
    using namespace common;
    return CodeIn(m_dataType, {DataType3DEffectLayer,
                               DataTypeEffect3D,
                               {DataTypeEmitterSystem, DataTypeParticleTextureList}}) ||
           IsColliderPartType(m_dataType);
}

namespace {

// DataChanged flushes these fields with documentChanged false. A code added here is therefore no
// longer counted as a document change, and its events become subject to IsRepeat.
bool IsTimeField(int field) {
    using namespace common;
    return CodeIn(field, {DataFieldCompositionCti, DataFieldSequenceCti, DataFieldViewerCti,
                          DataFieldSequenceViewerCti});
}

// The fields that change a timeline's frame size.
bool IsFrameSizeField(int field) {
    using namespace common;
    return CodeIn(field, {DataFieldSequenceWidth, DataFieldSequenceHeight, DataFieldCompositionWidth,
                          DataFieldCompositionHeight});
}

// While this holds, insertions and changes leave their effects in pendingEffects for the flush at
// the transaction's end.
bool InTransaction() {
    return common::CommandProcessor::Instance().IsInTransaction();
}

kcore::KtList<project::LayerPtr> LayersOf(const AbstractViewModel& model, common::DataType type) {
    kcore::KtList<project::LayerPtr> layers;
    model.Layers(type, layers);
    return layers;
}

// Null for a null layer and for a layer that is not an Effect3DLayer, so callers test the result
// before using it.
EffectPtr EffectOf(const project::LayerPtr& layer) {
    const auto effectLayer = std::dynamic_pointer_cast<project::Effect3DLayer>(layer);
    return effectLayer ? effectLayer->Effect() : nullptr;
}

// Null unless the pane's model is a ShotViewModel. The const_cast is there just to call Model()
// through a const reference.
composition::CompositionModelPtr ShotModelOf(const AbstractViewModel& model) {
    const auto* shot = dynamic_cast<const ShotViewModel*>(&model);
    return shot ? const_cast<ShotViewModel*>(shot)->Model() : nullptr;
}

// The effects of the composite shot's 3D-effect layers that refer to the layer.
std::vector<EffectPtr> EffectsReferringToLayer(const KtID& layer, const AbstractViewModel& model) {
    std::vector<EffectPtr> result;
    if (model.Type() != ViewModelType::Composition)
        return result;
    const composition::CompositionModelPtr shot = ShotModelOf(model);
    if (!shot)
        return result;
    const project::CompositionAssetPtr composition = shot->Composition();
    // A layer is not counted as referring to itself.
    for (const project::LayerPtr& effectLayer : LayersOf(model, common::DataType3DEffectLayer))
        if (effectLayer->ID() != layer && effectLayer->IsLayerReferenced(composition, layer))
            if (const EffectPtr effect = EffectOf(effectLayer))
                result.push_back(effect);
    return result;
}

} // namespace

// The order of the branches matters. Particle textures and their lists pass IsEffect3DObject too,
// but they are matched by the lists an effect refers to, so they come before the search by owner
// layer. Layers and assets follow, and an event of another type gives an empty result.
std::vector<EffectPtr> ViewResponder::AffectedEffects(const ViewEvent& event,
                                                      const std::shared_ptr<AbstractViewModel>& viewModel) {
    std::vector<EffectPtr> result;
    const AbstractViewModel& model = *viewModel;
    if (event.IsEffect3DObject() && (event.DataType() == common::DataTypeParticleTexture ||
                                     event.DataType() == common::DataTypeParticleTextureList)) {
        // For a list event the id is the list's own. For a texture event the list is the texture's
        // parent, and the texture is read from the event's value, so an event without one yields
        // no effects.
        KtID list = event.ID();
        if (event.DataType() == common::DataTypeParticleTexture) {
            const auto texture = event.Value().value<pyrel::PyrelTexturePtr>();
            if (!texture)
                return result;
            list = texture->ParentID();
        }
        for (const project::LayerPtr& layer : LayersOf(model, common::DataType3DEffectLayer))
            if (const EffectPtr effect = EffectOf(layer))
                if (effect->IsTextureListReferenced(list))
                    result.push_back(effect);
        return result;
    }
    if (event.IsEffect3DObject()) {
        // A life-time event is looked up under the particle system's type code, while the id stays
        // as it came.
        int type = event.DataType();
        if (type == common::DataTypeParticleSystemLifeTime)
            type = common::DataTypeParticleSystem;
        // Without a composite shot there is no owner to find, and an id missing from the shot's
        // index is turned away before its object is asked for.
        const composition::CompositionModelPtr shot = ShotModelOf(model);
        if (!shot || !shot->ObjectIndex().Contains(event.ID()))
            return result;
        const project::LayerPtr owner =
            shot->OwnerLayer(common::DataType(type), shot->ObjectAsVariant(event.ID()));
        if (owner && owner->Type() == project::LayerType::Effect3DLayer)
            if (const EffectPtr effect = EffectOf(owner))
                result.push_back(effect);
        return result;
    }
    if (event.IsLayer())
        return EffectsReferringToLayer(event.ID(), model);
    if (event.IsAsset()) {
        // Every layer of the asset: an effect that refers to a later one needs the change too.
        for (const project::LayerPtr& layer : LayersOf(model, common::DataTypeAssetLayer)) {
            // The static cast relies on LayersOf having been asked for asset layers alone.
            const auto assetLayer = std::static_pointer_cast<project::AssetLayer>(layer);
            if (assetLayer->AssetID() != event.ID())
                continue;
            // One effect may refer to several layers of the same asset. If layers A and B both use
            // it and an effect refers to both, the effect is added at A and skipped at B.
            for (const EffectPtr& effect : EffectsReferringToLayer(layer->ID(), model))
                if (std::find(result.begin(), result.end(), effect) == result.end())
                    result.push_back(effect);
        }
    }
    return result;
}

struct ViewResponder::Private {
    // Not owned. Its view model is dereferenced without a test, so the scene must have one from
    // the constructor on.
    GraphicsScene* scene;
    // Effects waiting for the next Flush, without duplicates, so that each is told once however
    // many events touched it.
    std::vector<EffectPtr> pendingEffects;
    ViewEvent lastEvent;
    // The playhead when the last time event was handled; IsRepeat compares the present one with
    // it.
    int lastCTI = 0;
    // A change of an edit still under way (a drag's step) came since the last final one.
    bool editUnderWay = false;

    AbstractViewModel& Model() const { return *scene->ViewModel(); }
};

ViewResponder::ViewResponder(GraphicsScene* scene) : m_d(std::make_unique<Private>()) {
    m_d->scene = scene;
    for (const project::LayerPtr& layer : LayersOf(*scene->ViewModel(), common::DataType3DEffectLayer))
        if (const EffectPtr effect = EffectOf(layer))
            effect->DataChanged();
    // Work held back during a transaction depends on this signal: without it the gathered effects
    // would wait for some later flush.
    connect(&common::CommandProcessor::Instance(), &common::CommandProcessor::SignalTransactionEnd, this,
            &ViewResponder::SlotTransactionEnd);
    if (const std::shared_ptr<common::OxelDocument> document = scene->ViewModel()->Document())
        connect(&document->GetDocumentWatch(), &common::DocumentWatch::SignalChanged, this,
                &ViewResponder::SlotDocumentChanged);
}

// Defined here, where Private is complete, as the unique_ptr needs to delete it.
ViewResponder::~ViewResponder() = default;

void ViewResponder::CollectAffectedEffects(const ViewEvent& event) {
    for (const EffectPtr& effect : AffectedEffects(event, m_d->scene->ViewModel()))
        if (std::find(m_d->pendingEffects.begin(), m_d->pendingEffects.end(), effect) ==
            m_d->pendingEffects.end())
            m_d->pendingEffects.push_back(effect);
}

// Runs in three steps: the gathered effects are told, the change is counted, then the repaint is
// asked for. While the model updates, the last step is left out, but the first two have been done.
void ViewResponder::Flush(bool documentChanged, bool editEnded) {
    // The list is emptied before any effect is told, so an effect gathered during these calls
    // waits for the next flush and cannot disturb the loop.
    const std::vector<EffectPtr> effects = std::move(m_d->pendingEffects);
    m_d->pendingEffects.clear();
    for (const EffectPtr& effect : effects)
        effect->DataChanged();
    AbstractViewModel& model = m_d->Model();
    // Counted also while the model updates: the next render must not come from an older copy.
    if (documentChanged)
        model.NoteDocumentChanged();
    if (model.IsModelUpdating())
        return;
    // The flags are set before RenderAgain so that the render it asks for finds them.
    model.RenderFlags().documentDirty = true;
    model.RenderFlags().frameDirty = true;
    m_d->scene->RenderAgain(editEnded);
}

// Holds just for time events: the same id, type and field as the last event, with the playhead
// unmoved. With lastCTI at 40, a second identical event at 40 is dropped and one at 41 is handled.
// Another kind of event in between also ends the repetition.
bool ViewResponder::IsRepeat(const ViewEvent& e) const {
    const ViewEvent& last = m_d->lastEvent;
    return e.ID() == last.ID() && e.DataType() == last.DataType() && e.DataField() == last.DataField() &&
           IsTimeField(e.DataField()) && m_d->Model().CurrentTimeIndicator() == m_d->lastCTI;
}

// Changes state, so it is called once for each handled change. Two drag steps and the release give
// false, false, true; a further final change gives false, because the release cleared the flag.
bool ViewResponder::EndsEdit(const ViewEvent& e) {
    if (e.Mode() != common::NotifyFinal) {
        m_d->editUnderWay = true;
        return false;
    }
    return std::exchange(m_d->editUnderWay, false);
}

// Must run after IsRepeat, which needs the earlier position to compare with.
void ViewResponder::NoteTimeMove(const ViewEvent& e) {
    if (IsTimeField(e.DataField()))
        m_d->lastCTI = m_d->Model().CurrentTimeIndicator();
}

void ViewResponder::ObjectInserted(const ViewEvent& e) {
    m_d->lastEvent = e;
    CollectAffectedEffects(e);
    // The ControlManager hears of the new object before a control is made for it.
    ControlManager& controls = m_d->scene->ControlManager();
    controls.NotifyInserted(e.ID(), e.DataType());
    if (e.IsLayer() || e.IsVisualObject())
        controls.CreateControl(e.ID());
    AbstractViewModel& model = m_d->Model();
    // An open outline changes no picture yet.
    if (e.DataType() == common::DataTypeMask && !model.Mask(e.ID())->Path().IsClosed())
        return;
    // A point belongs to a path and the path to a mask, so the mask is reached in two lookups. The
    // point must already be in the model. When the mask is still open, the gathered effects stay
    // pending for the next flush.
    if (e.DataType() == common::DataTypePathPoint) {
        const project::PathPointPtr point = model.PathPoint(e.ID());
        if (!model.Mask(model.PathOwnerID(point->ParentPathID()))->Path().IsClosed())
            return;
    }
    if (!InTransaction())
        Flush();
}

void ViewResponder::KeyFrameInserted(const ViewEvent& e) {
    m_d->lastEvent = e;
    CollectAffectedEffects(e);
    // A new key frame is passed on as a change of the object in the event, not as an insertion, so
    // no control is created.
    m_d->scene->ControlManager().NotifyChanged(e.ID(), e.DataType());
    if (!InTransaction())
        Flush();
}

void ViewResponder::DataChanged(const ViewEvent& e) {
    if (IsRepeat(e))
        return;
    m_d->lastEvent = e;
    // Taken before the early returns below, so that the edit flag follows each change even when no
    // flush comes of it.
    const bool endsEdit = EndsEdit(e);
    AbstractViewModel& model = m_d->Model();
    const int field = e.DataField();
    if (field == common::DataFieldViewerRenderQuality)
        model.RenderFlags().viewDirty = true;
    NoteTimeMove(e);
    CollectAffectedEffects(e);
    m_d->scene->ControlManager().NotifyDataChanged(e.ID(), e.DataType(), field);
    // The picture is fitted again for any timeline's new size, but the view is marked dirty just
    // when the timeline is the one this pane shows.
    if (IsFrameSizeField(field)) {
        const ViewerData* data = model.PanelData();
        if (data && e.ID() == data->shownId)
            model.RenderFlags().viewDirty = true;
        m_d->scene->SlotScaleToFit();
    }
    // The controls and flags above are updated even inside a transaction; the repaint is left to
    // its end.
    if (InTransaction())
        return;
    // The active pane changes the highlight alone, so there is no flush.
    if (field == common::DataFieldViewerActivePane) {
        m_d->scene->SetActive(model.IsActivePosition());
        return;
    }
    // Copied before the flush below, so that the repaint uses the new options.
    if (e.IsRenderOptionsField() && model.View())
        model.View()->Options() = model.ViewState().options;
    // Of several panes on the shot, just the one in the active position takes the key. The event
    // is owned by the unique_ptr below and is gone after this block, so ForwardKeyPress must not
    // keep the pointer.
    if (e.DataType() == common::DataTypePendingKeyEvent && field == common::DataFieldPendingKeyPress &&
        model.Type() == ViewModelType::Composition && model.IsActivePosition()) {
        if (const composition::CompositionModelPtr shot = ShotModelOf(model))
            if (const std::unique_ptr<QKeyEvent> key = shot->LastKeyEvent()) {
                // The relayed key goes to the text being typed only.
                if (m_d->scene->ToolMode()->Type() == ToolText)
                    m_d->scene->ForwardKeyPress(key.get());
            }
    }
    // Play and Stop change no picture: the pane follows the clock from UpdatePlaybackState, and a
    // still on screen at Play stays the playhead's.
    if (common::CodeIn(field, {common::DataFieldPlaybackStarting, common::DataFieldPlaybackStarted,
                               common::DataFieldPlaybackStopped}))
        return;
    // A moved playhead asks for a new picture without counting a document change; other fields
    // reaching this line count as one.
    Flush(!IsTimeField(field), endsEdit);
}

// The same path as DataChanged without the field-specific steps. Its flush counts a document
// change even for a time field.
void ViewResponder::PropertyChanged(const ViewEvent& e) {
    if (IsRepeat(e))
        return;
    m_d->lastEvent = e;
    const bool endsEdit = EndsEdit(e);
    NoteTimeMove(e);
    CollectAffectedEffects(e);
    m_d->scene->ControlManager().NotifyChanged(e.ID(), e.DataType());
    if (!InTransaction())
        Flush(true, endsEdit);
}

void ViewResponder::ObjectRemoved(const ViewEvent& e) {
    m_d->lastEvent = e;
    CollectAffectedEffects(e);
    ControlManager& controls = m_d->scene->ControlManager();
    controls.NotifyRemoved(e.ID(), e.DataType());
    if (IsTimelineObjectType(e.DataType()))
        controls.RemoveControl(e.ID());
    // Not held back by a transaction, unlike insertions. Effects gathered earlier in the same
    // transaction are told here as well.
    Flush();
}

void ViewResponder::KeyFrameRemoved(const ViewEvent& e) {
    m_d->lastEvent = e;
    CollectAffectedEffects(e);
    m_d->scene->ControlManager().NotifyChanged(e.ID(), e.DataType());
    Flush();
}

void ViewResponder::SelectionChanged(const QHash<common::DataType, QList<KtID>>& selection) {
    if (InTransaction())
        return;
    // The selection is set first, so the tool refreshes against the new one.
    m_d->scene->SelectionManager().SetSelection(selection);
    const std::shared_ptr<ToolMode> tool = m_d->scene->ToolMode();
    tool->HandleRefresh();
}

void ViewResponder::Refresh() {
    ControlManager& controls = m_d->scene->ControlManager();
    // Controls are made first, then the selection is applied to the pane, then the controls are
    // refreshed with both in place.
    controls.Populate();
    m_d->scene->SelectionManager().SetSelection(m_d->Model().Selection().IDs());
    controls.Refresh();
    Flush();
}

void ViewResponder::SlotTransactionEnd() {
    Flush();
}

// Handles writes that came without a notice. A revision of 12 is skipped when the model already
// stands at 12 and handled when it stands at 11.
void ViewResponder::SlotDocumentChanged(quint64 revision) {
    AbstractViewModel& model = m_d->Model();
    // A notice told of it first.
    if (revision <= model.DocumentRevision())
        return;
    // Marks the write as a step of an edit, so that the next final change makes EndsEdit return
    // true.
    m_d->editUnderWay = true;
    m_d->scene->ControlManager().Refresh();
    // Which 3D effect it touched is not told: on the program's thread each starts from fresh data, as
    // the pane's first render does. A lane's copy takes every changed asset afresh.
    if (!m_d->scene->RenderLane())
        for (const project::LayerPtr& layer : LayersOf(model, common::DataType3DEffectLayer))
            if (const EffectPtr effect = EffectOf(layer))
                if (std::find(m_d->pendingEffects.begin(), m_d->pendingEffects.end(), effect) ==
                    m_d->pendingEffects.end())
                    m_d->pendingEffects.push_back(effect);
    // The revision is counted now, while the effects gathered above wait for the flush at the
    // transaction's end.
    if (InTransaction()) {
        model.NoteDocumentChanged();
        return;
    }
    Flush();
}

} // namespace oxel::ui::viewer
