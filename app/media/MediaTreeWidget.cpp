/*
 * Keeps the rows of the media tree in step with the project. Notices from the model arrive in
 * OnInserted, OnRemoved and OnDataChanged, which add, delete, move or refresh rows through maps
 * keyed by identifier. Row widgets are made only as rows come into view, so code that touches a
 * widget must allow for there being none. Grouping and searching move asset rows between their
 * folders and four type groups. Thumbnails are loaded by a worker and come back through a queued
 * signal. Sorting, column resizing and visibility are held back during bulk changes.
 */
#include <media/MediaTreeWidget.h>

#include <media/AbstractMediaFlyweight.h>
#include <media/AbstractMediaWidget.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaActiveObject.h>
#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidgetPrivate.h>
#include <media/TreeWidgetItem.h>

#include <kit/ScopeGuards.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SignalSlotController.h>

#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

constexpr QSize kThumbnailBox(60, 60);

// Qt sorts a sorted tree again after every change of a row (a widget set, a row hidden): a batch
// of changes pauses sorting and sorts once at its end.
class SortingPause {
public:
    // Remembers whether sorting was on. A pause inside another one, or during population when
    // sorting is already off, therefore leaves it off at its end.
    explicit SortingPause(QTreeWidget* tree) : m_tree(tree), m_wasEnabled(tree->isSortingEnabled()) {
        m_tree->setSortingEnabled(false);
    }
    ~SortingPause() { m_tree->setSortingEnabled(m_wasEnabled); }
    // A copy would switch sorting on again when it is destroyed, while the first pause is still
    // meant to hold.
    SortingPause(const SortingPause&) = delete;
    SortingPause& operator=(const SortingPause&) = delete;

private:
    QTreeWidget* m_tree;
    bool m_wasEnabled;
};

// Q_ASSERT is compiled out of release builds, so this catches a wrong caller in debug builds only.
void AssertGuiThread() {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

MediaTreeWidget::MediaTreeWidget(const MediaModelPtr& model, QWidget* parent)
    : AbstractTreeWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    // The worker is made even without a model, with a null document, so Worker() can always be
    // dereferenced while the tree lives.
    m_d->worker = std::make_unique<MediaActiveObject>(model ? model->Document() : nullptr, 1);
    m_d->delegate = new MediaRowDelegate(this);
    setItemDelegate(m_d->delegate);
    SetDropReleasesOutside(false);
    if (model && model->Document()) {
        connect(model->Document()->GetSignalSlotController().get(),
                &SignalSlotController::SignalAppActivateStateChanged, this,
                &MediaTreeWidget::SlotCheckOfflineAssets);
    }
    // Queued, so the slot runs in the tree's own thread whichever thread emits the signal. A
    // result may thus arrive after its row is gone, which the slot allows for.
    connect(this, &MediaTreeWidget::SignalLoadAssetCallback, this, &MediaTreeWidget::SlotLoadAssetCallback,
            Qt::QueuedConnection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &MediaTreeWidget::SlotItemSelectionChanged);
    connect(this, &QTreeWidget::currentItemChanged, this, &MediaTreeWidget::SlotCurrentItemChanged);
    // HideDuringTransaction and ResizeOrDefer put work off until this signal. Without the
    // connection, a tree hidden during a transaction would stay hidden.
    connect(&CommandProcessor::Instance(), &CommandProcessor::SignalTransactionEnd, this,
            &MediaTreeWidget::SlotTransactionEnd);
}

MediaTreeWidget::~MediaTreeWidget() {
    // The worker goes first, while the QObject part that its results are emitted from still exists.
    m_d->rows.clear();
    // Clearing the maps deletes no row or widget: for those they hold plain pointers, and the view
    // owns the objects. Lookups made during the rest of the destructor then find nothing.
    m_d->folders.clear();
    m_d->assets.clear();
    m_d->widgets.clear();
    m_d->typeGroups.clear();
    // The callbacks given to the worker capture this, so the worker must not outlive the tree.
    m_d->worker.reset();
    SetModel(nullptr);
}

// --- readers -------------------------------------------------------------------------------------

QString MediaTreeWidget::SearchText() const {
    return m_d->searchText;
}
int MediaTreeWidget::GroupMode() const {
    return m_d->groupMode;
}
int MediaTreeWidget::ViewMode() const {
    return m_d->viewMode;
}
int MediaTreeWidget::ArrangeMode() const {
    return m_d->arrangeMode;
}
// Type groups are shown when the user groups by media and also during any search, whatever the
// stored group mode is. Insertions, moves, drops and the choice of a target folder depend on this
// answer and not on GroupMode.
bool MediaTreeWidget::ShowsTypeGroups() const {
    return m_d->groupMode == kGroupByMedia || !m_d->searchText.isEmpty();
}
bool MediaTreeWidget::IsApplicationActive() const {
    return m_d->applicationActive;
}
bool MediaTreeWidget::IsPanelActive() const {
    return m_d->panelActive;
}
TreeWidgetItem* MediaTreeWidget::ItemByID(const kcore::KtID& id) const {
    return m_d->rows.value(id);
}
// Builds the widget if the row has none, hence the const_cast: the call can change the tree even
// though it is const. Null means that there is no row, or no object behind it. Code that only
// wants to update what is on show uses ExistingWidget, so that rows out of view stay without a
// widget.
AbstractMediaWidget* MediaTreeWidget::WidgetByID(const kcore::KtID& id) const {
    if (AbstractMediaWidget* widget = m_d->widgets.value(id))
        return widget;
    TreeWidgetItem* row = ItemByID(id);
    return row ? const_cast<MediaTreeWidget*>(this)->MakeRowWidget(row) : nullptr;
}
AbstractMediaWidget* MediaTreeWidget::ExistingWidget(const kcore::KtID& id) const {
    return m_d->widgets.value(id);
}
int MediaTreeWidget::RowWidgetCount() const {
    return static_cast<int>(m_d->widgets.size());
}
// Null for a type that has no group. ItemByID then finds no row, and the callers put the asset
// under its folder instead.
kcore::KtID MediaTreeWidget::TypeGroupID(int type) const {
    return m_d->typeGroups.value(type);
}
MediaActiveObject& MediaTreeWidget::Worker() const {
    return *m_d->worker;
}

