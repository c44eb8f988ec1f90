#include <composition/CompositionRowWidgets.h>

namespace oxel::ui::composition {

LayerPropertyTreeLayerWidget::LayerPropertyTreeLayerWidget(const project::LayerPtr& layer,
                                                           const CompositionModelPtr& model,
                                                           const common::TreeItemPtr& item,
                                                           QTreeWidgetItem* treeItem, int treeMode,
                                                           QWidget* parent)
    : BoundRowWidget(layer, model, item, treeItem, treeMode, parent) {}

void LayerPropertyTreeLayerWidget::RefreshParentList() {
    ++m_refreshes.parentLists;
}

LayerPropertyTreeMaskWidget::LayerPropertyTreeMaskWidget(const CompositionModelPtr& model,
                                                         const common::TreeItemPtr& item,
                                                         QTreeWidgetItem* treeItem, int treeMode,
                                                         QWidget* parent)
    : BoundRowWidget(model->GetMask(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeEmitterSystemWidget::LayerPropertyTreeEmitterSystemWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetEmitterSystem(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeEmitterShapeWidget::LayerPropertyTreeEmitterShapeWidget(const CompositionModelPtr& model,
                                                                         const common::TreeItemPtr& item,
                                                                         QTreeWidgetItem* treeItem,
                                                                         int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetEmitterShape(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeDirectionStrategyWidget::LayerPropertyTreeDirectionStrategyWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetDirectionStrategy(item->ObjectID()), model, item, treeItem, treeMode, parent) {
}

LayerPropertyTreeParticleSystemWidget::LayerPropertyTreeParticleSystemWidget(const CompositionModelPtr& model,
                                                                             const common::TreeItemPtr& item,
                                                                             QTreeWidgetItem* treeItem,
                                                                             int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetParticleSystem(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeParticleSystemLifeTimeWidget::LayerPropertyTreeParticleSystemLifeTimeWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetParticleSystem(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeDeflectorWidget::LayerPropertyTreeDeflectorWidget(const CompositionModelPtr& model,
                                                                   const common::TreeItemPtr& item,
                                                                   QTreeWidgetItem* treeItem, int treeMode,
                                                                   QWidget* parent)
    : BoundRowWidget(model->GetDeflector(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeForceWidget::LayerPropertyTreeForceWidget(const CompositionModelPtr& model,
                                                           const common::TreeItemPtr& item,
                                                           QTreeWidgetItem* treeItem, int treeMode,
                                                           QWidget* parent)
    : BoundRowWidget(model->GetForce(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeDeflectorColliderWidget::LayerPropertyTreeDeflectorColliderWidget(
    const CompositionModelPtr& model, const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
    int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetCollider(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeForceColliderWidget::LayerPropertyTreeForceColliderWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetCollider(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeForceStrategyWidget::LayerPropertyTreeForceStrategyWidget(const CompositionModelPtr& model,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetForceStrategy(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeEffect2DWidget::LayerPropertyTreeEffect2DWidget(const CompositionModelPtr& model,
                                                                 const common::TreeItemPtr& item,
                                                                 QTreeWidgetItem* treeItem, int treeMode,
                                                                 QWidget* parent)
    : BoundRowWidget(model->GetEffectInstance(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

TrackerWidget::TrackerWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                             QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : BoundRowWidget(model->GetTracker(item->ObjectID()), model, item, treeItem, treeMode, parent) {}

LayerPropertyTreeMaskGroupWidget::LayerPropertyTreeMaskGroupWidget(const CompositionModelPtr&,
                                                                   const common::TreeItemPtr& item,
                                                                   QTreeWidgetItem* treeItem, int treeMode,
                                                                   QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

LayerPropertyTreeEffect2DGroupWidget::LayerPropertyTreeEffect2DGroupWidget(const CompositionModelPtr&,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

EmitterSystemGroupWidget::EmitterSystemGroupWidget(const CompositionModelPtr&,
                                                   const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                   int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

DeflectorGroupWidget::DeflectorGroupWidget(const CompositionModelPtr&, const common::TreeItemPtr& item,
                                           QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

ForceGroupWidget::ForceGroupWidget(const CompositionModelPtr&, const common::TreeItemPtr& item,
                                   QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

LayerPropertyTreeParticleGroupWidget::LayerPropertyTreeParticleGroupWidget(const CompositionModelPtr&,
                                                                           const common::TreeItemPtr& item,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

TrackerGroupWidget::TrackerGroupWidget(const CompositionModelPtr&, const common::TreeItemPtr& item,
                                       QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent) {}

} // namespace oxel::ui::composition
