#pragma once
// The tree of the media bin: one row per bin folder and asset that the media model announces. A row
// is drawn by MediaRowDelegate until it comes into view (or someone asks for its widget), and is
// then covered by its row widget; a long bin so holds widgets for a screenful of rows, not one per
// row. It keeps the rows in step with the model's notifications, hangs the
// asset rows under their folders or under four type groups of its own, filters them by a search
// text, orders them by name or by type, and shows the thumbnails that its worker makes. The user
// selects rows (a rubber band starts in a row's 22-pixel left margin), drags bin items out, drops
// bin items and files on the tree, its folders, the panel header and the panel's new-folder and
// trash buttons, and opens the property windows of assets. GUI thread only; the worker's results
// come back through a queued signal.

#include <media/MediaModel.h>
#include <settings/LorvexAppApi.h>

#include <kit/AbstractTreeWidget.h>
#include <model/AssetInfo.h>
#include <model/CommonModel.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>

class QDropEvent;

namespace oxel::ui::media {

class AbstractMediaWidget;
class MediaActiveObject;
class TreeWidgetItem;

using MediaModelObserver = common::ModelObserverAdaptor<MediaModel>;

} // namespace oxel::ui::media

Q_DECLARE_INTERFACE(oxel::ui::media::MediaModelObserver, "MediaModelObserver")

namespace oxel::ui::media {

class LORVEX_APP_API MediaTreeWidget : public common::AbstractTreeWidget, public MediaModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::media::MediaModelObserver)

public:
    static constexpr int kGroupByMedia = 1000;
    static constexpr int kGroupByFolder = 1001;
    static constexpr int kArrangeByName = 1000;
    static constexpr int kArrangeByType = 1001;

    MediaTreeWidget(const MediaModelPtr& model, QWidget* parent = nullptr);
    ~MediaTreeWidget() override;

    void CreateTypeGroups();
    void SetSearchText(const QString& text);
    void SetPanelActive(bool active);
    void CollapseAll();

    QString SearchText() const;
    int GroupMode() const;
    int ViewMode() const;
    int ArrangeMode() const;
    bool ShowsTypeGroups() const;
    bool IsApplicationActive() const;
    bool IsPanelActive() const;

    TreeWidgetItem* ItemByID(const kcore::KtID& id) const;
    // The row's widget, made now when the row has none yet; null for no row.
    AbstractMediaWidget* WidgetByID(const kcore::KtID& id) const;
    // How many rows carry a widget now.
    int RowWidgetCount() const;
    kcore::KtID TypeGroupID(int type) const;
    MediaActiveObject& Worker() const;

    // --- what the panel's actions ask of the selection -----------------------------------------------
    // Clears the selection; the row, when there is one, becomes current, selected and scrolled to.
    void SelectItem(const kcore::KtID& id);
    // Clears the selection and selects the rows of the list that exist; the first found becomes
    // current and is scrolled to. Answers the list's length.
    int SelectItems(const kcore::KtList<kcore::KtID>& ids);
    // Where new assets go: in folder grouping the one folder that is, or holds, every selected row;
    // otherwise (type groups, search, a selection over several folders, none) the root: empty.
    project::BinFolderPtr TargetFolder();
    // The selected folders and assets, without what a selected folder (or ancestor) or type group
    // already covers.
    void CollectSelection(QList<project::BinFolderPtr>& folders, QList<project::AssetPtr>& assets);
    // The clipboard bytes of the selection (the folders' assets included); empty for nothing.
    QByteArray SelectionPayload();
    QHash<kcore::KtID, TreeWidgetItem*> SelectedItemsByID() const;
    kcore::KtID CommonSelectedFolderID() const;

    // Observer operations.
    using MediaModelObserver::OnDataChanged;
    using MediaModelObserver::OnInserted;
    using MediaModelObserver::OnRemoved;
    void OnInserted(common::DataType type, const kcore::KtID& id, const QVariant& value) override;
    void OnRemoved(common::DataType type, const kcore::KtID& id) override;
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;

signals:
    void SignalAddMedia();
    void SignalRemoveSelection();
    void SignalAssetCountChanged(size_t);
    void SignalLoadAssetCallback(QString, int, int, QImage);
    void SignalRenameCompositionPanel(const kcore::KtID&);

