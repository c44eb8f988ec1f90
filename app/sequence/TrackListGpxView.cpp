/*
 * Runs the column of track headers for one kind of track, video or audio, chosen by the view type.
 * User actions such as a drop or a menu choice push commands, and headers are created, deleted and
 * restacked only when the model's notifications come back through OnInserted, OnRemoved and
 * OnDataChanged. The mouse, drag and menu handlers share the state in Private, where tracks are
 * remembered mostly by ID, because a header can disappear while a drag or menu runs its own event
 * loop.
 */
#include <sequence/TrackListGpxView.h>

#include <sequence/SequenceTools.h>
#include <sequence/TrackCommands.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TrackHeaderWidgets.h>

#include <kit/ModalRunners.h>
#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/UserPrompts.h>
#include <propertytree/InLineEdit.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHash>
#include <QIODevice>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include <stdexcept>

namespace oxel::ui::sequence {

// Video and audio tracks have separate formats, so a header dragged over the column of the other
// kind is refused by its format alone.
QString VideoTrackMimeType() {
    return common::DragMimeType(common::DragKind::SequenceVideoTrack);
}

QString AudioTrackMimeType() {
    return common::DragMimeType(common::DragKind::SequenceAudioTrack);
}

namespace {

constexpr int kIdle = 10;
constexpr int kValidDrop = 13;

// The common header class knows no track, so the concrete class is found by dynamic_cast. A null
// header gives a null track.
project::SequenceTrackPtr TrackOf(const TrackGpxWidget* header) {
    if (const auto* video = dynamic_cast<const VideoTrackGpxWidget*>(header))
        return video->Data();
    if (const auto* audio = dynamic_cast<const AudioTrackGpxWidget*>(header))
        return audio->Data();
    return nullptr;
}

} // namespace

struct TrackListGpxView::Private {
    TrackListGpxView* view = nullptr;
    // Keyed by track ID. The pointers stay valid because OnRemoved takes a header out of its hash
    // before deleting it.
    QHash<kcore::KtID, VideoTrackGpxWidget*> videoHeaders;
    QHash<kcore::KtID, AudioTrackGpxWidget*> audioHeaders;
    // Made by the first UpdateTrackHeaders call that finds a model, and null until then.
    ProxyTrackGpxItem* proxyItem = nullptr;
    // Becomes kValidDrop in DragMove and returns to kIdle when the drag leaves or ends.
    // scrollContentsBy reads it to decide whether a drop marker needs moving.
    int dropState = kIdle;
    // The point (-1, -1) marks a drag that was given up; no new one starts until the next left
    // press stores a real position.
    QPoint pressPos{0, 0};
    kcore::KtID pressedTrackId;
    // While this is set, mouse moves do not start a drag, so text can be selected in the name
    // field.
    kcore::KtID renamingTrackId;
    bool dropAbove = true;
    // Set by DragEnter once the data is accepted. While it is null, DragMove and Drop refuse.
    project::SequenceTrackPtr draggedTrack;
    QMenu* menu = nullptr;
    QAction* insertAction = nullptr;
    QAction* renameAction = nullptr;
    QAction* deleteAction = nullptr;

    bool IsVideo() const { return view->ViewType() == VideoHeaders; }
    SequenceModelPtr Model() const { return std::static_pointer_cast<SequenceModel>(view->Model()); }
    QString MimeType() const { return IsVideo() ? VideoTrackMimeType() : AudioTrackMimeType(); }

