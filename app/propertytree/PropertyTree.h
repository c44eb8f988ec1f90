#pragma once
// The base of the program's property trees (the layer list beside a composite shot's timeline,
// the layer controls panel, the property tree of the selected sequence objects). It mirrors a
// tree of TreeItems into rows of a two-column tree, each carrying the row widget its derived tree
// makes, and keeps the rows in step as the derived tree reports model changes: rows are added,
// removed and moved, shown and hidden, built lazily on expansion, and at most fifteen object
// subtrees stay built in a controls tree. Rows whose widgets the derived tree lets wait are drawn
// without them until they come into view (RowWidgetsInView), so that a long list costs a screenful
// of widgets. It also handles selection, renaming, drags and the drop indicator. The base observes
// no model itself.

#include <kit/AbstractControl.h>
#include <kit/AbstractTreeWidget.h>
#include <model/CommonModel.h>
#include <model/KtIDMetaType.h>
#include <model/TreeItem.h>
#include <propertytree/DropManager.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace oxel::ui::common {

class PropertyTreeWidget;

// Deletes a removed row once control is back in the event loop; the row leaves the view at once.
class DelayedDelete : public QObject {
    Q_OBJECT

public:
    // Takes the row from the caller's variable, which becomes null.
    explicit DelayedDelete(QTreeWidgetItem*& item);
    ~DelayedDelete() override;

private:
    QTreeWidgetItem* m_item;
};

class LORVEX_APP_API PropertyTree : public AbstractTreeWidget {
    Q_OBJECT

public:
    enum Mode : int {
        ListMode = TreeModeList,         // objects beside a timeline, all shown at once
        ControlsMode = TreeModeControls, // the subtree of the current object only
    };
    // Most object subtrees a controls tree keeps built.
    static constexpr int kMaximumBuiltObjects = 15;

    using Selection = CommonModel::SelectionByType;

    PropertyTree(int mode, const kcore::KtID& treeId, QWidget* parent = nullptr);
    ~PropertyTree() override;

    virtual void ModelSelectionChanged(const Selection& selection, DataType type, const kcore::KtID& id);
    // The row widget for item, whose Qt row is row; null for a row without widget.
    virtual PropertyTreeWidget* CreateRowWidget(const TreeItemPtr& item, QTreeWidgetItem* row,
                                                QWidget* parent) = 0;
    virtual void ItemExpansionChanged(const TreeItemPtr& item, bool expanded);
    virtual void SelectionChanged();
    virtual void PropertySelectionChanged(const QList<kcore::KtID>& properties);
    // Brings the row widgets of item and its descendants up to date with the model.
    virtual void RefreshItem(const TreeItemPtr& item) = 0;
    // Whether item's row may be drawn without its widget until it comes into view, its widget made
    // then and let go of again far out of view: only for rows that always have a widget of the
    // tree's row height. None by default.
    virtual bool DefersRowWidget(const TreeItemPtr& item) const;

    bool CanStartRubberBand(const QPoint& pos) override;

    int TreeMode() const;
    const kcore::KtID& TreeID() const;
    QTreeWidgetItem* TreeWidgetItem(const kcore::KtID& id) const;
    QWidget* RowWidget(const kcore::KtID& id, int column) const;
    PropertyTreeWidget* ValueWidget(const kcore::KtID& id) const;
    // Whether the row waits, drawn, for its widget to be made when it comes into view.
    bool AwaitsRowWidget(const QTreeWidgetItem* row) const;
    // The row's widgets, made now when the row waits for them; null for no row or a row without.
    PropertyTreeWidget* EnsureRowWidget(const kcore::KtID& id);
    // How many rows carry a title widget now.
    int RowWidgetCount() const;
    // The height of a row widget, and so of a row that waits for its widget.
    static constexpr int kRowHeight = 20;
    // Changes whenever a row widget is added, removed or moved, so that a tree may keep what it
    // found among its row widgets while the number stays.
    std::uint64_t RowWidgetsVersion() const;
    const QList<TreeItemPtr>& BuiltObjectItems() const;
    TreeItemPtr CurrentObjectItem() const;
    bool IsActive() const;
    void SetActive(bool active);
    bool DeferConstruction() const;
    const QSet<kcore::KtID>& SelectedProperties() const;
    const QSet<kcore::KtID>& HighlightedOwners() const;
    QWidget* DropIndicator() const;

    void AddItem(const TreeItemPtr& item);
    void RemoveItem(const TreeItemPtr& item);
    void MoveItem(const TreeItemPtr& item);
    void Clear();

    void UpdateRowVisibility(const TreeItemPtr& item, bool visible);
    void SetSubtreeVisible(const TreeItemPtr& item, bool visible);
    void SetCurrentObjectItem(const TreeItemPtr& item);
    void ClearCurrentObjectItem();

    void SetColorBitDepth(int depth);
    void SetHistogramControlValue(const TreeItemPtr& item, int kind, const QVariant& value);

