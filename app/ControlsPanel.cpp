#include "ControlsPanel.h"

namespace oxel::ui {

ControlsPanel::ControlsPanel(const sequence::SequenceModelPtr& model, QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeControls, parent), m_model(model) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
}

ControlsPanel::~ControlsPanel() = default;

QString ControlsPanel::PanelTitle() const {
    return tr("Controls");
}

} // namespace oxel::ui
