// The media tree's interaction with the user: selection and its feedback to the preview, the
// rubber band from the rows' left margins, drags of bin items out of the tree, drops on the tree,
// its folder rows, the panel header and the panel's buttons, and the property windows.

#include <media/MediaTreeWidget.h>

#include <media/AbstractMediaWidget.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidgetPrivate.h>
#include <media/TreeWidgetItem.h>

#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/ModalRunners.h>
#include <model/SignalSlotController.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QUrl>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// Presses, double clicks and drops in this strip of a row act as on empty space.
constexpr int kRowMargin = 22;

// The eventFilter recognises the panel's buttons and the folder rows by these object names alone.
// A widget whose object name differs from its constant here falls through to the base filter and
// takes no part in the drop handling below.
constexpr char kTrashButton[] = "MediaPanelTrashButton";
constexpr char kNewFolderButton[] = "MediaPanelNewFolderButton";
constexpr char kFolderRow[] = "BinFolderTreeWidget";

// Undoes the disabling done by mousePressEvent. Null is allowed, because the row is looked up
// again by identifier and may have been removed since the press. The flag test spares an enabled
// row a needless change notice.
void EnableRow(QTreeWidgetItem* row) {
    if (row != nullptr && !(row->flags() & Qt::ItemIsEnabled))
        row->setFlags(row->flags() | Qt::ItemIsEnabled);
}

} // namespace

// Dereferences the model and its project without a test, so callers check both first, as
// CollectSelection does before it walks up the folders.
project::BinFolder& MediaTreeWidget::RootFolder() const {
    return m_d->model->Project()->Assets().Bin();
}

// The strip is measured from the row's own rectangle, not from the edge of the view: a row whose
// rectangle begins at x = 16 counts as hit from x = 38 on, and a press at x = 37 is in the margin.
QRect MediaTreeWidget::RowRectWithoutMargin(QTreeWidgetItem* row) const {
    return visualItemRect(row).adjusted(kRowMargin, 0, 0, 0);
}

// Null stands both for no row at the point and for a point in a row's margin. Callers treat the
// two alike, as empty space; mousePressEvent needs to tell them apart and therefore calls itemAt
// itself.
QTreeWidgetItem* MediaTreeWidget::RowContentAt(const QPoint& pos) const {
    QTreeWidgetItem* row = itemAt(pos);
    return row != nullptr && RowRectWithoutMargin(row).contains(pos) ? row : nullptr;
}

// --- selection -----------------------------------------------------------------------------------

QHash<kcore::KtID, TreeWidgetItem*> MediaTreeWidget::SelectedItemsByID() const {
    QHash<kcore::KtID, TreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : selectedItems()) {
        // The static casts in this file rely on the tree holding no plain QTreeWidgetItem: a row
        // of another class added here would be read as a TreeWidgetItem it is not.
        auto* row = static_cast<TreeWidgetItem*>(item);
        selected.insert(row->ID(), row);
    }
    return selected;
}

// Passes the selection on to the row widgets and to the preview. Only widgets that exist are told;
// a row without one gets its state in MakeRowWidget. The preview follows a selection of exactly
// one media or image asset and is cleared for everything else: no row, several rows, a folder, a
// plane or a composition. Code that changes the selection with signals blocked calls this
// afterwards by hand.
void MediaTreeWidget::SlotItemSelectionChanged() {
    const QHash<kcore::KtID, TreeWidgetItem*> selected = SelectedItemsByID();
    for (auto it = m_d->widgets.constBegin(); it != m_d->widgets.constEnd(); ++it)
        it.value()->SetSelected(selected.contains(it.key()));
    if (selected.size() == 1) {
        const TreeWidgetItem* row = selected.constBegin().value();
        if (row->Type() == DataTypeMediaAsset || row->Type() == DataTypeImageAsset) {
            Notify(DataTypeMediaPanelState, row->ID(), DataFieldMediaPanelPreviewAsset);
            return;
        }
    }
    // An identifier that names no object: the preview shows nothing.
    Notify(DataTypeMediaPanelState, kcore::KtID::Generate(), DataFieldMediaPanelClearPreview);
}