    // A snapshot in list order, empty when there is no model or no sequence. The rest of the view
    // can thus handle both kinds of track alike.
    std::vector<project::SequenceTrackPtr> Tracks() const {
        std::vector<project::SequenceTrackPtr> tracks;
        const SequenceModelPtr model = Model();
        const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
        if (!sequence)
            return tracks;
        if (IsVideo())
            for (const project::VideoTrackPtr& track : sequence->VideoTracks())
                tracks.push_back(track);
        else
            for (const project::AudioTrackPtr& track : sequence->AudioTracks())
                tracks.push_back(track);
        return tracks;
    }
    // Compares shared pointers, so it finds the track object itself, not one with an equal name. A
    // track outside the list is an error here, not -1.
    int IndexOf(const project::SequenceTrackPtr& track) const {
        const auto tracks = Tracks();
        const auto it = std::find(tracks.begin(), tracks.end(), track);
        if (it == tracks.end())
            throw std::logic_error("Index invalid");
        return int(it - tracks.begin());
    }
    TrackGpxWidget* HeaderAt(const QPointF& scenePoint) const {
        // The topmost item at the point may be something inside a header, so the loop climbs the
        // parents until it meets a header or runs out.
        QGraphicsItem* item = view->itemAt(view->mapFromScene(scenePoint));
        // The type number alone decides the cast. VideoTrackGpxItem and AudioTrackGpxItem report
        // the same numbers, so those rows must not be put into this view's scene.
        for (; item; item = item->parentItem())
            if (item->type() == VideoTrackGpxWidget::ItemType ||
                item->type() == AudioTrackGpxWidget::ItemType)
                return static_cast<TrackGpxWidget*>(static_cast<QGraphicsProxyWidget*>(item));
        return nullptr;
    }
    QPoint DropMarkerPosition(const QPointF& scenePoint) const {
        TrackGpxWidget* header = HeaderAt(scenePoint);
        // Beyond the headers the marker attaches to the last track, since a drop there moves the
        // track to the end of the list.
        if (!header) {
            const auto tracks = Tracks();
            if (!tracks.empty())
                header = view->HeaderOfTrack(tracks.back()->ID());
        }
        // With no header at all the result is a null point.
        if (!header)
            return QPoint();
        const QRectF r = header->sceneBoundingRect();
        const QPointF corner = dropAbove ? r.topLeft() : r.bottomLeft();
        // Converts from scene to viewport and then to screen coordinates, which the receivers of
        // SignalValidDrop get.
        return view->viewport()->mapToGlobal(view->mapFromScene(corner));
    }
    void EndRenameOutside(const QPointF& scenePoint) {
        TrackGpxWidget* header = view->HeaderOfTrack(renamingTrackId);
        if (!header)
            return;
        // The leftmost 25 units, where the state button is laid out, count as outside: a press on
        // the button ends the rename, a press on the name does not.
        if (!header->sceneBoundingRect().adjusted(25, 0, 0, 0).contains(scenePoint)) {
            header->NameEdit()->RevertEdit();
            renamingTrackId = kcore::KtID();
        }
    }
    void EndRename() {
        if (TrackGpxWidget* header = view->HeaderOfTrack(renamingTrackId)) {
            header->NameEdit()->RevertEdit();
            renamingTrackId = kcore::KtID();
        }
    }
    // Looks the header up by ID, so a null ID or a track whose header is gone does nothing.
    // Callers rely on this after a drag or a menu.
    void SetHighlighted(const kcore::KtID& track, bool highlighted) const {
        if (TrackGpxWidget* header = view->HeaderOfTrack(track))
            header->HeaderWidget()->SetHighlighted(highlighted);
    }
    void UpdateTrackHeaders();
    template <typename Header, typename Track>
    void Insert(QHash<kcore::KtID, Header*>& headers, const kcore::KtID& id);
    bool DragEnter(QDragEnterEvent* event);
    bool DragMove(QDragMoveEvent* event);
    bool Drop(QDropEvent* event);
    void ConnectRenameEnd(TrackGpxWidget* header, const kcore::KtID& id);
};

// Brings the row heights up to date and stacks the headers in the order of the model's list. It is
// called after each change of order, number or height.
void TrackListGpxView::Private::UpdateTrackHeaders() {
    const SequenceModelPtr model = Model();
    if (!model)
        return;
    // The empty row beyond the last track is made once and kept hidden.
    if (!proxyItem) {
        proxyItem =
            new ProxyTrackGpxItem(model, IsVideo() ? common::DataTypeVideoTrack : common::DataTypeAudioTrack);
        proxyItem->setParentItem(view->RootItem());
        proxyItem->hide();
    }
    QList<QGraphicsItem*> items;
    // A track without a header yet is passed over, so this can run after each single insertion
    // while other headers are still to come.
    for (const project::SequenceTrackPtr& track : Tracks()) {
        if (IsVideo()) {
            if (VideoTrackGpxWidget* header = videoHeaders.value(track->ID(), nullptr)) {
                header->RefreshField(common::DataFieldSequencePreviewSize);
                items.append(header);
            }
        } else if (AudioTrackGpxWidget* header = audioHeaders.value(track->ID(), nullptr)) {
            header->RefreshField(common::DataFieldSequencePreviewSize);
            items.append(header);
        }
    }
    // The row computes its size from the model, so the scene must be told of a possible change
    // before the items are stacked.
    proxyItem->SizeChanged();
    items.append(proxyItem);
    view->StackItems(items, IsVideo() ? StackUpwards : StackDownwards);
}

void TrackListGpxView::Private::ConnectRenameEnd(TrackGpxWidget* header, const kcore::KtID& id) {
    // A finished edit ends the rename, so that the header can be dragged again.
    QObject::connect(header->NameEdit(), &QLineEdit::editingFinished, view, [this, id] {
        // The test matters when another rename has begun meanwhile: a late signal from this header
        // must not end that one.
        if (renamingTrackId == id)
            renamingTrackId = kcore::KtID();
    });
}

template <typename Header, typename Track>
void TrackListGpxView::Private::Insert(QHash<kcore::KtID, Header*>& headers, const kcore::KtID& id) {
    const SequenceModelPtr model = Model();
    // The cast is unchecked; OnInserted picks the template arguments by the notified type and so
    // guarantees the kind.
    auto* header = new Header(std::static_pointer_cast<Track>(model->GetTrack(id)), model, nullptr);
    header->setParentItem(view->RootItem());
    // The header must be in the hash before UpdateTrackHeaders runs, because stacking finds
    // headers there and would leave this one out.
    headers.insert(id, header);
    ConnectRenameEnd(header, id);
    UpdateTrackHeaders();
}

// --- construction --------------------------------------------------------------------------------

TrackListGpxView::TrackListGpxView(int viewType, QWidget* parent)
    : AbstractTimelineGpxView(viewType, 0, parent), m_d(std::make_unique<Private>()) {
    // Private reaches the model and the headers through this pointer, so it is set before anything
    // else uses them.
    m_d->view = this;
    m_d->menu = new QMenu(this);
    m_d->insertAction = m_d->menu->addAction(tr("Insert Track"));
    m_d->renameAction = m_d->menu->addAction(tr("Rename Track"));
    m_d->deleteAction = m_d->menu->addAction(tr("Delete Track"));
    if (viewType == VideoHeaders)
        setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    else if (viewType == AudioHeaders)
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Two filters are needed: drag events go to the viewport, while the loss of focus that ends a
    // rename is watched on the view itself.
    viewport()->installEventFilter(this);
    installEventFilter(this);
    setMouseTracking(false);
    SetRootItem(nullptr);
    // 200 is the fixed width of a header widget.
    if (auto* root = dynamic_cast<QGraphicsRectItem*>(RootItem()))
        root->setRect(0, 0, 200, 0);
    setAcceptDrops(true);
}

TrackListGpxView::~TrackListGpxView() = default;

// A null ID gives null at once, so callers may pass a cleared pressed or renaming ID. Both hashes
// are searched, since the caller need not know the track's kind.
TrackGpxWidget* TrackListGpxView::HeaderOfTrack(const kcore::KtID& track) const {
    if (track.IsNull())
        return nullptr;
    if (VideoTrackGpxWidget* header = m_d->videoHeaders.value(track, nullptr))
        return header;
    return m_d->audioHeaders.value(track, nullptr);
}

QMenu* TrackListGpxView::ContextMenu() const {
    return m_d->menu;
}

QAction* TrackListGpxView::InsertAction() const {
    return m_d->insertAction;
}

QAction* TrackListGpxView::RenameAction() const {
    return m_d->renameAction;
}

QAction* TrackListGpxView::DeleteAction() const {
    return m_d->deleteAction;
}

// --- notifications -------------------------------------------------------------------------------

void TrackListGpxView::OnInserted(const common::CommonModel::Notification& n) {
    // The model announces tracks of both kinds; a view builds headers for its own kind and ignores
    // the other.
    if (n.type == common::DataTypeVideoTrack && m_d->IsVideo())
        m_d->Insert<VideoTrackGpxWidget, project::VideoTrack>(m_d->videoHeaders, n.id);
    else if (n.type == common::DataTypeAudioTrack && !m_d->IsVideo())
        m_d->Insert<AudioTrackGpxWidget, project::AudioTrack>(m_d->audioHeaders, n.id);
}

void TrackListGpxView::OnRemoved(const common::CommonModel::Notification& n) {
    TrackGpxWidget* header = nullptr;
    // take() also removes the entry, so the restacking below cannot reach the deleted header. For
    // an unknown ID it gives null, and nothing more happens.
    if (n.type == common::DataTypeVideoTrack)
        header = m_d->videoHeaders.take(n.id);
    else if (n.type == common::DataTypeAudioTrack)
        header = m_d->audioHeaders.take(n.id);
    if (!header)
        return;
    // A rename or press of a track that is gone must not hold up later drags.
    if (m_d->renamingTrackId == n.id)
        m_d->renamingTrackId = kcore::KtID();
    if (m_d->pressedTrackId == n.id)
        m_d->pressedTrackId = kcore::KtID();
    // removeItem hands ownership back to the caller, which is why the delete follows.
    if (header->scene())
        header->scene()->removeItem(header);
    delete header;
    m_d->UpdateTrackHeaders();
}

void TrackListGpxView::OnDataChanged(const common::CommonModel::Notification& n) {
    switch (n.type) {
    case common::DataTypeSequence:
        // The preview size sets the row height, so the headers are restacked first and the view
        // then scrolls to the new bottom edge for video, or the top edge for audio.
        if (n.field == common::DataFieldSequencePreviewSize) {
            m_d->UpdateTrackHeaders();
            centerOn(0, m_d->IsVideo() ? sceneRect().bottom() : sceneRect().top());
        }
        break;
    case common::DataTypeVideoTrack:
        // A new position affects the whole column, so it is restacked; other fields concern a
        // single header, which refreshes itself.
        if (n.field == common::DataFieldVideoTrackIndex)
            m_d->UpdateTrackHeaders();
        else if (VideoTrackGpxWidget* header = m_d->videoHeaders.value(n.id, nullptr))
            header->RefreshField(n.field);
        break;
    case common::DataTypeAudioTrack:
        if (n.field == common::DataFieldAudioTrackIndex)
            m_d->UpdateTrackHeaders();
        else if (AudioTrackGpxWidget* header = m_d->audioHeaders.value(n.id, nullptr))
            header->RefreshField(n.field);
        break;
    default:
        break;
    }
}

// --- painting and scrolling ----------------------------------------------------------------------

void TrackListGpxView::paintEvent(QPaintEvent* event) {
    AbstractTimelineGpxView::paintEvent(event);
    // A scroll area is painted on its viewport. The line is drawn after the base class so that the
    // scene does not cover it.
    QPainter painter(viewport());
    painter.setPen(common::BorderGreyPen());
    painter.drawLine(0, 0, 0, height());
}

void TrackListGpxView::scrollContentsBy(int dx, int dy) {
    AbstractTimelineGpxView::scrollContentsBy(dx, dy);
    // Automatic scrolling moves the headers under a resting pointer without a drag event, so the
    // marker is placed again from the cursor's current position.
    if (m_d->dropState == kValidDrop)
        emit SignalValidDrop(m_d->DropMarkerPosition(mapToScene(viewport()->mapFromGlobal(QCursor::pos()))));
}

// --- the drag of a header ------------------------------------------------------------------------

void TrackListGpxView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF scenePoint = mapToScene(event->position().toPoint());
        // Comes before the press is recorded, so a press outside the edited name ends the rename
        // and the same press can begin a drag.
        m_d->EndRenameOutside(scenePoint);
        if (TrackGpxWidget* header = m_d->HeaderAt(scenePoint))
            if (const project::SequenceTrackPtr track = TrackOf(header))
                m_d->pressedTrackId = track->ID();
        // The starting point for the drag distance. Storing it also lifts the block that an
        // abandoned drag leaves behind.
        m_d->pressPos = event->position().toPoint();
    }
    AbstractTimelineGpxView::mousePressEvent(event);
}