public slots:
    void SlotItemsDroppedOnHeader(const QDropEvent* event);
    void SlotFolderDropEvent(const QDropEvent* event, const kcore::KtID& folder);
    // Selects the asset's row alone and opens the property window of its kind, window-modal.
    void SlotShowAssetProperties(const kcore::KtID& id);
    // The property windows' results, each one undoable edit.
    void SlotEditMediaAssetProperties(const kcore::KtID& id, common::MediaAssetInfo info);
    void SlotEditImageAssetProperties(const kcore::KtID& id, common::ImageAssetInfo info);
    void SlotEditSolidAssetProperties(const kcore::KtID& id, common::SolidAssetInfo info);
    void SlotEditCompositionAssetProperties(const kcore::KtID& id, common::CompositionAssetInfo info);
    // New composite shots and planes from the windows of the panel's actions, into TargetFolder.
    void SlotMakeCompositeFromAsset(const kcore::KtID& asset, common::CompositionAssetInfo info);
    void SlotInsertCompositionAssetFromDialog(const kcore::KtID& unused, common::CompositionAssetInfo info);
    void SlotInsertSolidAssetFromDialog(const kcore::KtID& unused, common::SolidAssetInfo info);
    void SlotTransactionEnd();
    void SlotItemSelectionChanged();
    void SlotCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void SlotCheckOfflineAssets(bool active);
    void SlotLoadAssetCallback(QString id, int status, int frameCode, QImage image);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rubber band starts on empty space and in row margins only.
    bool CanStartRubberBand(const QPoint& pos) override;
    // Selects the rows under the band; with Ctrl held, rows swept out of it stay selected.
    void RubberBandChanged(const QRect& rect) override;
    bool viewportEvent(QEvent* event) override;

private:
    void Notify(common::DataType type, const kcore::KtID& id, common::DataField field);
    // The row under the point, viewport coordinates, unless the point lies in its left margin.
    QTreeWidgetItem* RowContentAt(const QPoint& pos) const;
    QRect RowRectWithoutMargin(QTreeWidgetItem* row) const;
    bool CanAcceptDrag(QDropEvent* event) const;
    bool CanAcceptButtonDrag(QDropEvent* event, bool newFolderButton) const;
    bool CanDropAt(QDropEvent* event) const;
    void HandleDrop(const QDropEvent* event, const project::BinFolderPtr& target, bool intoNewFolder);
    bool IsFolderOrAncestorSelected(kcore::KtID folder,
                                    const QHash<kcore::KtID, TreeWidgetItem*>& selected) const;
    project::BinFolder& RootFolder() const;
    void AttachItem(TreeWidgetItem* row, const kcore::KtID& parent, bool expandAncestors);
    void DetachItem(TreeWidgetItem* row);
    void ExpandAncestors(const kcore::KtID& folder);
    void InsertFolderItem(const project::BinFolderPtr& folder);
    void AddTypeGroup(const QString& name, int type);
    void RemoveRow(const kcore::KtID& id);
    void ForgetRow(TreeWidgetItem* row);
    void MoveAssetItem(const kcore::KtID& id);
    void MoveFolderItem(const kcore::KtID& id);
    void SaveItemState(TreeWidgetItem* row);
    void RestoreItemState(TreeWidgetItem* row);
    void SetGroupMode(int mode);
    void ApplySearchFilter();
    void RestoreTypeGroupExpansion();
    void UpdateTypeGroupVisibility();
    void HideDuringTransaction();
    void HideDuringPopulation();
    void ResizeOrDefer();
    void RequestThumbnail(common::DataType type, const kcore::KtID& id);
    // The widget a row has now, without making one.
    AbstractMediaWidget* ExistingWidget(const kcore::KtID& id) const;
    AbstractMediaWidget* MakeRowWidget(TreeWidgetItem* row);
    // Gives the rows in view their widgets on the next turn of the event loop, and lets go of the
    // widgets of rows far out of view once there are more than a few screens of them.
    void ScheduleRowWidgets();
    void EmitLoadAssetCallback(const kcore::KtID& id, int status, int frameCode, const QImage& image);
    void EmitAssetCount();
    kcore::KtID SingleSelectedFileAsset() const;
    project::BinFolderPtr FolderOfRow(const kcore::KtID& id) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