// --- rows ----------------------------------------------------------------------------------------

void MediaTreeWidget::Notify(DataType type, const kcore::KtID& id, DataField field) {
    // A notice sent before a model is set is dropped.
    if (m_d->model)
        m_d->model->NotifyDataChanged(type, id, field, 1, QVariant());
}

project::BinFolderPtr MediaTreeWidget::FolderOfRow(const kcore::KtID& id) const {
    return m_d->folders.value(id);
}

// Makes the widget for a folder or an asset and brings it up to date with the panel. The view
// mode, activity and selection are set here because changes to them are passed only to widgets
// that exist at the time.
AbstractMediaWidget* MediaTreeWidget::MakeRowWidget(TreeWidgetItem* row) {
    const kcore::KtID id = row->ID();
    AbstractMediaWidget* widget = nullptr;
    if (const project::BinFolderPtr folder = m_d->folders.value(id)) {
        auto* folderWidget = MediaModel::MakeFolderItemWidget(m_d->model, folder, this);
        folderWidget->SetGroupFolder(row->IsGroupFolder());
        widget = folderWidget;
    } else if (const project::AssetPtr asset = m_d->assets.value(id)) {
        widget = MediaModel::MakeAssetItemWidget(m_d->model, asset, this);
    }
    if (widget == nullptr)
        return nullptr;
    // The filter lets eventFilter see drags over folder rows, which it needs to scroll the tree.
    widget->installEventFilter(this);
    // Entered in the map before the thumbnail is asked for below: RequestThumbnail finds the
    // widget through the map and asks for nothing if it isn't there.
    m_d->widgets.insert(id, widget);
    widget->SetViewMode(m_d->viewMode);
    widget->SetPanelActive(m_d->panelActive);
    widget->SetSelected(row->isSelected());
    // A row taken out of the view for a move gets its widget back when it is put in again.
    if (row->treeWidget() == this)
        setItemWidget(row, 0, widget);
    RequestThumbnail(row->Type(), id);
    return widget;
}

void MediaTreeWidget::ScheduleRowWidgets() {
    // The helper is set up on first use with callbacks into the maps, and each call then only
    // schedules a pass. It decides which rows need a widget and which may give theirs up; the
    // callbacks do the making and releasing.
    if (!m_d->rowWidgets) {
        RowWidgetsInView::Rows rows;
        // No widgets are made while a project is being filled in, when rows are still arriving and
        // the tree is hidden.
        rows.ready = [this] { return !m_d->populating; };
        rows.settled = [this](QTreeWidgetItem* item) {
            return m_d->widgets.contains(static_cast<TreeWidgetItem*>(item)->ID());
        };
        rows.make = [this](QTreeWidgetItem* item) { MakeRowWidget(static_cast<TreeWidgetItem*>(item)); };
        rows.releasable = [this] {
            QList<std::pair<QTreeWidgetItem*, QWidget*>> held;
            for (auto it = m_d->widgets.constBegin(); it != m_d->widgets.constEnd(); ++it)
                if (TreeWidgetItem* row = m_d->rows.value(it.key()))
                    held.append({row, it.value()});
            return held;
        };
        rows.release = [this](QTreeWidgetItem* item) {
            const kcore::KtID id = static_cast<TreeWidgetItem*>(item)->ID();
            // The map entry goes first, so that no lookup can hand out a widget that is being
            // discarded. The row stays and gets a new widget when it comes into view again.
            AbstractMediaWidget* widget = m_d->widgets.take(id);
            removeItemWidget(item, 0);
            if (widget != nullptr)
                widget->Discard();
        };
        m_d->rowWidgets = std::make_unique<RowWidgetsInView>(
            this, std::move(rows), RowWidgetsInView::kDefaultSpare, AbstractMediaWidget::kLeftMargin);
    }
    m_d->rowWidgets->Schedule();
}

bool MediaTreeWidget::viewportEvent(QEvent* event) {
    // Scrolling, resizing and opening a folder all lead to a paint, so this one place notices rows
    // coming into view.
    if (event->type() == QEvent::Paint)
        ScheduleRowWidgets();
    return AbstractTreeWidget::viewportEvent(event);
}

void MediaTreeWidget::AttachItem(TreeWidgetItem* row, const kcore::KtID& parent, bool expandAncestors) {
    // A null parent and a parent without a row both put the row at the top level. The parent's
    // identifier is recorded on the row either way, and SetGroupMode uses it to put the row back
    // under its folder.
    TreeWidgetItem* parentRow = parent.IsNull() ? nullptr : ItemByID(parent);
    if (parentRow == nullptr) {
        addTopLevelItem(row);
    } else {
        parentRow->addChild(row);
        // Regrouping passes false here, because moving every asset row would otherwise open every
        // folder that holds one.
        if (expandAncestors)
            ExpandAncestors(parent);
    }
    row->SetParentID(parent);
}