// Either pointer may be null, when nothing was current before or nothing is now; the dynamic casts
// let that pass. A rename still open in the row being left is cancelled before the focus moves on.
void MediaTreeWidget::SlotCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (auto* row = dynamic_cast<TreeWidgetItem*>(previous))
        if (AbstractMediaWidget* widget = WidgetByID(row->ID()))
            widget->CancelRename();
    if (auto* row = dynamic_cast<TreeWidgetItem*>(current)) {
        scrollToItem(current, QAbstractItemView::EnsureVisible);
        // WidgetByID builds the widget when the row has none yet, so the keyboard focus has
        // somewhere to go even if the row was out of view until the scroll above.
        if (AbstractMediaWidget* widget = WidgetByID(row->ID()))
            widget->setFocus(Qt::OtherFocusReason);
    }
}

// An identifier without a row leaves the tree with nothing selected. The row is selected
// explicitly as well as made current, so the result doesn't depend on what the selection mode does
// with a new current row.
void MediaTreeWidget::SelectItem(const kcore::KtID& id) {
    clearSelection();
    if (TreeWidgetItem* row = ItemByID(id)) {
        setCurrentItem(row);
        row->setSelected(true);
        ScrollToItem(row);
    }
}

int MediaTreeWidget::SelectItems(const kcore::KtList<kcore::KtID>& ids) {
    clearSelection();
    bool first = true;
    ids.ForEach([&](const kcore::KtID& id) {
        TreeWidgetItem* row = ItemByID(id);
        if (row == nullptr)
            return;
        // Only the first identifier that has a row becomes current and is scrolled to. NoUpdate
        // keeps that step from touching the selection, which setSelected builds up row by row. If
        // the first of three identifiers has no row, the second becomes current, and the second
        // and third are selected.
        if (first) {
            setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
            ScrollToItem(row);
            first = false;
        }
        row->setSelected(true);
    });
    return static_cast<int>(ids.Count());
}

bool MediaTreeWidget::IsFolderOrAncestorSelected(kcore::KtID folder,
                                                 const QHash<kcore::KtID, TreeWidgetItem*>& selected) const {
    // Walks from the folder up to the root, which is the null identifier, and stops at the first
    // selected folder. The test includes the folder itself. For C in B in A with only A selected,
    // C and B miss and the third step answers true; for a null folder the loop doesn't run and the
    // answer is false.
    const project::BinFolder& root = RootFolder();
    // Bounded by the folders the tree knows: a broken parent chain cannot loop.
    for (qsizetype steps = 0; !folder.IsNull() && steps <= m_d->rows.size(); ++steps) {
        if (selected.contains(folder))
            return true;
        folder = root.FindParentFolderID(folder);
    }
    return false;
}

void MediaTreeWidget::CollectSelection(QList<project::BinFolderPtr>& folders,
                                       QList<project::AssetPtr>& assets) {
    // Reduces the selection to its topmost items, so that nothing is moved or copied twice. With
    // folder A, an asset inside A and an asset b elsewhere selected, the result is folder A and
    // asset b, since the first asset travels with its folder. Results are appended; the lists
    // aren't cleared.
    if (!m_d->model || !m_d->model->Project())
        return;
    const QHash<kcore::KtID, TreeWidgetItem*> selected = SelectedItemsByID();
    const bool typeGroups = ShowsTypeGroups();
    for (QTreeWidgetItem* item : selectedItems()) {
        auto* row = static_cast<TreeWidgetItem*>(item);
        if (row->IsFolder()) {
            // A type group exists only in this tree and is no folder of the project. It therefore
            // never goes into folders; it stands for the assets listed under it.
            if (row->IsGroupFolder()) {
                if (!typeGroups)
                    continue;
                for (int i = 0; i < row->childCount(); ++i)
                    assets.append(m_d->model->GetAsset(static_cast<TreeWidgetItem*>(row->child(i))->ID()));
            } else if (!typeGroups && !IsFolderOrAncestorSelected(row->ParentID(), selected)) {
                // The ancestor test above starts at the parent. Started at the folder itself it
                // would always succeed, because the folder is selected, and no folder would ever
                // be collected.
                folders.append(m_d->model->GetBinFolder(row->ID()));
            }
            continue;
        }
        // With type groups shown, the tree parent is the group and not the asset's folder. An
        // asset whose group is selected too is left to the group's own turn in this loop, which
        // would otherwise list it twice.
        if (typeGroups) {
            const QTreeWidgetItem* group = row->parent();
            if (group == nullptr || !group->isSelected())
                assets.append(m_d->model->GetAsset(row->ID()));
        } else if (!IsFolderOrAncestorSelected(RootFolder().FindFolderIDContainingAsset(row->ID()),
                                               selected)) {
            // Without type groups, the asset's folder is looked up in the project's bin, and the
            // asset is skipped when that folder or one above it is selected.
            assets.append(m_d->model->GetAsset(row->ID()));
        }
    }
}

