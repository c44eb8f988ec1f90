#include <propertytree/LayerControlWidget.h>

#include <kit/ScopeGuards.h>
#include <model/KtIDMetaType.h>

#include <QListView>

namespace oxel::ui::common {

LayerControlWidget::LayerControlWidget(QWidget* parent) : ComboBox(IdData, NotEditable, parent) {
    // The list holds every layer of the shot and is laid out again each time the row is restyled
    // (as when it is placed in its tree): its entries, one line of one font each, are sized from
    // the first instead of each name being shaped.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
}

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