// Takes the row and everything below it out of the view without deleting them. The caller then
// owns the row and has to attach it again or delete it.
void MediaTreeWidget::DetachItem(TreeWidgetItem* row) {
    if (QTreeWidgetItem* parent = row->parent())
        parent->takeChild(parent->indexOfChild(row));
    else
        takeTopLevelItem(indexOfTopLevelItem(row));
}

void MediaTreeWidget::ExpandAncestors(const kcore::KtID& folder) {
    // While a project is being filled in, folders keep the expansion they were stored with. Only
    // later insertions and moves open the way to the new row.
    if (!m_d->model || !m_d->model->IsPopulated())
        return;
    kcore::KtID id = folder;
    // Climbs from the folder itself through the recorded parents. An asset added to C in B in A,
    // all closed, opens C, then B, then A. An open folder is passed over but the climb goes on,
    // since a folder above it may be closed. A missing row ends it.
    while (!id.IsNull()) {
        TreeWidgetItem* row = ItemByID(id);
        if (row == nullptr)
            break;
        if (row->IsFolder() && !row->isExpanded()) {
            if (const project::BinFolderPtr bin = FolderOfRow(id)) {
                bin->SetExpanded(true);
                Notify(DataTypeBinFolder, id, DataFieldFolderExpanded);
            }
        }
        id = row->ParentID();
    }
}

// Used for real folders and for type groups alike. The maps are filled before the row is attached,
// so that lookups made by notices sent on the way find it.
void MediaTreeWidget::InsertFolderItem(const project::BinFolderPtr& folder) {
    const kcore::KtID id = folder->ID();
    TreeWidgetItem* row = MediaModel::MakeFolderItem(folder);
    m_d->rows.insert(id, row);
    m_d->folders.insert(id, folder);
    const bool expanded = folder->IsExpanded();
    AttachItem(row, folder->ParentFolderID(), true);
    // Real folders are hidden while the type groups are shown.
    if (ShowsTypeGroups())
        row->setHidden(true);
    // A new row starts closed, and Qt can open a row only once it is in a view. The stored
    // expansion is therefore announced after the row is attached, and OnDataChanged applies it.
    if (expanded)
        Notify(DataTypeBinFolder, id, DataFieldFolderExpanded);
}

void MediaTreeWidget::CreateTypeGroups() {
    AddTypeGroup(tr("Audio & Video"), DataTypeMediaAsset);
    AddTypeGroup(tr("Composite Shots"), DataTypeCompositionAsset);
    AddTypeGroup(tr("Images"), DataTypeImageAsset);
    AddTypeGroup(tr("Planes"), DataTypeSolidAsset);
}

void MediaTreeWidget::AddTypeGroup(const QString& name, int type) {
    // The group is a folder object held by this tree and not inserted into the project's bin. That
    // lets it share the row, widget and expansion code of real folders; IsGroupFolder tells the
    // two apart.
    const project::BinFolderPtr folder = project::BinFolder::Create(name.toStdWString());
    InsertFolderItem(folder);
    m_d->typeGroups.insert(type, folder->ID());
    TreeWidgetItem* row = ItemByID(folder->ID());
    row->SetGroupFolder(true);
    // Hidden until it has something to show: OnInserted and SetGroupMode show it when they give it
    // a row.
    row->setHidden(true);
    // InsertFolderItem ran before the row was marked as a group, so a widget made in between has
    // to be told afterwards.
    if (auto* widget = static_cast<BinFolderTreeWidget*>(ExistingWidget(folder->ID())))
        widget->SetGroupFolder(true);
    resizeColumnToContents(SortColumn());
}

void MediaTreeWidget::HideDuringPopulation() {
    // Only the first insertion of a project gets past this test; later ones find populating set.
    // Once the model is populated, single insertions don't hide the tree at all.
    if (m_d->populating || !m_d->model || m_d->model->IsPopulated())
        return;
    m_d->populating = true;
    // Remembered so that a tree that was already hidden isn't shown when the filling ends.
    m_d->hiddenBeforePopulation = isHidden();
    hide();
    // Sorted once at the end instead of after every row and every row widget.
    setSortingEnabled(false);
    // The model announces a project in one call: the next turn of the event loop comes after it.
    QTimer::singleShot(0, this, [this] {
        // Runs once the insertions are done. Sorting comes back on first, which sorts all rows in
        // one go, then the postponed column resize follows. If a transaction is still open, the
        // resize is left to SlotTransactionEnd.
        m_d->populating = false;
        setSortingEnabled(true);
        if (m_d->resizePending && !CommandProcessor::Instance().IsInTransaction()) {
            resizeColumnToContents(SortColumn());
            m_d->resizePending = false;
        }
        if (!m_d->hiddenBeforePopulation)
            show();
    });
}

