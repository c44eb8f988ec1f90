#include "ViewerPanel.h"

namespace oxel::ui {

ViewerPanel::ViewerPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeViewer, parent) {}

ViewerPanel::~ViewerPanel() = default;

QString ViewerPanel::PanelTitle() const {
    return tr("Viewer");
}

} // namespace oxel::ui