void TrackListGpxView::mouseReleaseEvent(QMouseEvent* event) {
    m_d->pressedTrackId = kcore::KtID();
    AbstractTimelineGpxView::mouseReleaseEvent(event);
}

void TrackListGpxView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    TrackGpxWidget* header = HeaderOfTrack(m_d->pressedTrackId);
    const bool rubberBand = RubberBand() && RubberBand()->isVisible();
    // A drag starts only with the left button held, no rename or rubber band active, a header
    // pressed and enough distance covered. With a start distance of 10, a move by (4, 5) counts 9
    // and does nothing, while (6, 5) counts 11 and starts it.
    if (!(event->buttons() & Qt::LeftButton) || !m_d->renamingTrackId.IsNull() || rubberBand ||
        m_d->pressPos == QPoint(-1, -1) ||
        (pos - m_d->pressPos).manhattanLength() < QApplication::startDragDistance() || !header) {
        AbstractTimelineGpxView::mouseMoveEvent(event);
        return;
    }
    // A single track has no other place to go, so the move ends here without a drag.
    if (m_d->Tracks().size() == 1)
        return;
    header->NameEdit()->RevertEdit();
    const project::SequenceTrackPtr track = TrackOf(header);
    const kcore::KtID id = track->ID();
    header->HeaderWidget()->SetHighlighted(true);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // DragEnter sets the same stream version when it reads; the two must stay equal or the
        // reference may not decode.
        stream.setVersion(SequenceTools::kTransferStreamVersion);
        SequenceTools::WriteTrackReference(m_d->Model(), track, stream, SequenceTools::ByReference);
    }
    auto* mime = new QMimeData;
    // The format depends on the view's kind, and the drag object takes ownership of the mime data.
    mime->setData(m_d->MimeType(), bytes);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The drop may move or remove headers: nothing is held across the drag but the identifier.
    if (common::ExecDrag(*drag, Qt::MoveAction, Qt::MoveAction) == Qt::IgnoreAction) {
        // The button may still be down after a refused drag, and this point keeps the next move
        // from starting another. The highlight is cleared here because Drop clears it only for a
        // drag it accepts.
        m_d->pressPos = QPoint(-1, -1);
        m_d->SetHighlighted(id, false);
    }
    // Needed for both outcomes, since a drag can end without a DragLeave reaching this view.
    m_d->dropState = kIdle;
    StopAutoScroll();
}