    // The object a selection change shows: the one it names; without one, for a selection of a
    // single kind, that kind's first object, unless it holds several while an object is shown
    // (a multiple selection keeps the page). Empty when it shows nothing new.
    struct Focus {
        DataType type = DataTypeNone;
        kcore::KtID id;
    };
    std::optional<Focus> SelectionFocus(const Selection& selection, DataType type,
                                        const kcore::KtID& id) const;
    // A row built for an object of the model's selection shows selected, telling nobody.
    void ShowRowSelected(QTreeWidgetItem* row, const TreeItemPtr& item, const CommonModel& model);
    // Mirrors the model's selection into the tree without sending it back.
    void ApplyModelSelection(const Selection& selection, DataType type, const kcore::KtID& id);
    // Hands the selected rows, each under its row's kind, to model as its selection, with the
    // tree's signals and its observer held so that the answer does not come back; publishing
    // sees the record first. Nothing while observer is blocked: the tree is then applying one of
    // the model's notices, and rows built for a new selection move Qt's selection too. What it
    // shows then is not the user's choice, and sent back it would replace the selection being
    // delivered to every other view.
    void PublishRowSelection(CommonModel& model, CommonModel::Observer& observer,
                             const std::function<void(const CommonModel::DataRecord&)>& publishing = {});
    void UpdateOwnerHighlight(const QSet<kcore::KtID>& owners);
    // The payload of a drag of the selected rows, or null when none of them can be dragged.
    QMimeData* CreateDragMimeData();

    bool eventFilter(QObject* watched, QEvent* event) override;
    Qt::DropActions supportedDropActions() const override;

public slots:
    void SlotSelectionChanged();
    void SlotItemExpansionChanged(QTreeWidgetItem* row);
    void SlotCurrentItemChanged(QTreeWidgetItem* currentItem, QTreeWidgetItem* previousItem);
    void SlotRenameAction();
    void SlotShowDropIndicator(const oxel::ui::common::DropManager::DropData& data);
    void SlotHideDropIndicator();
    void SlotItemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    // The object identifier and the DataType code a row of the tree carries.
    static kcore::KtID RowID(const QTreeWidgetItem* row);
    static int RowObjectType(const QTreeWidgetItem* row);
    // Shows the drop indicator while a drag the manager watches moves over the tree, and hides it
    // when the drag is accepted or rejected.
    void ShowDropIndicatorOf(DropManager* manager);

    void startDrag(Qt::DropActions supportedActions) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    // Spanning a row lays out every row the view holds when rows wait to be laid out, so that
    // rows added one notice at a time cost a layout each: while held, the rows to span wait and
    // are spanned together, after one layout, when the hold ends.
    void HoldSpans(bool held);

private:
    QTreeWidgetItem* ParentRow(const TreeItemPtr& item) const;
    QTreeWidgetItem* CreateRow(const TreeItemPtr& item);
    void AddControlLine(const TreeItemPtr& item, QTreeWidgetItem* row, QWidget* detail);
    // Makes and sets the widgets of a new row, its control line too; null when it has none.
    PropertyTreeWidget* MakeRowWidgets(const TreeItemPtr& item, QTreeWidgetItem* row, bool& gotWideLine);
    // The widgets of a row that waited for them, brought up to date.
    void MakeAwaitedRowWidget(QTreeWidgetItem* row);
    void ReleaseRowWidget(QTreeWidgetItem* row);
    void ScheduleRowWidgets();
    void ApplyRowVisibility(const TreeItemPtr& item, QTreeWidgetItem* row, bool visible);
    void ApplyPendingSpans();
    void UpdateExpandButtonOf(QTreeWidgetItem* row);
    void RevertRowInteraction(const kcore::KtID& id);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// A property tree over one model class (a TreeItemCacheModel) that it observes: the model typed,
// and the model's row under a point.
template <typename ModelClass>
class ModelPropertyTree : public PropertyTree, public ModelObserverAdaptor<ModelClass> {
public:
    using Notification = CommonModel::Notification;
    using DataRecord = CommonModel::DataRecord;

    std::shared_ptr<ModelClass> TypedModel() const {
        return std::static_pointer_cast<ModelClass>(this->Model());
    }

    // The cached row of the row under a viewport point; the root row over empty space or over a
    // row the model no longer holds; empty without a model.
    TreeItemPtr CachedItemAt(const QPoint& viewportPoint) const {
        const std::shared_ptr<ModelClass> model = TypedModel();
        if (!model)
            return nullptr;
        QTreeWidgetItem* row = itemAt(viewportPoint);
        const TreeItemPtr item = row ? model->CachedItem(RowID(row)) : TreeItemPtr();
        return item ? item : model->RootItem();
    }

protected:
    ModelPropertyTree(int mode, const kcore::KtID& treeId, QWidget* parent)
        : PropertyTree(mode, treeId, parent) {}
};

} // namespace oxel::ui::common
