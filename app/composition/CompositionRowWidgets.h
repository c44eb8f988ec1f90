#pragma once
// The object rows and container rows of the composite shot's property trees, under the names and
// constructors the trees make them with. A row bound to one object carries that object's
// flyweight, through which the tree refreshes it. In this form the rows show their name only and
// count the refreshes they receive, which the trees' tests read; their controls (visibility,
// dimensions, parent list, insert buttons) come with the row widgets of the composite shot.

#include <composition/CompositionFlyweights.h>
#include <composition/CompositionModel.h>

#include <common/PropertyTreeWidget.h>

#include <QList>
#include <QPair>

#include <string>

namespace oxel::ui::composition {

// What a bound row was asked to refresh, in order.
struct RowRefreshes {
    int all = 0;
    QList<int> fields;
    QList<QPair<std::string, int>> properties;
    int parentLists = 0;
};

template <typename Flyweight> class BoundRowWidget : public common::PropertyTreeWidget, public Flyweight {
public:
    using ObjectPtr = typename Flyweight::ObjectPointer;

    BoundRowWidget(const ObjectPtr& object, const CompositionModelPtr& model, const common::TreeItemPtr& item,
                   QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
        : PropertyTreeWidget(item, treeItem, treeMode, parent), Flyweight(object, model) {}

    common::DataType Type() const override { return TreeItem()->ObjectType(); }
    const kcore::KtID& ID() const override { return TreeItem()->ObjectID(); }
    void RefreshAll() override { ++m_refreshes.all; }
    void RefreshField(common::DataField field) override { m_refreshes.fields.append(field); }
    void RefreshProperty(const std::string& key, int time) override {
        m_refreshes.properties.append({key, time});
    }
    const RowRefreshes& ReceivedRefreshes() const { return m_refreshes; }

protected:
    RowRefreshes m_refreshes;
};

class LayerPropertyTreeLayerWidget : public BoundRowWidget<LayerFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::LayerFlyweight)

public:
    LayerPropertyTreeLayerWidget(const project::LayerPtr& layer, const CompositionModelPtr& model,
                                 const common::TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                                 QWidget* parent = nullptr);
    // Refills the parent chooser from the shot's layers.
    void RefreshParentList();
};

// The other bound rows look their object up in the model by the row's object identifier.
class LayerPropertyTreeMaskWidget : public BoundRowWidget<MaskFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::MaskFlyweight)

public:
    LayerPropertyTreeMaskWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeEmitterSystemWidget : public BoundRowWidget<EmitterSystemFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EmitterSystemFlyweight)

public:
    LayerPropertyTreeEmitterSystemWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeEmitterShapeWidget : public BoundRowWidget<EmitterShapeFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EmitterShapeFlyweight)

public:
    LayerPropertyTreeEmitterShapeWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                        QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeDirectionStrategyWidget : public BoundRowWidget<DirectionStrategyFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::DirectionStrategyFlyweight)

public:
    LayerPropertyTreeDirectionStrategyWidget(const CompositionModelPtr& model,
                                             const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                             int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeParticleSystemWidget : public BoundRowWidget<ParticleSystemFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ParticleSystemFlyweight)

public:
    LayerPropertyTreeParticleSystemWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                          QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeParticleSystemLifeTimeWidget : public BoundRowWidget<ParticleSystemFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ParticleSystemFlyweight)

public:
    LayerPropertyTreeParticleSystemLifeTimeWidget(const CompositionModelPtr& model,
                                                  const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                  int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeDeflectorWidget : public BoundRowWidget<DeflectorFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::DeflectorFlyweight)

public:
    LayerPropertyTreeDeflectorWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeForceWidget : public BoundRowWidget<ForceFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ForceFlyweight)

public:
    LayerPropertyTreeForceWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                 QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeDeflectorColliderWidget : public BoundRowWidget<ColliderFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ColliderFlyweight)

public:
    LayerPropertyTreeDeflectorColliderWidget(const CompositionModelPtr& model,
                                             const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                             int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeForceColliderWidget : public BoundRowWidget<ColliderFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ColliderFlyweight)

public:
    LayerPropertyTreeForceColliderWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeForceStrategyWidget : public BoundRowWidget<ForceStrategyFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ForceStrategyFlyweight)

public:
    LayerPropertyTreeForceStrategyWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeEffect2DWidget : public BoundRowWidget<EffectFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EffectFlyweight)

public:
    LayerPropertyTreeEffect2DWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                    QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class TrackerWidget : public BoundRowWidget<TrackerFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::TrackerFlyweight)

public:
    TrackerWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                  QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

// Container rows: bound to no single object.
class LayerPropertyTreeMaskGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    LayerPropertyTreeMaskGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeEffect2DGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    LayerPropertyTreeEffect2DGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class EmitterSystemGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    EmitterSystemGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                             QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class DeflectorGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    DeflectorGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class ForceGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    ForceGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class LayerPropertyTreeParticleGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    LayerPropertyTreeParticleGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

class TrackerGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    TrackerGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                       QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
};

} // namespace oxel::ui::composition