bool TrackListGpxView::Private::DragEnter(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasFormat(MimeType())) {
        // Forgets the track of an earlier drag, so that the following DragMove and Drop refuse
        // this one too.
        draggedTrack.reset();
        return false;
    }
    const QByteArray bytes = mime->data(MimeType());
    QDataStream stream(bytes);
    stream.setVersion(SequenceTools::kTransferStreamVersion);
    project::SequenceTrackPtr track;
    const SequenceModelPtr model = Model();
    // The tests run in this order because the later ones need the model and the decoded track. The
    // last compares the track's kind with the view's, besides the format already checked.
    if (!model || SequenceTools::ReadTrackReference(model, stream, track) != SequenceTools::TransferOk ||
        !track || (track->Type() == project::TrackType_Video) != IsVideo()) {
        draggedTrack.reset();
        return false;
    }
    draggedTrack = track;
    view->StartAutoScroll(ScrollModeScrollOnly, 10);
    event->acceptProposedAction();
    return true;
}

// Returning true means that the event has been dealt with, even where it was ignored as an invalid
// place; false leaves it to eventFilter to ignore it.
bool TrackListGpxView::Private::DragMove(QDragMoveEvent* event) {
    if (!draggedTrack || !event->mimeData() || !event->mimeData()->hasFormat(MimeType()))
        return false;
    const QPointF scenePoint = view->mapToScene(event->position().toPoint());
    if (TrackGpxWidget* target = HeaderAt(scenePoint)) {
        const project::SequenceTrackPtr track = TrackOf(target);
        // A track dropped on itself would not move, so the marker is hidden and the place refused.
        if (track == draggedTrack) {
            emit view->SignalInvalidDrop();
            event->ignore();
            return true;
        }
        dropAbove = IndexOf(draggedTrack) < IndexOf(track);
    } else {
        const auto tracks = Tracks();
        // Beyond the headers a drop means the end of the list, which the last track already holds.
        if (!tracks.empty() && tracks.back() == draggedTrack) {
            event->ignore();
            emit view->SignalInvalidDrop();
            return true;
        }
    }
    dropState = kValidDrop;
    emit view->SignalValidDrop(DropMarkerPosition(scenePoint));
    event->acceptProposedAction();
    return true;
}

