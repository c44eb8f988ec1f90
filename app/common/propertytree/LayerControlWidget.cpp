#include <common/propertytree/LayerControlWidget.h>

#include <common/kit/ScopeGuards.h>
#include <common/model/KtIDMetaType.h>

namespace oxel::ui::common {

LayerControlWidget::LayerControlWidget(QWidget* parent) : ComboBox(IdData, NotEditable, parent) {}

void LayerControlWidget::SetLayers(const QList<std::shared_ptr<project::AbstractLayer>>& layers) {
    SignalBlocker blocker(this);
    clear();
    addItem(tr("None"), QVariant::fromValue(kcore::KtID()));
    for (const auto& layer : layers) {
        if (layer != nullptr)
            addItem(QString::fromStdWString(layer->Name()), QVariant::fromValue(layer->ID()));
    }
}

} // namespace oxel::ui::common