// The new object comes inside the variant; if it holds none, no row is made. Types other than
// folders and assets leave the tree as it is. The asset count and the column width are brought up
// to date after each row.
void MediaTreeWidget::OnInserted(DataType type, const kcore::KtID& id, const QVariant& value) {
    AssertGuiThread();
    if (type == DataTypeBinFolder || IsAssetType(type))
        HideDuringPopulation();
    if (type == DataTypeBinFolder) {
        if (const auto folder = value.value<project::BinFolderPtr>())
            InsertFolderItem(folder);
    } else if (IsAssetType(type)) {
        const auto asset = value.value<project::AssetPtr>();
        if (!asset)
            return;
        TreeWidgetItem* row = MediaModel::MakeAssetItem(asset);
        m_d->rows.insert(id, row);
        m_d->assets.insert(id, asset);
        TreeWidgetItem* group = ItemByID(TypeGroupID(type));
        // While type groups are shown, a new asset goes into the group of its type, which is shown
        // and opened so that the asset can be seen. Otherwise, or when its type has no group, it
        // goes under its folder.
        if (ShowsTypeGroups() && group != nullptr) {
            group->addChild(row);
            group->setHidden(false);
            if (const project::BinFolderPtr folder = FolderOfRow(group->ID())) {
                folder->SetExpanded(true);
                Notify(DataTypeBinFolder, group->ID(), DataFieldFolderExpanded);
            }
        } else {
            AttachItem(row, asset->ParentFolderID(), true);
        }
        // An asset added during a search has to pass the same filter as the rows already there.
        if (!m_d->searchText.isEmpty())
            row->setHidden(!MediaModel::MatchesSearch(m_d->searchText, row));
    } else {
        return;
    }
    EmitAssetCount();
    ResizeOrDefer();
    ScheduleRowWidgets();
}

// Drops the widget and the map entries but leaves the row itself, which the caller still needs. It
// must run while the row is in the view, because removeItemWidget finds the widget through the
// view.
void MediaTreeWidget::ForgetRow(TreeWidgetItem* row) {
    const kcore::KtID id = row->ID();
    if (AbstractMediaWidget* widget = m_d->widgets.take(id)) {
        removeItemWidget(row, 0);
        widget->Discard();
    }
    m_d->rows.remove(id);
    m_d->folders.remove(id);
    m_d->assets.remove(id);
}

void MediaTreeWidget::RemoveRow(const kcore::KtID& id) {
    TreeWidgetItem* row = ItemByID(id);
    if (row == nullptr)
        return;
    // Rows below a removed folder go with it: their entries must not outlive them.
    QList<QTreeWidgetItem*> below;
    for (int i = 0; i < row->childCount(); ++i)
        below.append(row->child(i));
    // Works through the subtree with a list instead of recursion. The children of a row are queued
    // before the row is forgotten, and no row is deleted yet.
    while (!below.isEmpty()) {
        QTreeWidgetItem* item = below.takeLast();
        for (int i = 0; i < item->childCount(); ++i)
            below.append(item->child(i));
        ForgetRow(static_cast<TreeWidgetItem*>(item));
    }
    ForgetRow(row);
    // Deleting a row deletes its children too, so this comes after every entry below it has been
    // dropped from the maps.
    DetachItem(row);
    delete row;
}