bool TrackListGpxView::Private::Drop(QDropEvent* event) {
    view->StopAutoScroll();
    // Hides the marker before anything can return early, so it does not stay on screen after a
    // refused drop.
    emit view->SignalInvalidDrop();
    if (!draggedTrack || !event->mimeData() || !event->mimeData()->hasFormat(MimeType()))
        return false;
    const QPointF scenePoint = view->mapToScene(event->position().toPoint());
    const TrackGpxWidget* target = HeaderAt(scenePoint);
    // MoveTrackCmd counts positions as they are after the move, so the end is size minus one: with
    // four tracks, a drop beyond the headers gives 3. A drop on a header gives the track that
    // header's present position.
    const int index = target ? IndexOf(TrackOf(target)) : int(Tracks().size()) - 1;
    // Empties the member before the command runs, so the finished drag leaves no track behind for
    // the next one.
    const project::SequenceTrackPtr dragged = std::exchange(draggedTrack, nullptr);
    if (event->dropAction() == Qt::MoveAction)
        common::CommandProcessor::Instance().Push(new MoveTrackCmd(Model(), dragged, index));
    SetHighlighted(dragged->ID(), false);
    event->acceptProposedAction();
    return true;
}

bool TrackListGpxView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusOut:
        // Losing focus ends a rename. The event is not consumed but goes on to the base class.
        if (watched == this)
            m_d->EndRename();
        break;
    // Headers take no other drags: a refused drag is refused here, before the scene would take it.
    case QEvent::DragEnter:
        if (!m_d->DragEnter(static_cast<QDragEnterEvent*>(event)))
            event->ignore();
        // True in both cases, so neither an accepted nor a refused drag reaches the view's own
        // handlers or the scene.
        return true;
    case QEvent::DragMove:
        if (!m_d->DragMove(static_cast<QDragMoveEvent*>(event)))
            event->ignore();
        return true;
    case QEvent::DragLeave:
        // From here on scrolling no longer places a marker.
        m_d->dropState = kIdle;
        emit SignalInvalidDrop();
        event->accept();
        return true;
    case QEvent::Drop:
        if (!m_d->Drop(static_cast<QDropEvent*>(event)))
            event->ignore();
        return true;
    default:
        break;
    }
    return AbstractTimelineGpxView::eventFilter(watched, event);
}

