#pragma once
// The composite-shot page of the Controls panel: the properties of the layer that holds the
// selected object, one layer at a time. The rows of the last fifteen layers shown stay built and
// hidden, so showing one of them again costs no rebuild. Only the notifications about layers the
// tree holds rows for reach the rows; five signals tell the panel what it has to show.

#include <composition/CompositionPropertyTree.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

namespace oxel::ui::composition {

class LORVEX_APP_API LayerPropertyTree : public CompositionPropertyTree {
    Q_OBJECT

public:
    LayerPropertyTree(const kcore::KtID& owner, QWidget* parent = nullptr);
    ~LayerPropertyTree() override;

    void ModelSelectionChanged(const Selection& selection, common::DataType type,
                               const kcore::KtID& id) override;

    using CompositionPropertyTree::OnDataChanged;
    using CompositionPropertyTree::OnInserted;
    using CompositionPropertyTree::OnModelChanged;
    using CompositionPropertyTree::OnRemoved;
    void OnInserted(const Notification& n) override;
    void OnRemoved(const Notification& n) override;
    void OnDataChanged(const Notification& n) override;
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;

signals:
    void SignalEmptySelection();
    void SignalMultiSelection();
    void SignalValidSelection();
    void SignalLifeTimeSelection();
    void SignalSelectionNameChanged();

private:
    // The layer row above the object, when the model's index holds the object; else empty.
    common::TreeItemPtr LayerOf(const kcore::KtID& id) const;
    bool IsHeld(const common::TreeItemPtr& layer) const;
};

} // namespace oxel::ui::composition