void MediaTreeWidget::OnRemoved(DataType type, const kcore::KtID& id) {
    AssertGuiThread();
    // An open panel of the composition is told to close first, while its row still exists.
    if (type == DataTypeCompositionAsset && m_d->model && m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitCloseCompositionPanel(id);
    if (type != DataTypeBinFolder && !IsAssetType(type))
        return;
    {
        // Taking out selected rows changes the selection in the middle of the removal. The signals
        // are held back, and SlotItemSelectionChanged is called once below, when rows and maps
        // agree again.
        const SignalBlocker blocker(this);
        RemoveRow(id);
    }
    EmitAssetCount();
    ResizeOrDefer();
    SlotItemSelectionChanged();
    UpdateTypeGroupVisibility();
}

void MediaTreeWidget::OnDataChanged(DataType type, const kcore::KtID& id, DataField field) {
    AssertGuiThread();
    if (type == common::DataTypeMediaPanelState) {
        const project::ProjectPtr project = m_d->model ? m_d->model->Project() : project::ProjectPtr();
        // Panel settings are announced under the project's identifier. Preview notices share the
        // type but carry an asset's or a fresh identifier, so they end here.
        if (!project || id != project->ID())
            return;
        const project::ProjectMetadata& metadata = project->Metadata();
        switch (static_cast<int>(field)) {
        case common::DataFieldMediaPanelViewMode: {
            const int mode = metadata.IntegerValue(id, field);
            if (mode != m_d->viewMode) {
                m_d->viewMode = mode;
                for (AbstractMediaWidget* widget : std::as_const(m_d->widgets))
                    widget->SetViewMode(mode);
            }
            sortItems(SortColumn(), static_cast<Qt::SortOrder>(SortOrder()));
            doItemsLayout();
            break;
        }
        case common::DataFieldMediaPanelArrangeMode: {
            const int mode = metadata.IntegerValue(id, field);
            m_d->arrangeMode = mode;
            sortItems(SortColumn(), static_cast<Qt::SortOrder>(SortOrder()));
            break;
        }
        case common::DataFieldMediaPanelGroupMode:
            m_d->groupMode = metadata.IntegerValue(id, field);
            // During a search the type groups are shown whatever the mode. The new mode is only
            // stored then, and SetSearchText applies it when the search is cleared.
            if (m_d->searchText.isEmpty())
                SetGroupMode(m_d->groupMode);
            break;
        case common::DataFieldMediaPanelSortOrder:
            SetSortOrder(metadata.IntegerValue(id, field));
            break;
        case common::DataFieldMediaPanelSearching:
            // The notice doesn't carry the text. SetSearchText stores it before it sends the
            // notice, and the filter reads it from there.
            ApplySearchFilter();
            break;
        default:
            break;
        }
        return;
    }
    TreeWidgetItem* row = ItemByID(id);
    AbstractMediaWidget* widget = ExistingWidget(id);
    if (row == nullptr)
        return;
    // A row without a widget draws its values from the row and the object when it is painted.
    const auto refresh = [&] {
        if (widget == nullptr) {
            viewport()->update(visualItemRect(row));
            return;
        }
        // The widget is updated through the flyweight class it derives from, which picks out what
        // the field affects.
        if (auto* flyweight = dynamic_cast<BinFolderFlyweight*>(widget))
            flyweight->RefreshField(field);
        else if (auto* media = dynamic_cast<MediaAssetFlyweight*>(widget))
            media->RefreshField(field);
        else if (auto* image = dynamic_cast<ImageAssetFlyweight*>(widget))
            image->RefreshField(field);
        else if (auto* plane = dynamic_cast<SolidAssetFlyweight*>(widget))
            plane->RefreshField(field);
        else if (auto* shot = dynamic_cast<CompositionAssetFlyweight*>(widget))
            shot->RefreshField(field);
    };
    // The name is copied to the row because rows are drawn and sorted from it even when they have
    // no widget. The sort follows, since the new name may belong elsewhere.
    const auto rename = [&] {
        if (type == DataTypeBinFolder) {
            if (const project::BinFolderPtr folder = FolderOfRow(id))
                row->SetName(QString::fromStdWString(folder->Name()));
        } else if (const project::AssetPtr asset = m_d->model->FindAsset(id)) {
            row->SetName(QString::fromStdWString(asset->Name()));
        }
        sortItems(SortColumn(), static_cast<Qt::SortOrder>(SortOrder()));
    };
    const int f = field;
    switch (static_cast<int>(type)) {
    case DataTypeBinFolder:
        if (f == DataFieldFolderParent) {
            // Hidden first, so that a transaction moving many rows doesn't show the steps between.
            // Outside a transaction the call does nothing.
            HideDuringTransaction();
            MoveFolderItem(id);
        } else if (f == DataFieldFolderName) {
            refresh();
            rename();
        } else if (f == DataFieldFolderExpanded) {
            if (const project::BinFolderPtr folder = FolderOfRow(id))
                row->setExpanded(folder->IsExpanded());
            // Only an expansion set outside a search is remembered. A search opens groups to show
            // its matches, and saving that would lose the state RestoreTypeGroupExpansion has to
            // bring back.
            if (row->IsGroupFolder() && m_d->searchText.isEmpty())
                row->SetSavedExpanded(row->isExpanded());
            refresh();
        }
        return;
    case DataTypeMediaAsset:
        if (f == DataFieldAssetFolder) {
            HideDuringTransaction();
            MoveAssetItem(id);
        } else if (f == DataFieldAssetReloaded || f == DataFieldMediaPixelAspectRatio) {
            const auto asset = std::dynamic_pointer_cast<project::MediaAsset>(m_d->model->FindAsset(id));
            // A reload asks for a frame only if the file status is 0, while a new pixel aspect
            // ratio asks in any case, because it changes how the picture is shown. The callback
            // only emits a signal, so that the widget is updated in the GUI thread.
            if (asset && (f == DataFieldMediaPixelAspectRatio || asset->MediaFileStatus() == 0))
                m_d->worker->LoadMediaFrame(asset, 0, kThumbnailBox,
                                            [this](const kcore::KtID& i, int s, int c, QImage p) {
                                                EmitLoadAssetCallback(i, s, c, p);
                                            });
        } else if (f == DataFieldMediaName) {
            refresh();
            rename();
        } else if (f == DataFieldMediaFrameRate) {
            refresh();
        }
        return;
    case DataTypeImageAsset:
        if (f == DataFieldAssetFolder) {
            HideDuringTransaction();
            MoveAssetItem(id);
        } else if (f == DataFieldAssetReloaded || f == DataFieldImagePixelAspectRatio) {
            const auto asset = std::dynamic_pointer_cast<project::ImageAsset>(m_d->model->FindAsset(id));
            if (asset && (f == DataFieldImagePixelAspectRatio ||
                          QFile::exists(QString::fromStdWString(asset->Filename())))) {
                m_d->worker->LoadImageThumbnail(asset, kThumbnailBox,
                                                [this](const kcore::KtID& i, int s, int c, QImage p) {
                                                    EmitLoadAssetCallback(i, s, c, p);
                                                });
            } else if (asset) {
                // Read again and gone: the row says it is offline, as it does after the program
                // comes back to the front.
                if (auto* still = dynamic_cast<ImageAssetTreeWidget*>(ExistingWidget(id)))
                    still->SetFileStatus(9);
                // The preview shows this asset at the moment, so it has to learn that the file is
                // gone as well.
                if (SingleSelectedFileAsset() == id)
                    Notify(common::DataTypeMediaPanelState, id, common::DataFieldMediaPanelPreviewAsset);
            }
        } else if (f == DataFieldImageName) {
            refresh();
            rename();
        }
        return;
    case DataTypeSolidAsset:
        if (f == DataFieldAssetFolder) {
            HideDuringTransaction();
            MoveAssetItem(id);
        } else if (f == DataFieldPlaneName) {
            refresh();
            rename();
        } else if (f >= DataFieldPlaneColor && f <= DataFieldPlanePixelAspectRatio) {
            // The range test above relies on the plane's fields, from its colour to its pixel
            // aspect ratio, being declared in one unbroken run.
            refresh();
        }
        return;
    case DataTypeCompositionAsset:
        if (f == DataFieldAssetFolder) {
            HideDuringTransaction();
            MoveAssetItem(id);
        } else if (f == DataFieldCompositionName) {
            refresh();
            rename();
            // An open panel may carry the composition's name as well, so the new name is announced
            // beyond the tree.
            emit SignalRenameCompositionPanel(id);
        } else if (f >= DataFieldCompositionDuration && f <= DataFieldCompositionAudioSampleRate) {
            refresh();
        }
        return;
    default:
        return;
    }
}

// --- moves and regrouping ------------------------------------------------------------------------

void MediaTreeWidget::SaveItemState(TreeWidgetItem* row) {
    const kcore::KtID id = row->ID();
    // Taking a row out of the view deletes its widget unless the view forgets it first.
    if (AbstractMediaWidget* widget = ExistingWidget(id))
        editorDestroyed(widget);
    // Qt forgets whether a row is hidden or open when the row leaves the view, so both are kept by
    // identifier. The whole subtree is saved, because a folder takes its rows with it.
    m_d->itemStates.insert(id, Private::ItemState{row->isHidden(), row->isExpanded()});
    for (int i = 0; i < row->childCount(); ++i)
        SaveItemState(static_cast<TreeWidgetItem*>(row->child(i)));
}

void MediaTreeWidget::RestoreItemState(TreeWidgetItem* row) {
    const kcore::KtID id = row->ID();
    // take() empties the map again as the rows are restored, so each SaveItemState has to be
    // matched by one call here, after the row has been attached.
    const Private::ItemState state = m_d->itemStates.take(id);
    if (AbstractMediaWidget* widget = ExistingWidget(id))
        setItemWidget(row, 0, widget);
    row->setHidden(state.hidden);
    if (row->IsFolder()) {
        // The expansion goes through the folder object and a notice instead of directly to the
        // row, so that both stay equal. It is done for a parent before its children.
        if (const project::BinFolderPtr folder = FolderOfRow(id)) {
            folder->SetExpanded(state.expanded);
            Notify(DataTypeBinFolder, id, DataFieldFolderExpanded);
        }
    }
    for (int i = 0; i < row->childCount(); ++i)
        RestoreItemState(static_cast<TreeWidgetItem*>(row->child(i)));
}

void MediaTreeWidget::MoveAssetItem(const kcore::KtID& id) {
    TreeWidgetItem* row = ItemByID(id);
    const project::AssetPtr asset = m_d->model->GetAsset(id);
    if (row == nullptr)
        return;
    if (ShowsTypeGroups()) {
        // The row stays in its type group; folder grouping puts it under its new folder later.
        row->SetParentID(asset->ParentFolderID());
    } else {
        // The order matters: state and widget are saved while the row is in the view, and restored
        // only once it is back in. Attaching also opens the new parent folders.
        SaveItemState(row);
        DetachItem(row);
        AttachItem(row, asset->ParentFolderID(), true);
        RestoreItemState(row);
    }
    // Taking a row out can change the selection, so the widgets and the preview are told once the
    // move is done.
    SlotItemSelectionChanged();
}

void MediaTreeWidget::MoveFolderItem(const kcore::KtID& id) {
    TreeWidgetItem* row = ItemByID(id);
    const project::BinFolderPtr folder = m_d->model->GetBinFolder(id);
    if (row == nullptr)
        return;
    // Unlike an asset, a folder is moved at once even while type groups are shown. Its row is
    // hidden then, and the saved state keeps it hidden at its new place.
    SaveItemState(row);
    DetachItem(row);
    AttachItem(row, folder->ParentFolderID(), true);
    RestoreItemState(row);
    SlotItemSelectionChanged();
}

void MediaTreeWidget::SetGroupMode(int mode) {
    // The tree may already be hidden by a population or a transaction. It is shown at the end only
    // if it was visible before, so the regrouping doesn't cut those short.
    const bool wasHidden = isHidden();
    hide();
    {
        const SignalBlocker blocker(this);
        const SortingPause pause(this);
        const bool byMedia = mode == kGroupByMedia;
        QList<TreeWidgetItem*> assets;
        for (TreeWidgetItem* row : std::as_const(m_d->rows)) {
            // Grouped by media, every folder row is hidden here, type groups included, and a group
            // is shown again below when it gets its first asset. Grouped by folder, only the type
            // groups are hidden.
            if (row->IsFolder())
                row->setHidden(byMedia || row->IsGroupFolder());
            else
                assets.append(row);
        }
        // Each asset row moves in turn to its group or back to its folder. Its recorded parent
        // isn't changed while it sits in a group, and that is how it finds its way back.
        for (TreeWidgetItem* row : std::as_const(assets)) {
            SaveItemState(row);
            DetachItem(row);
            TreeWidgetItem* group = ItemByID(TypeGroupID(row->Type()));
            if (byMedia && group != nullptr) {
                group->addChild(row);
                group->setHidden(false);
            } else {
                AttachItem(row, row->ParentID(), false);
            }
            RestoreItemState(row);
        }
        resizeColumnToContents(SortColumn());
    }
    if (!wasHidden)
        show();
    ScheduleRowWidgets();
    SlotItemSelectionChanged();
}

void MediaTreeWidget::SetSearchText(const QString& text) {
    const QString old = m_d->searchText;
    // Typing and clearing go through three cases. From empty to "a", a tree grouped by folder
    // switches to type groups. From "a" to "ab", only the filter changes. From "ab" to empty, the
    // folders come back if that is the stored mode, and the groups regain the expansion they had
    // before the search.
    if (text.isEmpty() && !old.isEmpty()) {
        m_d->searchText = text;
        if (m_d->groupMode == kGroupByFolder)
            SetGroupMode(kGroupByFolder);
        RestoreTypeGroupExpansion();
    }
    if (!text.isEmpty() && old.isEmpty() && m_d->groupMode == kGroupByFolder) {
        // Stored before the tree is regrouped, so that ShowsTypeGroups is already true and a group
        // opened for the search isn't saved as the user's choice.
        m_d->searchText = text;
        SetGroupMode(kGroupByMedia);
    }
    m_d->searchText = text;
    const project::ProjectPtr project = m_d->model ? m_d->model->Project() : project::ProjectPtr();
    if (!project)
        return;
    // The project records only whether a search is on. The notice that follows comes back to
    // OnDataChanged under the project's identifier, and that runs the filter.
    project->Metadata().SetBooleanValue(project->ID(), common::DataFieldMediaPanelSearching, !text.isEmpty());
    Notify(common::DataTypeMediaPanelState, project->ID(), common::DataFieldMediaPanelSearching);
}

void MediaTreeWidget::ApplySearchFilter() {
    const SortingPause pause(this);
    const QString& text = m_d->searchText;
    for (TreeWidgetItem* row : std::as_const(m_d->rows)) {
        if (row->IsFolder())
            continue;
        const bool matched = MediaModel::MatchesSearch(text, row);
        // A match in a closed type group opens that group, since it would be out of sight
        // otherwise. Groups without a match are left closed and are hidden at the end.
        if (!text.isEmpty() && matched) {
            auto* parent = static_cast<TreeWidgetItem*>(row->parent());
            if (parent != nullptr && parent->IsGroupFolder() && !parent->isExpanded()) {
                if (const project::BinFolderPtr folder = FolderOfRow(parent->ID())) {
                    folder->SetExpanded(true);
                    Notify(DataTypeBinFolder, parent->ID(), DataFieldFolderExpanded);
                }
            }
        }
        row->setHidden(!matched);
    }
    UpdateTypeGroupVisibility();
}

// Brings back what OnDataChanged saved for each group before the search. The text must be empty by
// now, so that the notice saves the same value again.
void MediaTreeWidget::RestoreTypeGroupExpansion() {
    for (const kcore::KtID& id : std::as_const(m_d->typeGroups)) {
        TreeWidgetItem* row = ItemByID(id);
        const project::BinFolderPtr folder = FolderOfRow(id);
        if (row == nullptr || !folder)
            continue;
        folder->SetExpanded(row->SavedExpanded());
        Notify(DataTypeBinFolder, id, DataFieldFolderExpanded);
    }
}

// A group is shown only if at least one of its rows isn't hidden. If a search matches none of
// three images, their group disappears; grouped by folder, the groups are empty and all stay
// hidden.
void MediaTreeWidget::UpdateTypeGroupVisibility() {
    for (const kcore::KtID& id : std::as_const(m_d->typeGroups)) {
        TreeWidgetItem* row = ItemByID(id);
        if (row == nullptr)
            continue;
        bool anyShown = false;
        for (int i = 0; i < row->childCount() && !anyShown; ++i)
            anyShown = !row->child(i)->isHidden();
        row->setHidden(!anyShown);
    }
}

// Closes only the kind of folder row now on show, type groups or real folders, and leaves the
// other kind as it is. Each one goes through its folder object and a notice, so that the stored
// expansion matches the tree.
void MediaTreeWidget::CollapseAll() {
    const bool groups = ShowsTypeGroups();
    for (TreeWidgetItem* row : std::as_const(m_d->rows)) {
        if (!row->IsFolder() || row->IsGroupFolder() != groups)
            continue;
        if (const project::BinFolderPtr folder = FolderOfRow(row->ID())) {
            folder->SetExpanded(false);
            Notify(DataTypeBinFolder, row->ID(), DataFieldFolderExpanded);
        }
    }
}

void MediaTreeWidget::SetPanelActive(bool active) {
    m_d->panelActive = active;
    for (AbstractMediaWidget* widget : std::as_const(m_d->widgets))
        widget->SetPanelActive(active);
    // Rows without a widget are painted by the delegate, so they need a repaint to show the new
    // state.
    viewport()->update();
}

// --- transactions --------------------------------------------------------------------------------

void MediaTreeWidget::HideDuringTransaction() {
    // Only the end of a transaction shows the tree again. Hiding it outside one would leave it
    // hidden.
    if (CommandProcessor::Instance().IsInTransaction())
        hide();
}

// Fitting the column to its contents is costly after every row. A transaction that inserts 50
// assets sets the flag 50 times and resizes once, in SlotTransactionEnd.
void MediaTreeWidget::ResizeOrDefer() {
    if (m_d->populating || CommandProcessor::Instance().IsInTransaction())
        m_d->resizePending = true;
    else
        resizeColumnToContents(SortColumn());
}

void MediaTreeWidget::SlotTransactionEnd() {
    if (m_d->resizePending) {
        resizeColumnToContents(SortColumn());
        m_d->resizePending = false;
    }
    if (isHidden())
        show();
}

void MediaTreeWidget::EmitAssetCount() {
    const project::ProjectPtr project = m_d->model ? m_d->model->Project() : project::ProjectPtr();
    // Counts the project's assets and not the rows, so neither a search nor a type group changes
    // the number; without a project it is 0.
    emit SignalAssetCountChanged(project ? project->Assets().All().Count() : 0);
}

// --- thumbnails ----------------------------------------------------------------------------------

void MediaTreeWidget::RequestThumbnail(DataType type, const kcore::KtID& id) {
    // The callback touches no widget. It only emits the queued signal, which takes the result over
    // to the GUI thread.
    const auto callback = [this](const kcore::KtID& i, int s, int c, QImage p) {
        EmitLoadAssetCallback(i, s, c, p);
    };
    if (type == DataTypeMediaAsset) {
        // A request is made only for a row that has a widget to show the result, and only when the
        // file status is 0. Folders, planes and compositions ask for nothing.
        auto* widget = dynamic_cast<MediaAssetTreeWidget*>(ExistingWidget(id));
        if (widget != nullptr && widget->Data()->MediaFileStatus() == 0)
            m_d->worker->LoadAssetThumbnail(widget->Data(), kThumbnailBox, callback);
    } else if (type == DataTypeImageAsset) {
        auto* widget = dynamic_cast<ImageAssetTreeWidget*>(ExistingWidget(id));
        if (widget != nullptr && widget->FileStatus() == 0)
            m_d->worker->LoadAssetThumbnail(widget->Data(), kThumbnailBox, callback);
    }
}

void MediaTreeWidget::EmitLoadAssetCallback(const kcore::KtID& id, int status, int frameCode,
                                            const QImage& image) {
    // The identifier travels as text, a type that Qt's queued signals can copy without further
    // registration. SlotLoadAssetCallback turns it back into an identifier.
    emit SignalLoadAssetCallback(QString::fromStdString(id.ToStdString()), status, frameCode, image);
}

// The same rule by which SlotItemSelectionChanged picks an asset to preview. Callers compare the
// result with an asset's identifier, and null matches none.
kcore::KtID MediaTreeWidget::SingleSelectedFileAsset() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.size() != 1)
        return kcore::KtID();
    const auto* row = static_cast<const TreeWidgetItem*>(selected.front());
    const DataType type = row->Type();
    return type == DataTypeMediaAsset || type == DataTypeImageAsset ? row->ID() : kcore::KtID();
}