// --- the context menu ----------------------------------------------------------------------------

void TrackListGpxView::contextMenuEvent(QContextMenuEvent* event) {
    const SequenceModelPtr model = m_d->Model();
    if (!model || !model->GetEditorSequence())
        return;
    // The actions are reused for each menu, so their state is set anew: inserting needs no header,
    // renaming and deleting need one under the pointer.
    m_d->renameAction->setEnabled(false);
    m_d->deleteAction->setEnabled(false);
    m_d->insertAction->setEnabled(true);
    setFocus(Qt::MouseFocusReason);
    TrackGpxWidget* header = m_d->HeaderAt(mapToScene(event->pos()));
    project::SequenceTrackPtr track = header ? TrackOf(header) : nullptr;
    // Stays null for a click beside the headers, which makes the later look-up and highlight calls
    // do nothing.
    const kcore::KtID id = track ? track->ID() : kcore::KtID();
    if (track) {
        header->HeaderWidget()->SetHighlighted(true);
        m_d->renameAction->setEnabled(true);
        // The last remaining track cannot be deleted from this menu.
        m_d->deleteAction->setEnabled(m_d->Tracks().size() != 1);
    }
    QAction* chosen = common::ExecMenu(*m_d->menu, event->globalPos());
    // A disabled action counts as no choice.
    if (chosen && !chosen->isEnabled())
        chosen = nullptr;
    // The menu ran a loop of its own: the header may have gone meanwhile.
    header = HeaderOfTrack(id);
    // Without its header the track is dropped from the choice: an insertion then appends, and
    // deleting or renaming does nothing.
    if (!header)
        track.reset();
    if (chosen == m_d->insertAction) {
        const int count = int(m_d->Tracks().size());
        // The new track goes after the clicked one. With three tracks, a click on index 1 gives 2,
        // and a click beside the headers gives 3, which appends.
        const int index = track ? m_d->IndexOf(track) + 1 : count;
        // The number comes from the count of tracks, not from the names in use: three video tracks
        // give "Video 4".
        const std::wstring name = (m_d->IsVideo() ? QStringLiteral("Video %1") : QStringLiteral("Audio %1"))
                                      .arg(count + 1)
                                      .toStdWString();
        const project::EditorSequencePtr sequence = model->GetEditorSequence();
        const project::SequenceTrackPtr made =
            m_d->IsVideo() ? project::SequenceTrackPtr(project::VideoTrack::Create(sequence, name))
                           : project::SequenceTrackPtr(project::AudioTrack::Create(sequence, name));
        common::CommandProcessor::Instance().Push(new InsertTrackCmd(model, made, index));
    } else if (chosen == m_d->deleteAction && track) {
        const std::uint32_t objects = track->Objects().Count();
        bool confirmed = true;
        // An empty track is deleted without a question.
        if (!track->Objects().IsEmpty())
            confirmed =
                common::AskQuestion(this,
                                    tr("The track '%1' contains %2 object(s) that will also be deleted.\n\n"
                                       "Delete the track?")
                                        .arg(QString::fromStdWString(track->Name()))
                                        .arg(objects),
                                    QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
        if (confirmed) {
            common::ScopedTransaction transaction(tr("Delete Track"));
            // Passes the ID, so the command looks up the track, its position and its links now,
            // after the question has been answered.
            common::CommandProcessor::Instance().Push(new RemoveTrackCmd(model, id));
        }
    } else if (chosen == m_d->renameAction && header) {
        // Set before the editor opens, so that dragging is blocked from the start of the rename.
        m_d->renamingTrackId = id;
        header->NameEdit()->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    }
    // Goes by ID again, because the commands above may have deleted the header.
    m_d->SetHighlighted(id, false);
}

} // namespace oxel::ui::sequence