// A clipboard payload holds the items themselves, so the assets inside the chosen folders have to
// be added to the list; a drag carries identifiers only and does without this step. An empty array
// means that nothing was selected.
QByteArray MediaTreeWidget::SelectionPayload() {
    QList<project::BinFolderPtr> folders;
    QList<project::AssetPtr> assets;
    CollectSelection(folders, assets);
    for (const project::BinFolderPtr& folder : std::as_const(folders))
        MediaModel::CollectFolderAssets(folder, assets);
    if (folders.isEmpty() && assets.isEmpty())
        return QByteArray();
    return MediaTransfer::CreateClipboardData(m_d->model, folders, assets);
}

// Each selected row names one folder: a folder names itself, an asset its parent. The answer is
// that folder if all rows agree, else null. Folder A with an asset of A gives A; folder A with its
// sub-folder B gives null, as does any selection with an asset at the root.
kcore::KtID MediaTreeWidget::CommonSelectedFolderID() const {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    if (rows.isEmpty())
        return kcore::KtID();
    QSet<kcore::KtID> folders;
    bool atRoot = false;
    for (QTreeWidgetItem* item : rows) {
        const auto* row = static_cast<TreeWidgetItem*>(item);
        if (row->IsFolder()) {
            folders.insert(row->ID());
        } else if (row->ParentID().IsNull()) {
            atRoot = true;
        } else {
            folders.insert(row->ParentID());
        }
    }
    return folders.size() == 1 && !atRoot ? *folders.constBegin() : kcore::KtID();
}

// Where new items go. The empty pointer means the bin's root and is also the answer while type
// groups are shown, because a group row can't hold project items.
project::BinFolderPtr MediaTreeWidget::TargetFolder() {
    if (ShowsTypeGroups() || !m_d->model)
        return project::BinFolderPtr();
    const kcore::KtID id = CommonSelectedFolderID();
    return id.IsNull() ? project::BinFolderPtr() : m_d->model->GetBinFolder(id);
}

// --- mouse and rubber band -----------------------------------------------------------------------

bool MediaTreeWidget::CanStartRubberBand(const QPoint& pos) {
    return RowContentAt(pos) == nullptr;
}

// Applied to all rows on each change of the band, not just to those it newly reached. Rows that
// are hidden or lie in a closed parent keep their state.
void MediaTreeWidget::RubberBandChanged(const QRect& rect) {
    bool changed = false;
    {
        // One selection notice for the whole sweep, not one per row.
        const QSignalBlocker blocker(this);
        for (TreeWidgetItem* row : std::as_const(m_d->rows)) {
            const QTreeWidgetItem* parent = row->parent();
            if (row->isHidden() || (parent != nullptr && !parent->isExpanded()))
                continue;
            // The band is tested against the same rectangle as a press, so a band that stays in
            // the margin selects nothing. For a row starting at x = 0, a band reaching x = 21
            // misses it and one reaching x = 22 selects it.
            if (RowRectWithoutMargin(row).intersects(rect)) {
                if (!row->isSelected()) {
                    row->setSelected(true);
                    changed = true;
                }
            } else if (row->isSelected() && !(m_d->modifiers & Qt::ControlModifier)) {
                // Without Control the selection is exactly what the band covers, and a row is
                // dropped once the band leaves it. With Control held, rows selected earlier or
                // swept on the way stay selected.
                row->setSelected(false);
                changed = true;
            }
        }
    }
    if (changed)
        SlotItemSelectionChanged();
}

