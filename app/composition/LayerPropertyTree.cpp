#include <composition/LayerPropertyTree.h>

namespace oxel::ui::composition {

LayerPropertyTree::LayerPropertyTree(const kcore::KtID& owner, QWidget* parent)
    : PropertyTree(ControlsMode, owner, parent) {}

LayerPropertyTree::~LayerPropertyTree() {
    SetModel(nullptr);
}

common::PropertyTreeWidget* LayerPropertyTree::CreateRowWidget(const common::TreeItemPtr&, QTreeWidgetItem*,
                                                               QWidget*) {
    return nullptr;
}

void LayerPropertyTree::RefreshItem(const common::TreeItemPtr&) {}

} // namespace oxel::ui::composition
