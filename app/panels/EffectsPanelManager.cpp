/*
 * Builds the effects screen's panels on demand and keeps them in two linear tables, one keyed by
 * panel type and one by composite shot. A lookup first drops an entry whose panel has died, then
 * creates the panel, attaches it to the window-system model and registers it. Closing runs the
 * other way: the entry goes first, then the panel is detached, hidden and deleted later. Panels
 * that show the same data share one model through the cache in Model().
 */
#include <panels/EffectsPanelManager.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <docking/AbstractPanel.h>
#include <docking/PanelOverlay.h>
#include <effects/EffectsModel.h>
#include <kit/ShortcutsController.h>
#include <media/MediaModel.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/ControlsPanel.h>
#include <panels/EffectsPanel.h>
#include <panels/FeatureTrackingPanel.h>
#include <panels/HistoryPanel.h>
#include <panels/LayerPanel.h>
#include <panels/LifeTimePanel.h>
#include <panels/MediaPanel.h>
#include <panels/SequenceTimelinePanel.h>
#include <panels/TextPanel.h>
#include <panels/ViewerPanel.h>
#include <sequence/SequenceModel.h>

#include <algorithm>

namespace oxel::ui {

namespace {

// Looked up afresh on each call, so a changed document is picked up; null when there is no
// application object.
std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Linear search by key that accepts const and mutable tables alike, so const queries and erasing
// callers share it. Returns the table's end() when the key is absent.
template <class Table, class Key> auto FindEntry(Table& table, const Key& key) {
    return std::find_if(table.begin(), table.end(), [&key](const auto& entry) { return entry.first == key; });
}

} // namespace

EffectsPanelManager::EffectsPanelManager(QWidget* parent, const WindowSystemModelPtr& model)
    : m_parent(parent), m_model(model) {}

EffectsPanelManager::~EffectsPanelManager() = default;

QVariant EffectsPanelManager::Model(int kind) {
    // operator[] inserts an invalid QVariant for a new kind, and the switch fills that entry in
    // place through the reference.
    QVariant& entry = m_models[kind];
    if (entry.isValid())
        return entry;
    const auto document = Document();
    switch (kind) {
    case ModelMedia:
        media::RegisterMediaMetaTypes();
        entry = QVariant::fromValue(std::make_shared<media::MediaModel>(document));
        break;
    case ModelEffects:
        effects::RegisterEffectsModelMetaType();
        entry = QVariant::fromValue(std::make_shared<effects::EffectsModel>(document));
        break;
    case ModelSequence:
        sequence::RegisterSequenceModelMetaType();
        entry = QVariant::fromValue(std::make_shared<sequence::SequenceModel>(document));
        break;
    default:
        // Removes the empty entry the lookup has just inserted. Kind 2, for example, matches no
        // case, so the cache ends up as it was and the caller gets an invalid QVariant.
        m_models.remove(kind);
        return QVariant();
    }
    return entry;
}

QVariant EffectsPanelManager::CompositionModel(const kcore::KtID& compositionId) {
    const auto media = Model(ModelMedia).value<media::MediaModelPtr>();
    return QVariant::fromValue(media->GetCompositionModel(compositionId));
}

// The controls and sequence timeline panels both ask for ModelSequence and so receive the same
// cached model instance. This method only constructs; attaching and registering are left to
// Panel().
AbstractPanel* EffectsPanelManager::MakePanel(common::PanelType type) {
    switch (type) {
    case common::PanelTypeMedia:
        return new MediaPanel(Model(ModelMedia).value<media::MediaModelPtr>(), m_parent);
    case common::PanelTypeControls:
        return new ControlsPanel(Model(ModelSequence).value<sequence::SequenceModelPtr>(), m_parent);
    case common::PanelTypeEffects:
        return new EffectsPanel(Model(ModelEffects).value<effects::EffectsModelPtr>(), m_parent);
    case common::PanelTypeSequenceTimeline:
        return new SequenceTimelinePanel(Model(ModelSequence).value<sequence::SequenceModelPtr>(), m_parent);
    case common::PanelTypeViewer:
        return new ViewerPanel(m_parent);
    case common::PanelTypeText:
        return new TextPanel(m_parent);
    case common::PanelTypeHistory:
        return new HistoryPanel(m_parent);
    case common::PanelTypeLayer:
        return new LayerPanel(m_parent);
    case common::PanelTypeFeatureTracking:
        return new FeatureTrackingPanel(m_parent);
    case common::PanelTypeLifeTime:
        return new LifeTimePanel(m_parent);
    default:
        return nullptr;
    }
}

// Call it on a fully constructed panel: raise() lifts the overlay only over the siblings that
// exist at that moment, so content added afterwards could cover it.
void EffectsPanelManager::Adopt(AbstractPanel* panel) {
    panel->SetModel(m_model, {}, 0);
    panel->Overlay()->raise();
}

AbstractPanel* EffectsPanelManager::Panel(common::PanelType type) {
    if (const auto it = FindEntry(m_panels, int(type)); it != m_panels.end()) {
        if (!it->second.isNull())
            return it->second;
        // The panel was deleted elsewhere, so its stale entry is dropped and a replacement is
        // built below. Without this the table would hold two entries for one type and FindEntry
        // would keep finding the dead one.
        m_panels.erase(it);
    }
    AbstractPanel* panel = MakePanel(type);
    // Nothing has been registered yet, so a type that cannot be built leaves no trace and
    // HasPanel() stays false for it.
    if (panel == nullptr)
        return nullptr;
    // The text panel makes the viewer active when the user types: it needs the viewer's identifier,
    // whichever of the two was made first.
    const auto existing = [this](common::PanelType kind) -> AbstractPanel* {
        // Looks without creating, unlike Panel(), so making a viewer does not bring a text panel
        // into being, nor the reverse.
        const auto entry = FindEntry(m_panels, int(kind));
        return entry != m_panels.end() ? entry->second.data() : nullptr;
    };
    // Covers both orders: with the text panel open first, creating the viewer passes its ID to the
    // text panel; with the viewer open first, creating the text panel reads the ID from the
    // viewer.
    if (type == common::PanelTypeViewer) {
        if (auto* text = qobject_cast<TextPanel*>(existing(common::PanelTypeText)))
            text->SetViewerPanelId(panel->GetPanelID());
    } else if (type == common::PanelTypeText) {
        if (const AbstractPanel* viewer = existing(common::PanelTypeViewer))
            static_cast<TextPanel*>(panel)->SetViewerPanelId(viewer->GetPanelID());
    }
    Adopt(panel);
    m_panels.emplace_back(int(type), panel);
    return panel;
}

CompositionTimelinePanel* EffectsPanelManager::CompositionPanel(const kcore::KtID& compositionId) {
    auto it = FindEntry(m_compositionPanels, compositionId);
    if (it != m_compositionPanels.end() && it->second.isNull()) {
        m_compositionPanels.erase(it);
        // erase() invalidated the iterator; setting it to end() leads into the creation branch
        // below, as if the shot had never had a panel.
        it = m_compositionPanels.end();
    }
    if (it == m_compositionPanels.end()) {
        // Fetched before the panel is allocated, so an exception for an unknown shot leaves
        // neither a panel nor a table entry behind.
        const auto model = CompositionModel(compositionId).value<composition::CompositionModelPtr>();
        auto* panel = new CompositionTimelinePanel(model, m_parent);
        Adopt(panel);
        m_compositionPanels.emplace_back(compositionId, panel);
        return panel;
    }
    return it->second;
}

bool EffectsPanelManager::HasPanel(common::PanelType type) const {
    const auto it = FindEntry(m_panels, int(type));
    return it != m_panels.end() && !it->second.isNull();
}

kcore::KtID EffectsPanelManager::PanelId(common::PanelType type) const {
    const auto it = FindEntry(m_panels, int(type));
    return it != m_panels.end() && !it->second.isNull() ? it->second->GetPanelID() : kcore::KtID();
}

kcore::KtID EffectsPanelManager::CompositionPanelId(const kcore::KtID& compositionId) const {
    const auto it = FindEntry(m_compositionPanels, compositionId);
    return it != m_compositionPanels.end() && !it->second.isNull() ? it->second->GetPanelID() : kcore::KtID();
}

// Returns shot identifiers, the table's keys, rather than the panels' own identifiers. Entries
// whose panel has died are skipped but stay in the table.
QList<kcore::KtID> EffectsPanelManager::CompositionPanelIds() const {
    QList<kcore::KtID> ids;
    for (const auto& [id, panel] : m_compositionPanels)
        if (!panel.isNull())
            ids.append(id);
    return ids;
}

// The two tables are matched differently: timelines by the shot ID used as key, the others by the
// ID the panel itself reports. Timelines are tried first.
AbstractPanel* EffectsPanelManager::FindPanel(const kcore::KtID& panelId) const {
    if (const auto it = FindEntry(m_compositionPanels, panelId);
        it != m_compositionPanels.end() && !it->second.isNull())
        return it->second;
    for (const auto& [type, panel] : m_panels)
        if (!panel.isNull() && panel->GetPanelID() == panelId)
            return panel;
    return nullptr;
}

// Callers remove the table entry beforehand, so a request for the same panel while deletion is
// pending builds a new one instead of returning the dying one.
void EffectsPanelManager::Dispose(AbstractPanel* panel) {
    panel->SetModel(nullptr);
    panel->hide();
    // The panel may be the one whose code asked for its closing: it goes once that code is done.
    panel->deleteLater();
}

void EffectsPanelManager::ClosePanel(common::PanelType type) {
    const auto it = FindEntry(m_panels, int(type));
    if (it == m_panels.end())
        return;
    // Copied before erase(), which destroys the entry the iterator points to. The copy is guarded
    // too, so a panel that is already gone shows up as null.
    const QPointer<AbstractPanel> panel = it->second;
    m_panels.erase(it);
    if (panel.isNull())
        return;
    // Read before Dispose() takes the panel out of the window-system model. If the panel had
    // already died, this is not reached and the previously remembered container stays.
    m_lastContainers.insert(type, panel->ContainerId());
    if (const auto document = Document())
        if (const auto shortcuts = document->GetShortcutsController())
            shortcuts->UnregisterActions(panel->GetPanelID());
    Dispose(panel);
}

void EffectsPanelManager::CloseCompositionPanel(const kcore::KtID& compositionId) {
    const auto it = FindEntry(m_compositionPanels, compositionId);
    if (it == m_compositionPanels.end())
        return;
    const QPointer<CompositionTimelinePanel> panel = it->second;
    m_compositionPanels.erase(it);
    if (!panel.isNull())
        Dispose(panel);
}

void EffectsPanelManager::ClosePanel(AbstractPanel& panel) {
    // Timelines of composite shots live in their own table, so closing one by its panel type would
    // not find it.
    if (const auto* timeline = qobject_cast<const CompositionTimelinePanel*>(&panel))
        CloseCompositionPanel(timeline->CompositionId());
    else
        ClosePanel(panel.GetPanelType());
}

void EffectsPanelManager::DetachPanels() {
    for (const auto& [type, panel] : m_panels)
        if (!panel.isNull())
            panel->setParent(nullptr);
    for (const auto& [id, panel] : m_compositionPanels)
        if (!panel.isNull())
            panel->setParent(nullptr);
}

// Meant to follow DetachPanels() and a new placement: panels still without a parent are the ones
// no container took in.
void EffectsPanelManager::CloseUnplacedPanels() {
    // Types are collected first because ClosePanel() erases from m_panels, which would invalidate
    // the iterators of a loop running over it.
    QList<int> types;
    for (const auto& [type, panel] : m_panels)
        if (!panel.isNull() && panel->parentWidget() == nullptr)
            types.append(type);
    for (const int type : types)
        ClosePanel(static_cast<common::PanelType>(type));
}

kcore::KtID EffectsPanelManager::LastContainer(common::PanelType type) const {
    // value() yields a default-constructed, null identifier for a missing type and does not insert
    // an entry.
    return m_lastContainers.value(type);
}

} // namespace oxel::ui
