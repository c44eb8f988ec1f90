/*
 * Shows the rows of the layer above whatever object is selected. A selection change is reduced to
 * one focus object, LayerOf climbs from it to the top-level layer row, and that layer's rows are
 * inserted and made current while the previous layer's are hidden. Insertions, removals and data
 * changes pass the same LayerOf and IsHeld test before they touch rows, with the tree's own
 * observer blocked meanwhile. A new model clears the rows and replays its selection.
 */
#include <composition/LayerPropertyTree.h>

#include <model/GuardedCall.h>

namespace oxel::ui::composition {

using kcore::KtID;

LayerPropertyTree::LayerPropertyTree(const KtID& owner, QWidget* parent)
    : CompositionPropertyTree(ControlsMode, owner, parent) {
    setSortingEnabled(false);
    setDragEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

LayerPropertyTree::~LayerPropertyTree() {
    // The model can be gone by now; if it is still there, it must not keep a pointer to a
    // destroyed tree.
    if (const CompositionModelPtr model = CompositionModelOf())
        model->RemoveObserver(this);
}

common::TreeItemPtr LayerPropertyTree::LayerOf(const KtID& id) const {
    const CompositionModelPtr model = CompositionModelOf();
    // The index is asked before the item is fetched, so an id it does not know gives an empty
    // pointer.
    if (!model || !model->ObjectIndex().Contains(id))
        return nullptr;
    const common::TreeItemPtr item = model->ObjectIndex().Item(id);
    return item ? item->TopLevelItem().lock() : nullptr;
}

bool LayerPropertyTree::IsHeld(const common::TreeItemPtr& layer) const {
    return layer && BuiltObjectItems().contains(layer);
}

void LayerPropertyTree::OnInserted(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Layer property tree insertion", [&] {
        // Particle textures go through without the layer test, here and in OnRemoved.
        if (n.type == common::DataTypeParticleTexture || IsHeld(LayerOf(n.id)))
            InsertObjectRows(n);
    });
}

void LayerPropertyTree::OnRemoved(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Layer property tree removal", [&] {
        if (n.type == common::DataTypeParticleTexture) {
            RemoveObjectRows(n);
            return;
        }
        if (!IsHeld(LayerOf(n.id)))
            return;
        const CompositionModelPtr model = CompositionModelOf();
        const common::TreeItemPtr item = model->FindObjectInfo(n.id);
        // Read before the rows go. Testing item first keeps two empty pointers from counting as a
        // match when no layer is current.
        const bool wasShown = item && item == CurrentObjectItem();
        RemoveObjectRows(n);
        if (wasShown || BuiltObjectItems().isEmpty()) {
            ClearCurrentObjectItem();
            emit SignalEmptySelection();
        }
    });
}

void LayerPropertyTree::OnDataChanged(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Layer property tree data change", [&] {
        // The shot itself and the project's colour depth concern every row; neither is in the index.
        if (n.type == common::DataTypeCompositionAsset || n.type == common::DataTypeProject) {
            ApplyDataChange(n);
            return;
        }
        if (!IsHeld(LayerOf(n.id)))
            return;
        ApplyDataChange(n);
        if (n.field == common::DataFieldLayerName)
            emit SignalSelectionNameChanged();
    });
}

void LayerPropertyTree::OnModelChanged(const CompositionModelPtr& oldModel,
                                       const CompositionModelPtr& newModel) {
    CompositionPropertyTree::OnModelChanged(oldModel, newModel);
    common::GuardedCall("Layer property tree model change", [&] {
        {
            // The blocker ends with this inner scope, so the tree listens again before the new
            // selection is replayed below.
            common::ObserverBlocker blocker(*this);
            Clear();
        }
        if (!newModel)
            return;
        if (!newModel->CurrentLayerItem())
            emit SignalEmptySelection();
        else
            OnSelectionChanged(newModel->Selection());
    });
}

void LayerPropertyTree::ModelSelectionChanged(const Selection& selection, common::DataType type,
                                              const KtID& id) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model)
        return;
    const std::optional<Focus> focus = SelectionFocus(selection, type, id);
    if (!focus)
        return;
    // The life time is no row of a layer, so the panel gets a signal of its own and the current
    // layer stays as it is.
    if (focus->type == common::DataTypeParticleSystemLifeTime) {
        emit SignalLifeTimeSelection();
        return;
    }
    const common::TreeItemPtr layer = LayerOf(focus->id);
    if (!layer)
        return;
    // Rows that are current and still held need no work. If the current layer's rows were dropped,
    // control falls through and builds them again; another layer is first hidden.
    if (const common::TreeItemPtr shown = CurrentObjectItem()) {
        if (shown == layer) {
            if (IsHeld(layer)) {
                emit SignalValidSelection();
                return;
            }
        } else {
            SetSubtreeVisible(shown, false);
        }
    }
    // InsertObjectRows takes a notification, so one is made up for the whole layer. Layers with
    // hidden rows come this way too.
    InsertObjectRows(Notification{layer->ObjectType(), layer->ObjectID(), QVariant(), common::DataFieldNone,
                                  std::string(), KtID(), 1});
    SetCurrentObjectItem(layer);
    emit SignalValidSelection();
}

} // namespace oxel::ui::composition