void MediaTreeWidget::SlotLoadAssetCallback(QString idText, int status, int frameCode, QImage image) {
    AssertGuiThread();
    const kcore::KtID id(idText.toStdString());
    TreeWidgetItem* row = ItemByID(id);
    // The asset may have been removed while its picture was loading; the result is then dropped.
    if (row == nullptr)
        return;
    if (auto* media = dynamic_cast<MediaAssetTreeWidget*>(ExistingWidget(id))) {
        // While the application is in the background the picture isn't shown. The asset is marked
        // dirty instead, and SlotCheckOfflineAssets loads it again when the application returns.
        if (m_d->applicationActive)
            media->SetPreview(media->Data()->MediaFileStatus(), status, frameCode, image);
        else
            media->Data()->SetDirty(true);
    } else if (auto* still = dynamic_cast<ImageAssetTreeWidget*>(ExistingWidget(id))) {
        if (m_d->applicationActive)
            still->SetPreview(status, frameCode, image);
        else
            still->Data()->SetDirty(true);
    }
    if (SingleSelectedFileAsset() == id)
        Notify(common::DataTypeMediaPanelState, id, common::DataFieldMediaPanelPreviewAsset);
}

void MediaTreeWidget::SlotCheckOfflineAssets(bool active) {
    // Stored before the early return, because SlotLoadAssetCallback needs to know about the loss
    // of activity too.
    m_d->applicationActive = active;
    if (!active || !m_d->model || !m_d->model->Project())
        return;
    // Looked up once before the loop. If the selected asset turns out to be offline, the preview
    // is told as well as the row.
    const kcore::KtID selected = SingleSelectedFileAsset();
    const auto callback = [this](const kcore::KtID& i, int s, int c, QImage p) {
        EmitLoadAssetCallback(i, s, c, p);
    };
    const project::AssetPtrList all = m_d->model->Project()->Assets().All();
    for (const project::AssetPtr& asset : all) {
        if (asset->Type() == project::AssetType::MediaAsset) {
            const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
            const int status = media->MediaFileStatus();
            if (status != 0) {
                if (auto* widget = dynamic_cast<MediaAssetTreeWidget*>(ExistingWidget(asset->ID())))
                    widget->SetFileStatus(status);
                if (asset->ID() == selected)
                    Notify(common::DataTypeMediaPanelState, asset->ID(),
                           common::DataFieldMediaPanelPreviewAsset);
            } else if (media->IsDirty() && ExistingWidget(asset->ID()) != nullptr) {
                // A dirty asset whose row has no widget is passed over: MakeRowWidget asks for the
                // thumbnail itself when the row comes into view.
                m_d->worker->LoadAssetThumbnail(asset, kThumbnailBox, callback);
            }
        } else if (asset->Type() == project::AssetType::ImageAsset) {
            const auto still = std::static_pointer_cast<project::ImageAsset>(asset);
            // For an image the file's existence is tested directly, where a media asset reports
            // its own status. The rest runs as for media: a missing file marks the row and the
            // preview, and a dirty one is loaded again.
            if (!QFile::exists(QString::fromStdWString(still->Filename()))) {
                if (auto* widget = dynamic_cast<ImageAssetTreeWidget*>(ExistingWidget(asset->ID())))
                    widget->SetFileStatus(9);
                if (asset->ID() == selected)
                    Notify(common::DataTypeMediaPanelState, asset->ID(),
                           common::DataFieldMediaPanelPreviewAsset);
            } else if (still->IsDirty() && ExistingWidget(asset->ID()) != nullptr) {
                m_d->worker->LoadAssetThumbnail(asset, kThumbnailBox, callback);
            }
        }
    }
}

} // namespace oxel::ui::media