// A press on a row's content goes straight to the base and leaves the rubber-band state alone. A
// press in the margin or on empty space prepares a band: it notes the modifiers, clears the
// selection unless Control is held, and takes the row under the pointer out of play for the
// moment.
void MediaTreeWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* row = itemAt(pos);
    if (row != nullptr && RowRectWithoutMargin(row).contains(pos)) {
        AbstractTreeWidget::mousePressEvent(event);
        return;
    }
    m_d->modifiers = event->modifiers();
    // The view keeps the selection under a right press on empty space; the context menu that follows
    // is the menu of no selection.
    if (!(event->modifiers() & Qt::ControlModifier))
        clearSelection();
    if (row != nullptr) {
        // Disabled, the view neither selects nor drags the row while the band is drawn.
        row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
        // The identifier is kept instead of the pointer, because the row may be deleted before the
        // button comes up. The row has to be disabled before the base sees the press, as the base
        // decides from the flags whether to select it.
        m_d->marginPressedRow = static_cast<TreeWidgetItem*>(row)->ID();
    }
    m_d->released = false;
    AbstractTreeWidget::mousePressEvent(event);
}

void MediaTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    m_d->modifiers = event->modifiers();
    // By the first move the base has dealt with the press, so the row can be enabled again and the
    // band can select it. Clearing the identifier makes this happen once for each press.
    if (!m_d->released && !m_d->marginPressedRow.IsNull()) {
        EnableRow(ItemByID(m_d->marginPressedRow));
        m_d->marginPressedRow = kcore::KtID();
    }
    AbstractTreeWidget::mouseMoveEvent(event);
}

void MediaTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    m_d->modifiers = event->modifiers();
    // Covers a press in the margin that ends without a move. Without this the row would stay
    // disabled and could no longer be selected.
    if (!m_d->marginPressedRow.IsNull()) {
        EnableRow(ItemByID(m_d->marginPressedRow));
        m_d->marginPressedRow = kcore::KtID();
    }
    m_d->released = true;
    AbstractTreeWidget::mouseReleaseEvent(event);
}

// A double click beside the rows' content asks for files to add. The tree widget's own handling
// follows in both cases.
void MediaTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (RowContentAt(event->position().toPoint()) == nullptr)
        emit SignalAddMedia();
    QTreeWidget::mouseDoubleClickEvent(event);
}

// --- dragging out --------------------------------------------------------------------------------

void MediaTreeWidget::startDrag(Qt::DropActions) {
    // A drag with the right button down is refused, which leaves that button to the context menu.
    if (QGuiApplication::mouseButtons() & Qt::RightButton)
        return;
    QList<project::BinFolderPtr> folders;
    QList<project::AssetPtr> assets;
    CollectSelection(folders, assets);
    if (folders.isEmpty() && assets.isEmpty())
        return;
    // QDrag takes ownership of the data and is itself a child of the tree, so neither is deleted
    // here. The payload holds identifiers only; the drop looks the items up in the project again.
    auto* data = new QMimeData;
    data->setData(MediaTreeMimeType(), MediaTransfer::CreateDragData(folders, assets));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    ExecDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Sent after every drag that was started, whether or not it ended in a drop: the result of
    // ExecDrag isn't consulted.
    if (m_d->model && m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitExternalDragComplete();
}

// --- drops ---------------------------------------------------------------------------------------

bool MediaTreeWidget::CanAcceptDrag(QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (data == nullptr)
        return false;
    // The tree's own payload keeps the action the user chose, since HandleDrop tells a move from a
    // copy by it.
    if (data->hasFormat(MediaTreeMimeType()))
        return true;
    // Files from outside are forced to a copy. With a move, the program they come from could
    // delete its originals after the drop.
    if (HasLocalFile(data)) {
        event->setDropAction(Qt::CopyAction);
        return true;
    }
    return false;
}

// Both buttons take bin items. Files from outside are taken by the new-folder button only; the
// trash button refuses them.
bool MediaTreeWidget::CanAcceptButtonDrag(QDropEvent* event, bool newFolderButton) const {
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasFormat(MediaTreeMimeType()))
        return true;
    return newFolderButton && CanAcceptDrag(event);
}

