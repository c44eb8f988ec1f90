#pragma once
// The tree of the media bin: one row per bin folder and asset that the media model announces, each
// covered by its row widget. It keeps the rows in step with the model's notifications, hangs the
// asset rows under their folders or under four type groups of its own, filters them by a search
// text, orders them by name or by type, and shows the thumbnails that its worker makes. GUI thread
// only; the worker's results come back through a queued signal.

#include <media/MediaModel.h>

#include <common/AbstractTreeWidget.h>
#include <common/CommonModel.h>
#include <common/DataType.h>

#include <kcore/KtID.h>

#include <QImage>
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

class MediaTreeWidget : public common::AbstractTreeWidget, public MediaModelObserver {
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

    TreeWidgetItem* ItemByID(const kcore::KtID& id) const;
    AbstractMediaWidget* WidgetByID(const kcore::KtID& id) const;
    kcore::KtID TypeGroupID(int type) const;
    MediaActiveObject& Worker() const;
    // The asset whose properties were asked for last; the dialogs come with the panel's actions.
    kcore::KtID LastPropertiesRequest() const;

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
    void SlotShowAssetProperties(const kcore::KtID& id);
    void SlotTransactionEnd();
    void SlotItemSelectionChanged();
    void SlotCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void SlotCheckOfflineAssets(bool active);
    void SlotLoadAssetCallback(QString id, int status, int frameCode, QImage image);

private:
    void Notify(common::DataType type, const kcore::KtID& id, common::DataField field);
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
    void EmitLoadAssetCallback(const kcore::KtID& id, int status, int frameCode, const QImage& image);
    void EmitAssetCount();
    kcore::KtID SingleSelectedFileAsset() const;
    project::BinFolderPtr FolderOfRow(const kcore::KtID& id) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
