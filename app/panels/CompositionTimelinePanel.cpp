/*
 * Wraps one composition model's timeline widget in a dock panel and switches that timeline's
 * shortcuts on and off. The action lists come from the model, the timeline widget and its timebar,
 * and SetActive combines them according to the type of the panel that became active. The
 * text-editing signals of the document's hub override that choice through m_textEditing, which
 * SetActive consults when a viewer becomes active. Shortcuts are switched under the panel's own
 * ID, which is also compared with the project's current timeline ID.
 */
#include <panels/CompositionTimelinePanel.h>

#include <panels/EffectsPanelManager.h>
#include <panels/EffectsScreenMetadata.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/timeline/AbstractTimebarGpxView.h>
#include <composition/CompositionActions.h>
#include <composition/CompositionPanel.h>
#include <model/SignalSlotController.h>

#include <project/CompositionAsset.h>

#include <QVBoxLayout>
#include <QXmlStreamWriter>

namespace oxel::ui {

namespace {

// A free function because the constructor needs the ID for its base class, before m_model is
// initialised. A null model or a model without a composition gives a default KtID.
kcore::KtID ShotId(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    return shot ? shot->ID() : kcore::KtID();
}

} // namespace

// The base class is built first, so GetPanelID() can already be passed on to the timeline widget
// here.
CompositionTimelinePanel::CompositionTimelinePanel(const composition::CompositionModelPtr& model,
                                                   QWidget* parent)
    : AbstractPanel(ShotId(model), common::PanelTypeCompositionTimeline, parent), m_model(model),
      m_timeline(new composition::CompositionPanel(model, GetPanelID(), this)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(m_timeline, 0);
    // Without an application or an open document the panel still works but hears no text-editing
    // signals. Passing this as the context object lets Qt drop the connections when the panel is
    // destroyed.
    if (common::OxelApplication* app = common::OxelApplication::Instance()) {
        if (const auto document = app->GetDocument()) {
            using Hub = common::SignalSlotController;
            const auto hub = document->GetSignalSlotController();
            connect(hub.get(), &Hub::SignalTextEditingBegin, this,
                    &CompositionTimelinePanel::SlotTextEditingBegin);
            connect(hub.get(), &Hub::SignalTextEditingEnd, this,
                    &CompositionTimelinePanel::SlotTextEditingEnd);
        }
    }
}

CompositionTimelinePanel::~CompositionTimelinePanel() = default;

QString CompositionTimelinePanel::PanelTitle() const {
    const auto shot = m_model ? m_model->Composition() : nullptr;
    return shot ? QString::fromStdWString(shot->Name()) : QString();
}

QList<QAction*> CompositionTimelinePanel::PanelActions() const {
    const auto actions = m_model ? m_model->Actions() : nullptr;
    return actions ? actions->PanelActions() : QList<QAction*>();
}

kcore::KtID CompositionTimelinePanel::CompositionId() const {
    return ShotId(m_model);
}

void CompositionTimelinePanel::WritePanelAttributes(QXmlStreamWriter& writer) const {
    if (GetPanelType() == common::PanelTypeCompositionTimeline)
        writer.writeAttribute(QStringLiteral("CompositionId"),
                              QString::fromStdString(CompositionId().ToStdString()));
}

QList<QAction*> CompositionTimelinePanel::SharedActions() const {
    const auto actions = m_model ? m_model->Actions() : nullptr;
    return actions ? actions->SuspendedWhileTyping() : QList<QAction*>();
}

QList<QAction*> CompositionTimelinePanel::TimelineActions() const {
    return m_timeline->Actions();
}

QList<QAction*> CompositionTimelinePanel::TimebarActions() const {
    const common::AbstractTimebarGpxView* timebar = m_timeline->Timebar();
    return timebar ? timebar->actions() : QList<QAction*>();
}

QList<QAction*> CompositionTimelinePanel::ClipboardActions() const {
    const auto actions = m_model ? m_model->Actions() : nullptr;
    if (!actions)
        return {};
    return {actions->CutAction(), actions->CopyAction(), actions->PasteAction(), actions->SelectAllAction()};
}

void CompositionTimelinePanel::Enable(const QList<QAction*>& actions, bool enable) const {
    EnableShortcuts(actions, enable, GetPanelID());
}

// A null activePanel leaves the shortcuts as they are; the timeline widget and the final post
// depend on active alone.
void CompositionTimelinePanel::SetActive(bool active, AbstractPanel* activePanel) {
    m_timeline->SetActive(active);
    if (activePanel != nullptr) {
        const auto document = m_model ? m_model->Document() : nullptr;
        // True when the project's metadata names this panel's composite shot as the current
        // timeline. A null project is passed on when the model or its document is missing.
        const bool current =
            MetadataId(document ? document->GetProject() : nullptr, MetadataTimelineId) == GetPanelID();
        switch (activePanel->GetPanelType()) {
        case common::PanelTypeControls:
            Enable(SharedActions() + TimebarActions(), current);
            break;
        // Moving to a viewer in the middle of text editing must not revive the suspended
        // shortcuts, so the suspension is applied again instead of the usual choice.
        case common::PanelTypeViewer:
            if (m_textEditing)
                SlotTextEditingBegin();
            else
                Enable(SharedActions() + TimelineActions() + TimebarActions(), current);
            break;
        // Here the panel itself decides, not the metadata: if timelines A and B both get this call
        // with A as activePanel, A turns its lists on and B turns its own off, whichever shot the
        // project names as current.
        case common::PanelTypeCompositionTimeline:
            Enable(SharedActions() + PanelActions() + TimelineActions() + TimebarActions(),
                   activePanel == this);
            break;
        // The timebar and panel actions are left out, so they keep the state an earlier call gave
        // them.
        case common::PanelTypeLayer:
            Enable(SharedActions() + TimelineActions(), current);
            break;
        default:
            Enable(SharedActions() + PanelActions() + TimelineActions() + TimebarActions(), false);
            break;
        }
    }
    if (active)
        PostWindowSystem(DataTypeTimeline, FieldCompositionTimelineCurrent, GetPanelID(), 0);
}

// The clipboard call comes last so that an action found in both sets ends up enabled. The flag is
// set even when SetActive calls this again, which changes nothing.
void CompositionTimelinePanel::SlotTextEditingBegin() {
    m_textEditing = true;
    Enable(SharedActions() + TimelineActions() + TimebarActions(), false);
    Enable(ClipboardActions(), true);
}

void CompositionTimelinePanel::SlotTextEditingEnd() {
    Enable(SharedActions() + TimelineActions() + TimebarActions(), true);
    m_textEditing = false;
}

} // namespace oxel::ui