bool MediaTreeWidget::CanDropAt(QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (data == nullptr)
        return false;
    // Bin items may land on the viewport only beside the rows' content, where they go to the root;
    // folder rows report their own drops through SlotFolderDropEvent. While type groups are shown
    // they are refused, as the groups aren't folders of the project.
    if (data->hasFormat(MediaTreeMimeType()))
        return !ShowsTypeGroups() && RowContentAt(event->position().toPoint()) == nullptr;
    if (data->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        return true;
    }
    return false;
}

// The common end of drops on the tree, its folder rows, the header and the new-folder button. It
// runs the transfer, reports files of kinds that can't be read, then selects what was created and
// starts the rename of a new folder. An empty target is the root.
void MediaTreeWidget::HandleDrop(const QDropEvent* event, const project::BinFolderPtr& target,
                                 bool intoNewFolder) {
    // A drop from another program may arrive before the news that the application is active.
    m_d->applicationActive = true;
    const QMimeData* data = event != nullptr ? event->mimeData() : nullptr;
    if (data == nullptr || !m_d->model)
        return;
    const bool copy = event->dropAction() == Qt::CopyAction;
    kcore::KtList<kcore::KtID> ids;
    kcore::KtID newFolder;
    QStringList notRead;
    // When the transfer refuses folders nested too deeply, the project is unchanged, so the
    // message is all that is needed and the selection stays as it was.
    try {
        if (data->hasFormat(MediaTreeMimeType()))
            newFolder = MediaTransfer::DropMediaItems(m_d->model, data, target, intoNewFolder, copy, ids);
        else if (data->hasUrls())
            newFolder = MediaTransfer::DropFiles(m_d->model, data, target, intoNewFolder, ids, &notRead);
        else
            return;
    } catch (const FoldersTooDeep&) {
        TellFoldersTooDeep(this);
        return;
    }
    TellKindsNotRead(this, notRead);
    AbstractMediaWidget* renamed = nullptr;
    // The identifier is null unless a new folder was asked for and made. The folder is opened so
    // that the dropped items are visible in it, and it joins the identifiers to select.
    if (!newFolder.IsNull()) {
        if (const project::BinFolderPtr folder = m_d->model->FindBinFolder(newFolder)) {
            folder->SetExpanded(true);
            Notify(DataTypeBinFolder, newFolder, DataFieldFolderExpanded);
        }
        renamed = WidgetByID(newFolder);
        ids.Append(newFolder);
    }
    // Moved bin items aren't reported as created. After a plain move the list is therefore empty,
    // and the current selection is kept.
    if (!ids.IsEmpty())
        SelectItems(ids);
    // After the selection: the current row takes the focus, which would end the rename at once.
    if (renamed != nullptr)
        renamed->SetRenaming(false);
}

void MediaTreeWidget::SlotFolderDropEvent(const QDropEvent* event, const kcore::KtID& folderId) {
    const project::BinFolderPtr folder = m_d->model ? m_d->model->FindBinFolder(folderId) : nullptr;
    if (!folder)
        return;
    // Opened before the drop, so that the rows arriving in the folder can be seen and scrolled to
    // when HandleDrop selects them.
    folder->SetExpanded(true);
    Notify(DataTypeBinFolder, folderId, DataFieldFolderExpanded);
    HandleDrop(event, folder, false);
}

void MediaTreeWidget::SlotItemsDroppedOnHeader(const QDropEvent* event) {
    HandleDrop(event, project::BinFolderPtr(), false);
}

