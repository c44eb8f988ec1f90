#include "SequenceTimelinePanel.h"

namespace oxel::ui {

namespace {

kcore::KtID SequenceId(const sequence::SequenceModelPtr& model) {
    const auto sequence = model ? model->GetEditorSequence() : nullptr;
    return sequence ? sequence->ID() : kcore::KtID::Generate();
}

} // namespace

SequenceTimelinePanel::SequenceTimelinePanel(const sequence::SequenceModelPtr& model, QWidget* parent)
    : AbstractPanel(SequenceId(model), common::PanelTypeSequenceTimeline, parent), m_model(model) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
}

SequenceTimelinePanel::~SequenceTimelinePanel() = default;

QString SequenceTimelinePanel::PanelTitle() const {
    const auto sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    return sequence ? QString::fromStdWString(sequence->Name()) : QString();
}

} // namespace oxel::ui
