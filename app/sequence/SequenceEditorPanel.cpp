#include <sequence/SequenceEditorPanel.h>

#include <sequence/SequenceActions.h>

#include <common/OxelDocument.h>

namespace oxel::ui::sequence {

SequenceEditorPanel::SequenceEditorPanel(const SequenceModelPtr& model, const kcore::KtID& panelId,
                                         QWidget* parent)
    : AbstractTimelinePanel(parent), m_panelId(panelId),
      m_actions(new SequenceActions(model, this, panelId)) {
    const auto document = model ? model->GetDocument() : nullptr;
    CreateTimelineActions(document ? document->GetShortcutsController().get() : nullptr, panelId);
    SetModel(model);
    // Fills the model's caches and announces the sequence to the observers attached so far.
    if (model)
        model->Refresh();
}

SequenceEditorPanel::~SequenceEditorPanel() {
    SetModel(nullptr);
}

void SequenceEditorPanel::SetActive(bool active) {
    m_active = active;
}

void SequenceEditorPanel::CancelPreviewRequests() {
    m_calls << QStringLiteral("CancelPreviewRequests()");
}

void SequenceEditorPanel::GoToNextEditPoint() {}

void SequenceEditorPanel::GoToPreviousEditPoint() {}

} // namespace oxel::ui::sequence
