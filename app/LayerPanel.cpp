#include "LayerPanel.h"

namespace oxel::ui {

LayerPanel::LayerPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeLayer, parent) {}

LayerPanel::~LayerPanel() = default;

QString LayerPanel::PanelTitle() const {
    return tr("Layer");
}

} // namespace oxel::ui
