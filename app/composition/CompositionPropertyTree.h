#pragma once
// The shared base of the two property trees of a composite shot: the tree beside the layer
// timeline and the Controls panel's tree of the selected layer. It makes the rows' widgets (beside
// the timeline, those of the rows in view), turns the model's notifications into row insertions,
// removals, moves and refreshes, refreshes the time-dependent rows when the current time moves,
// keeps the selection in step with the model both ways, and answers double clicks and context
// menus. While an undo transaction runs it holds its repaints, its rows' spans and its
// layer-dependent refreshes until the transaction ends. GUI thread only; no exception leaves a
// slot, an event handler or an observer call.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/CommonModel.h>
#include <model/KtIDMetaType.h>
#include <propertytree/PropertyTree.h>

#include <QtPlugin>

#include <functional>
#include <memory>

class QContextMenuEvent;

namespace oxel::ui::composition {

using CompositionModelObserver = common::ModelObserverAdaptor<CompositionModel>;

} // namespace oxel::ui::composition

Q_DECLARE_INTERFACE(oxel::ui::composition::CompositionModelObserver, "CompositionModelObserver")

namespace oxel::ui::composition {

class TextureListWidget;

class CompositionPropertyTree : public common::ModelPropertyTree<CompositionModel> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    ~CompositionPropertyTree() override;

    // The drop manager installed on the viewport, for the panel's drag slots.
    LORVEX_APP_API QObject* GetDropManager() const;
    CompositionModelPtr CompositionModelOf() const;

    // --- rows ------------------------------------------------------------------------------------
    common::PropertyTreeWidget* CreateRowWidget(const common::TreeItemPtr& item, QTreeWidgetItem* row,
                                                QWidget* parent) override;
    void RefreshItem(const common::TreeItemPtr& item) override;
    // In the list beside the timeline, the rows of layers, masks, effects, their groups and the
    // properties with a one-line control wait, drawn, until they come into view.
    bool DefersRowWidget(const common::TreeItemPtr& item) const override;
    void SelectionChanged() override;
    void PropertySelectionChanged(const QList<kcore::KtID>& properties) override;

    // --- observer --------------------------------------------------------------------------------
    using CompositionModelObserver::OnKeyFrameInserted;
    using CompositionModelObserver::OnKeyFrameRemoved;
    using CompositionModelObserver::OnModelChanged;
    using CompositionModelObserver::OnPropertyChanged;
    using CompositionModelObserver::OnSelectionChanged;
    void OnKeyFrameInserted(const Notification& n) override;
    void OnPropertyChanged(const Notification& n) override;
    void OnKeyFrameRemoved(const Notification& n) override;
    void OnSelectionChanged(const DataRecord& record) override;
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;

    // --- for the two trees -----------------------------------------------------------------------
    void InsertObjectRows(const Notification& n);
    void RemoveObjectRows(const Notification& n);
    void ApplyDataChange(const Notification& n);
    void ApplyPropertyChange(const Notification& n);
    // Refreshes every key-framable property row below item at its layer's playhead time.
    LORVEX_APP_API void RefreshTimedRows(const common::TreeItemPtr& item);
    // Refreshes the layer choosers and the layer rows, or, inside a transaction, at its end.
    void RefreshLayerLinks();
    // The item under a viewport point; the root item over empty space or a row the model no longer
    // holds.
    common::TreeItemPtr TreeItemAt(const QPoint& pos) const;
    void HighlightSelection(const DataRecord& record);

    // The identifiers the tree keeps of its layer-chooser and texture rows.
    LORVEX_APP_API const QList<kcore::KtID>& LayerLinkRows() const;
    LORVEX_APP_API const QList<kcore::KtID>& TextureRows() const;

public slots:
    void SlotItemDoubleClicked(QTreeWidgetItem* item, int column);
    LORVEX_APP_API void SlotTransactionBegin();
    void SlotTransactionEnd();

protected:
    CompositionPropertyTree(int mode, const kcore::KtID& owner, QWidget* parent = nullptr);

    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void HoldUpdates();
    void ScheduleCatchUp();
    void ForEachTextureList(const std::function<void(TextureListWidget&)>& visit);
    void SendPendingRequests();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
