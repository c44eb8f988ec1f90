/*
 * Hosts the editor sequence's timeline and decides when its shortcuts are live. The panel takes
 * the sequence's own ID as its panel ID, and that ID is also passed to the editor and to the
 * shortcut switching. On activation it announces the sequence to the window system as the current
 * timeline.
 */
#include <panels/SequenceTimelinePanel.h>

#include <panels/EffectsScreenMetadata.h>

#include <common/timeline/AbstractTimebarGpxView.h>
#include <sequence/SequenceActions.h>
#include <sequence/SequenceEditorPanel.h>

#include <QVBoxLayout>

namespace oxel::ui {

namespace {

kcore::KtID SequenceId(const sequence::SequenceModelPtr& model) {
    const auto sequence = model ? model->GetEditorSequence() : nullptr;
    // A generated ID stands in when there is no sequence, so the panel never carries the null ID
    // that lookups use for "no panel".
    return sequence ? sequence->ID() : kcore::KtID::Generate();
}

} // namespace

SequenceTimelinePanel::SequenceTimelinePanel(const sequence::SequenceModelPtr& model, QWidget* parent)
    : AbstractPanel(SequenceId(model), common::PanelTypeSequenceTimeline, parent), m_model(model),
      m_editor(new sequence::SequenceEditorPanel(model, GetPanelID(), this)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    // The editor is laid out directly here instead of through HostWidget(), leaving 10 pixels free
    // above it.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(m_editor, 0);
}

SequenceTimelinePanel::~SequenceTimelinePanel() = default;

QString SequenceTimelinePanel::PanelTitle() const {
    // Asked of the model on each call, so a renamed sequence gives its new title the next time the
    // title is read.
    const auto sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    return sequence ? QString::fromStdWString(sequence->Name()) : QString();
}

QList<QAction*> SequenceTimelinePanel::PanelActions() const {
    return m_editor->Actions()->ToolShortcutActions();
}

QList<QAction*> SequenceTimelinePanel::TimelineShortcutActions() const {
    // The editor's own Actions are the sequence actions; the timeline's are its base's.
    QList<QAction*> actions =
        m_editor->Actions()->EditShortcutActions() + m_editor->common::AbstractTimelinePanel::Actions();
    if (const common::AbstractTimebarGpxView* timebar = m_editor->Timebar())
        actions += timebar->actions();
    return actions;
}

void SequenceTimelinePanel::SetActive(bool active, AbstractPanel* activePanel) {
    m_editor->SetActive(active);
    // Shortcuts follow the active panel rather than the active flag. With the viewer active they
    // are on if the stored timeline kind is 1200 (sequence) and off if it is 1404 (composition); a
    // missing value is an empty optional, which equals neither. Any other panel type, or no active
    // panel, turns them off.
    bool enable = false;
    if (activePanel != nullptr) {
        if (activePanel->GetPanelType() == common::PanelTypeViewer)
            enable = MetadataInt(OpenProject(), MetadataTimelineKind) == TimelineSequence;
        else if (activePanel->GetPanelType() == common::PanelTypeSequenceTimeline)
            enable = activePanel == this;
    }
    EnableShortcuts(TimelineShortcutActions(), enable, GetPanelID());
    if (active) {
        const auto sequence = m_model ? m_model->GetEditorSequence() : nullptr;
        PostWindowSystem(DataTypeTimeline, FieldSequenceTimelineCurrent,
                         sequence ? sequence->ID() : GetPanelID(), 0);
    }
}

} // namespace oxel::ui