// Handles drags for three kinds of watched widget: the viewport, the two panel buttons and the
// folder rows. Returning true ends the event here; other events go on to the base filter.
bool MediaTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool dragEvent = type == QEvent::DragEnter || type == QEvent::DragMove ||
                           type == QEvent::DragLeave || type == QEvent::Drop;
    if (!dragEvent)
        return AbstractTreeWidget::eventFilter(watched, event);
    if (watched == viewport()) {
        switch (type) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            // Only the kind of data is tested, not the position. A refused enter event means that
            // Qt sends no moves for this drag, so a drag entering over a row's content could never
            // go on to a free spot.
            if (CanAcceptDrag(enter)) {
                enter->accept();
                return true;
            }
            enter->ignore();
            break;
        }
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (CanDropAt(move)) {
                AutoScroll(move->position().toPoint());
                SetOverlayShown(true);
                move->accept();
                return true;
            }
            SetOverlayShown(false);
            move->ignore();
            // The base would scroll for a drop that is refused here.
            return QObject::eventFilter(watched, event);
        }
        case QEvent::DragLeave:
            SetOverlayShown(false);
            event->accept();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop isn't followed by a leave event, so the overlay has to be taken down here,
            // before it is known whether the drop is accepted.
            SetOverlayShown(false);
            if (CanDropMedia(viewport(), drop)) {
                drop->accept();
                HandleDrop(drop, project::BinFolderPtr(), false);
                return true;
            }
            drop->ignore();
            break;
        }
        default:
            break;
        }
        return AbstractTreeWidget::eventFilter(watched, event);
    }
    const QString name = watched->objectName();
    if (name == QLatin1String(kTrashButton) || name == QLatin1String(kNewFolderButton)) {
        const bool newFolderButton = name == QLatin1String(kNewFolderButton);
        auto* drop = static_cast<QDropEvent*>(event);
        switch (type) {
        case QEvent::DragEnter:
            if (CanAcceptButtonDrag(drop, newFolderButton)) {
                // Dropping on the trash is never a copy, whatever keys are held, so the action is
                // set to a move here and again on each move event.
                if (!newFolderButton)
                    drop->setDropAction(Qt::MoveAction);
                drop->accept();
                return true;
            }
            drop->ignore();
            break;
        case QEvent::DragMove:
            if (!newFolderButton)
                drop->setDropAction(Qt::MoveAction);
            else if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls())
                drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        case QEvent::DragLeave:
            // A QDragLeaveEvent isn't a QDropEvent, so this case must go through event and not
            // through drop.
            event->accept();
            return true;
        case QEvent::Drop:
            if (CanDropMedia(qobject_cast<QWidget*>(watched), drop)) {
                drop->accept();
                if (newFolderButton) {
                    HandleDrop(drop, project::BinFolderPtr(), true);
                } else {
                    // The trash reads nothing from the payload and leaves the removal to the
                    // receivers of the signal. It bypasses HandleDrop, so it has to mark the
                    // application active itself.
                    m_d->applicationActive = true;
                    emit SignalRemoveSelection();
                }
                return true;
            }
            drop->ignore();
            break;
        default:
            break;
        }
        return AbstractTreeWidget::eventFilter(watched, event);
    }
    // The event's position is relative to the row widget, so the cursor's global position is
    // mapped to the tree instead. The event isn't consumed: after the scroll it goes on to the
    // base filter below.
    if (name == QLatin1String(kFolderRow) && type == QEvent::DragMove)
        AutoScroll(mapFromGlobal(QCursor::pos()));
    return AbstractTreeWidget::eventFilter(watched, event);
}

// --- property windows and their results ----------------------------------------------------------

