#pragma once
// The property tree of the layer selected in the current composite shot, the Controls panel's
// composite-shot page. Until its rows and selection following are built here, it is an empty tree
// that observes the model its panel attaches and declares the signals the panel follows.

#include <common/PropertyTree.h>
#include <composition/CompositionModel.h>

#include <kcore/KtID.h>

namespace oxel::ui::composition {

class LayerPropertyTree : public common::PropertyTree, public common::ModelObserverAdaptor<CompositionModel> {
    Q_OBJECT

public:
    LayerPropertyTree(const kcore::KtID& owner, QWidget* parent = nullptr);
    ~LayerPropertyTree() override;

    common::PropertyTreeWidget* CreateRowWidget(const common::TreeItemPtr& item, QTreeWidgetItem* row,
                                                QWidget* parent) override;
    void RefreshItem(const common::TreeItemPtr& item) override;

signals:
    void SignalEmptySelection();
    void SignalMultiSelection();
    void SignalValidSelection();
    void SignalLifeTimeSelection();
    void SignalSelectionNameChanged();
};

} // namespace oxel::ui::composition