void MediaTreeWidget::SlotShowAssetProperties(const kcore::KtID& id) {
    // Both the row and the asset must exist. The type of the row then picks the dialog and the
    // class the asset is cast to; a folder has no dialog here and returns.
    TreeWidgetItem* row = ItemByID(id);
    const project::AssetPtr asset = m_d->model ? m_d->model->FindAsset(id) : nullptr;
    if (row == nullptr || !asset)
        return;
    SelectItem(id);
    const project::ProjectPtr project = m_d->model->Project();
    const OxelDocumentPtr document = m_d->model->Document();
    QDialog* dialog = nullptr;
    switch (static_cast<int>(row->Type())) {
    case DataTypeMediaAsset: {
        // The preview state is known only to the row's widget. WidgetByID makes one if needed, and
        // zeros are passed if there still is none.
        const auto* widget = dynamic_cast<MediaAssetTreeWidget*>(WidgetByID(id));
        auto* window = new MediaSettingsDialog(std::static_pointer_cast<project::MediaAsset>(asset), project,
                                               document, widget ? widget->PreviewStatus() : 0,
                                               widget ? widget->PreviewKind() : 0, this);
        connect(window, &MediaSettingsDialog::SignalFinished, this,
                &MediaTreeWidget::SlotEditMediaAssetProperties);
        dialog = window;
        break;
    }
    case DataTypeImageAsset: {
        const auto* widget = dynamic_cast<ImageAssetTreeWidget*>(WidgetByID(id));
        auto* window = new ImageSettingsDialog(std::static_pointer_cast<project::ImageAsset>(asset), project,
                                               document, widget ? widget->FileStatus() : 0,
                                               widget ? widget->PreviewStatus() : 0, this);
        connect(window, &ImageSettingsDialog::SignalFinished, this,
                &MediaTreeWidget::SlotEditImageAssetProperties);
        dialog = window;
        break;
    }
    case DataTypeSolidAsset: {
        auto* window =
            new PlaneSettingsDialog(project, std::static_pointer_cast<project::SolidAsset>(asset), this);
        connect(window, &PlaneSettingsDialog::SignalFinished, this,
                &MediaTreeWidget::SlotEditSolidAssetProperties);
        dialog = window;
        break;
    }
    case DataTypeCompositionAsset: {
        auto* window = new CompositionSettingsDialog(project, asset, true, this);
        connect(window, &CompositionSettingsDialog::SignalFinished, this,
                &MediaTreeWidget::SlotEditCompositionAssetProperties);
        dialog = window;
        break;
    }
    default:
        return;
    }
    // open() returns at once, so the results arrive later through the SignalFinished connections
    // made above.
    dialog->open();
}

// Like the three slots after it, this runs when a dialog finishes. It gets an identifier and not
// the asset, so MediaModel has to find the object again when the edit is made.
void MediaTreeWidget::SlotEditMediaAssetProperties(const kcore::KtID& id, common::MediaAssetInfo info) {
    MediaModel::EditMedia(m_d->model, id, info);
}

void MediaTreeWidget::SlotEditImageAssetProperties(const kcore::KtID& id, common::ImageAssetInfo info) {
    MediaModel::EditImage(m_d->model, id, info);
}

void MediaTreeWidget::SlotEditSolidAssetProperties(const kcore::KtID& id, common::SolidAssetInfo info) {
    MediaModel::EditPlane(m_d->model, id, info);
}

void MediaTreeWidget::SlotEditCompositionAssetProperties(const kcore::KtID& id,
                                                         common::CompositionAssetInfo info) {
    MediaModel::EditComposition(m_d->model, id, info, true);
}

void MediaTreeWidget::SlotMakeCompositeFromAsset(const kcore::KtID& asset,
                                                 common::CompositionAssetInfo info) {
    // TargetFolder reads the selection, so it has to be evaluated before SelectItem replaces that
    // selection with the new composition. The composition is opened last, once it has been created
    // and selected.
    const kcore::KtID id = MediaModel::MakeCompositeShot(m_d->model, info, TargetFolder(), asset, true);
    SelectItem(id);
    if (m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitOpenComposition(id);
}

// The dialog's identifier is ignored, because the composition is only created here and gets its
// identifier from CreateComposition.
void MediaTreeWidget::SlotInsertCompositionAssetFromDialog(const kcore::KtID&,
                                                           common::CompositionAssetInfo info) {
    const kcore::KtID id = MediaModel::CreateComposition(m_d->model, info, TargetFolder(), true);
    SelectItem(id);
    if (m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitOpenComposition(id);
}

void MediaTreeWidget::SlotInsertSolidAssetFromDialog(const kcore::KtID&, common::SolidAssetInfo info) {
    // The argument is evaluated first, so the plane goes to the folder selected up to now and then
    // becomes the selection.
    SelectItem(MediaModel::CreatePlane(m_d->model, info, TargetFolder()));
}

} // namespace oxel::ui::media
