/*
 * Keeps spans of frames placed on a timeline and lets the user drag their edges or body through
 * handle items. A drag moves a handle; its itemChange turns the pixel position into a frame, has
 * the owner snap and constrain it and, for live owners, writes the frame back, which repositions
 * the handles. BeginDrag comes before the moves, Release commits a changed frame, and EndDrag
 * closes the drag. Object and handles are siblings under one parent item, so the object deletes
 * its handles itself and a dying handle clears its slot in the object.
 */
#include <common/timeline/AbstractTrackObject.h>

#include <common/timeline/AbstractTimelineGpxView.h>
#include <kit/Theme.h>

#include <project/TimeCode.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace oxel::ui::common {

namespace {

constexpr double kMinimumHandleWidth = 10.0;

// The context string is the key under which translations are looked up, so changing it drops these
// texts back to the source language.
QString Tr(const char* text) {
    return QCoreApplication::translate("TrackObjectHandleItem", text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// AbstractTrackObject

struct AbstractTrackObject::Private {
    AbstractTimelineGpxView* view = nullptr;
    int flags = 0;
    TrackObjectHandleItem* startHandle = nullptr;
    TrackObjectHandleItem* bodyHandle = nullptr;
    TrackObjectHandleItem* endHandle = nullptr;
    int startFrame = 0;
    int endFrame = 0;
    int dragStartFrame = 0;
    int dragEndFrame = 0;
    QPoint offset;
    bool selectedInModel = false;
};

AbstractTrackObject::AbstractTrackObject(AbstractTimelineGpxView* view, int flags, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_d(std::make_unique<Private>()) {
    m_d->view = view;
    m_d->flags = flags;
    // A zoomed parent would stretch the object when it is drawn; with this flag it works in screen
    // pixels, and boundingRect applies the horizontal scale itself.
    setFlag(ItemIgnoresTransformations, true);
}

AbstractTrackObject::~AbstractTrackObject() {
    if (m_d->view != nullptr)
        m_d->view->RemoveSelectedTrackObject(this);
    // Deleted explicitly because their Qt parent is this object's parent, so they would otherwise
    // outlive their owner.
    DeleteHandles();
}

AbstractTimelineGpxView* AbstractTrackObject::View() const {
    return m_d->view;
}

int AbstractTrackObject::StartFrame() const {
    return m_d->startFrame;
}

// Does not compare the frame with the end: during a drag ProposedFrame clamps the edge, and other
// callers must keep the start below the end themselves.
void AbstractTrackObject::SetStartFrame(int frame) {
    m_d->startFrame = frame;
    UpdateGeometry();
}

int AbstractTrackObject::EndFrame() const {
    return m_d->endFrame;
}

void AbstractTrackObject::SetEndFrame(int frame) {
    m_d->endFrame = frame;
    UpdateGeometry();
}

int AbstractTrackObject::Length() const {
    return m_d->endFrame - m_d->startFrame;
}

void AbstractTrackObject::MoveTo(int frame) {
    // Taken before the start changes, because Length() reads it. A span of 10 to 30 moved to 50
    // becomes 50 to 70.
    const int length = Length();
    m_d->startFrame = frame;
    m_d->endFrame = frame + length;
    UpdateGeometry();
}

int AbstractTrackObject::DragStartFrame() const {
    return m_d->dragStartFrame;
}

int AbstractTrackObject::DragEndFrame() const {
    return m_d->dragEndFrame;
}

void AbstractTrackObject::BeginHandleDrag(int kind) {
    // Saved before the hook runs, so HandleDragStarted finds the old span recorded and the object
    // already selected.
    m_d->dragStartFrame = m_d->startFrame;
    m_d->dragEndFrame = m_d->endFrame;
    setSelected(true);
    HandleDragStarted(kind);
}

TrackObjectHandleItem* AbstractTrackObject::StartHandle() const {
    return m_d->startHandle;
}

void AbstractTrackObject::SetStartHandle(TrackObjectHandleItem* handle) {
    ReplaceHandle(m_d->startHandle, handle);
}

TrackObjectHandleItem* AbstractTrackObject::BodyHandle() const {
    return m_d->bodyHandle;
}

void AbstractTrackObject::SetBodyHandle(TrackObjectHandleItem* handle) {
    ReplaceHandle(m_d->bodyHandle, handle);
}

TrackObjectHandleItem* AbstractTrackObject::EndHandle() const {
    return m_d->endHandle;
}

void AbstractTrackObject::SetEndHandle(TrackObjectHandleItem* handle) {
    ReplaceHandle(m_d->endHandle, handle);
}

void AbstractTrackObject::ReplaceHandle(TrackObjectHandleItem*& slot, TrackObjectHandleItem* handle) {
    if (slot == handle)
        return;
    TrackObjectHandleItem* old = slot;
    // The slot is switched first, so code run by the removal and the delete, such as ForgetHandle,
    // no longer finds the dying handle in it.
    slot = handle;
    if (old != nullptr) {
        if (old->scene() != nullptr)
            old->scene()->removeItem(old);
        delete old;
    }
}

// Called from the handle's destructor. Qt may delete a handle together with the parent item, and
// the cleared slot then keeps DeleteHandles from deleting it a second time.
void AbstractTrackObject::ForgetHandle(const TrackObjectHandleItem* handle) {
    for (TrackObjectHandleItem** slot : {&m_d->startHandle, &m_d->bodyHandle, &m_d->endHandle})
        if (*slot == handle)
            *slot = nullptr;
}

void AbstractTrackObject::DeleteHandles() {
    SetStartHandle(nullptr);
    SetBodyHandle(nullptr);
    SetEndHandle(nullptr);
}

QPoint AbstractTrackObject::Offset() const {
    return m_d->offset;
}

// Pixels, not frames. The value is stored without moving the item; it takes effect at the next
// UpdateGeometry, for example through SetStartFrame.
void AbstractTrackObject::SetOffset(const QPoint& offset) {
    m_d->offset = offset;
}

int AbstractTrackObject::Flags() const {
    return m_d->flags;
}

bool AbstractTrackObject::IsAnyHandleDragging() const {
    for (const TrackObjectHandleItem* handle : {m_d->startHandle, m_d->bodyHandle, m_d->endHandle})
        if (handle != nullptr && handle->IsDragging())
            return true;
    return false;
}

bool AbstractTrackObject::IsSelectedInModel() const {
    return m_d->selectedInModel;
}

void AbstractTrackObject::SetSelectedInModel(bool selected) {
    m_d->selectedInModel = selected;
    if (selected && m_d->view != nullptr)
        m_d->view->AddSelectedTrackObject(this);
    SelectedInModelChanged();
    update();
}

QRectF AbstractTrackObject::boundingRect() const {
    // The result is in screen pixels: 50 frames at 40 pixels each under a scale of 0.25 give a
    // width of 500.
    const double width = FramesToPixels(Length(), kPixelsPerFrame) * sceneTransform().m11();
    const int height = parentItem() != nullptr ? static_cast<int>(parentItem()->boundingRect().height()) : 0;
    return QRectF(0, 0, width, height);
}

void AbstractTrackObject::CreateHandles() {
    // The handles get this object's parent, not the object itself, so a handle's x is its frame's
    // pixel in the same coordinates as the object's. They are created at 0 and reach their frames
    // at the next UpdateGeometry.
    SetStartHandle(
        new TrackObjectHandleItem(m_d->view, TrackObjectHandleItem::KindStart, this, parentItem()));
    SetBodyHandle(new TrackObjectHandleItem(m_d->view, TrackObjectHandleItem::KindBody, this, parentItem()));
    SetEndHandle(new TrackObjectHandleItem(m_d->view, TrackObjectHandleItem::KindEnd, this, parentItem()));
}

void AbstractTrackObject::UpdateGeometry() {
    // The offset shifts the object alone; the handles sit at the plain frame position and carry
    // offsets of their own.
    setPos(FramesToPixels(m_d->startFrame, kPixelsPerFrame) + m_d->offset.x(), m_d->offset.y());
    prepareGeometryChange();
    if (m_d->startHandle != nullptr)
        m_d->startHandle->SetFrame(m_d->startFrame);
    if (m_d->bodyHandle != nullptr)
        m_d->bodyHandle->SetFrame(m_d->startFrame);
    if (m_d->endHandle != nullptr)
        m_d->endHandle->SetFrame(m_d->endFrame);
}

// The defaults accept a proposed frame as it is; an override limits it by changing the reference.
// ProposedFrame calls these after snapping, so they have the last word.
void AbstractTrackObject::ConstrainStart(int&) {}
void AbstractTrackObject::ConstrainEnd(int&) {}
void AbstractTrackObject::ConstrainMove(int&) {}

// The second argument is for the snapped frame, which counts when an override returns true; on
// false ProposedFrame ignores it.
bool AbstractTrackObject::SnapStart(int, int&) {
    return false;
}

bool AbstractTrackObject::SnapEnd(int, int&) {
    return false;
}

bool AbstractTrackObject::SnapMove(int, int&) {
    return false;
}

void AbstractTrackObject::HandleDragStarted(int) {}
void AbstractTrackObject::HandleDragFinished(int) {}
void AbstractTrackObject::StartChanged(int) {}
void AbstractTrackObject::EndChanged(int) {}
void AbstractTrackObject::Moved(int) {}
void AbstractTrackObject::MoveCommitted() {}
void AbstractTrackObject::SelectedInModelChanged() {}

QVariant AbstractTrackObject::itemChange(GraphicsItemChange change, const QVariant& value) {
    // The object is leaving its scene for none. The handles are siblings and would stay behind, so
    // they go too, and the object needs new ones before it can be dragged by them again.
    if (change == ItemSceneChange && scene() != nullptr && value.value<QGraphicsScene*>() == nullptr) {
        DeleteHandles();
        if (m_d->view != nullptr)
            m_d->view->RemoveSelectedTrackObject(this);
    } else if (change == ItemParentHasChanged && parentItem() != nullptr) {
        for (TrackObjectHandleItem* handle : {m_d->startHandle, m_d->bodyHandle, m_d->endHandle})
            if (handle != nullptr)
                handle->setParentItem(parentItem());
    }
    return QGraphicsItem::itemChange(change, value);
}

// ---------------------------------------------------------------------------------------------
// TrackObjectHandleItem

struct TrackObjectHandleItem::Private {
    AbstractTimelineGpxView* view = nullptr;
    int flags = FollowZoom | OutsideWhenNarrow | SizeCursor | DragTooltip;
    int kind = 0;
    int anchor = AnchorCentre;
    AbstractTrackObject* owner = nullptr;
    QPixmap pixmap;
    QPixmap inactivePixmap;
    QSizeF size;
    QPoint offset;
    int pressFrame = 0;
    // Passed to the change hooks: 0 within a drag, 1 before the first one and again from Release
    // or EndDrag until the next dragged move.
    int state = 1;
    bool dragging = false;
    bool selectedInModel = false;
};

TrackObjectHandleItem::TrackObjectHandleItem(AbstractTimelineGpxView* view, int kind,
                                             AbstractTrackObject* owner, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_d(std::make_unique<Private>()) {
    m_d->view = view;
    m_d->kind = kind;
    m_d->owner = owner;
    // Without ItemSendsGeometryChanges Qt does not report position changes to itemChange, and a
    // drag would be neither snapped nor passed to the owner.
    setFlags(ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    RefreshContents();
}

void TrackObjectHandleItem::RefreshContents() {
    // Most handles have no picture: a repaint of a timeline of many objects need not prepare a
    // painter for each of them. They are still found under the pointer.
    setFlag(ItemHasNoContents, m_d->pixmap.isNull() && m_d->inactivePixmap.isNull());
}

TrackObjectHandleItem::~TrackObjectHandleItem() {
    if (m_d->view != nullptr)
        m_d->view->RemoveSelectedHandle(this);
    if (m_d->owner != nullptr)
        m_d->owner->ForgetHandle(this);
}

AbstractTimelineGpxView* TrackObjectHandleItem::View() const {
    return m_d->view;
}

int TrackObjectHandleItem::Kind() const {
    return m_d->kind;
}

AbstractTrackObject* TrackObjectHandleItem::Owner() const {
    return m_d->owner;
}

// Sets just this side of the link. The owner's slots are unchanged, and the owner deletes the
// handles in its slots alone, so a handle outside them must not outlive its owner.
void TrackObjectHandleItem::SetOwner(AbstractTrackObject* owner) {
    m_d->owner = owner;
}

int TrackObjectHandleItem::Flags() const {
    return m_d->flags;
}

void TrackObjectHandleItem::SetFlags(int flags) {
    m_d->flags = flags;
}

int TrackObjectHandleItem::Anchor() const {
    return m_d->anchor;
}

void TrackObjectHandleItem::SetAnchor(int anchor) {
    m_d->anchor = anchor;
}

QSizeF TrackObjectHandleItem::Size() const {
    return m_d->size;
}

void TrackObjectHandleItem::SetSize(const QSizeF& size) {
    m_d->size = size;
    prepareGeometryChange();
}

QPoint TrackObjectHandleItem::Offset() const {
    return m_d->offset;
}

void TrackObjectHandleItem::SetOffset(const QPoint& offset) {
    m_d->offset = offset;
    prepareGeometryChange();
}

QPixmap TrackObjectHandleItem::Pixmap() const {
    return m_d->pixmap;
}

void TrackObjectHandleItem::SetPixmap(const QPixmap& pixmap) {
    m_d->pixmap = pixmap;
    RefreshContents();
    // A size set earlier wins; otherwise the first picture gives the handle its size, and a later
    // picture of another size does not change it.
    if (!pixmap.isNull() && m_d->size.isEmpty())
        SetSize(pixmap.size());
}

QPixmap TrackObjectHandleItem::InactivePixmap() const {
    return m_d->inactivePixmap;
}

void TrackObjectHandleItem::SetInactivePixmap(const QPixmap& pixmap) {
    m_d->inactivePixmap = pixmap;
    RefreshContents();
}

int TrackObjectHandleItem::PressFrame() const {
    return m_d->pressFrame;
}

int TrackObjectHandleItem::State() const {
    return m_d->state;
}

bool TrackObjectHandleItem::IsDragging() const {
    return m_d->dragging;
}

void TrackObjectHandleItem::SetDragging(bool dragging) {
    m_d->dragging = dragging;
}

bool TrackObjectHandleItem::IsSelectedInModel() const {
    return m_d->selectedInModel;
}

void TrackObjectHandleItem::SetSelectedInModel(bool selected) {
    m_d->selectedInModel = selected;
    if (selected && m_d->view != nullptr)
        m_d->view->AddSelectedHandle(this);
    SelectedInModelChanged();
    update();
}

void TrackObjectHandleItem::SetFrame(int frame) {
    // During a drag this move passes through itemChange, so the frame can be snapped or limited
    // like a pointer move.
    setPos(FramesToPixels(frame, kPixelsPerFrame), 0);
    // Runs even if setPos found nothing to move, so one step of a live drag can call
    // PositionChanged twice, and overrides have to bear that.
    if (m_d->dragging)
        PositionChanged(m_d->state);
}

void TrackObjectHandleItem::BeginDrag() {
    m_d->pressFrame = ItemFramePosition(this);
    m_d->state = 0;
    if (m_d->owner != nullptr)
        m_d->owner->BeginHandleDrag(m_d->kind);
    DragStarted();
}

void TrackObjectHandleItem::Release() {
    m_d->state = 1;
    const int frame = ItemFramePosition(this);
    // A click without a move, or a drag back to the press frame, commits nothing.
    if (frame == m_d->pressFrame)
        return;
    Committed();
    if (m_d->owner == nullptr)
        return;
    switch (m_d->kind) {
    case KindStart:
        // An owner without LiveUpdates still has the old frame here, so the new one is written
        // before the commit hook runs.
        m_d->owner->SetStartFrame(frame);
        m_d->owner->StartCommitted();
        break;
    case KindEnd:
        m_d->owner->SetEndFrame(frame);
        m_d->owner->EndCommitted();
        break;
    case KindPosition:
    case KindBody:
        m_d->owner->MoveCommitted();
        break;
    default:
        break;
    }
}

// Reports the end whether or not the frame changed, and leaves the dragging flag to SetDragging.
void TrackObjectHandleItem::EndDrag() {
    m_d->state = 1;
    DragFinished();
    if (m_d->owner != nullptr)
        m_d->owner->HandleDragFinished(m_d->kind);
}

double TrackObjectHandleItem::HandleWidth() const {
    double width = m_d->size.width();
    if (m_d->flags & FollowZoom)
        width = std::max(width * sceneTransform().m11(), kMinimumHandleWidth);
    return width;
}

QRectF TrackObjectHandleItem::boundingRect() const {
    const double w = HandleWidth();
    const double h = m_d->size.height();
    const double ox = m_d->offset.x();
    const double oy = m_d->offset.y();
    switch (m_d->kind) {
    case KindPosition:
        return QRectF(ox - w / 2, oy, w, h);
    case KindBody:
        if (m_d->owner != nullptr) {
            const QRectF r = m_d->owner->boundingRect();
            return QRectF(ox, oy, r.width(), r.height());
        }
        return QRectF(ox, oy, 10, h);
    case KindStart:
    case KindEnd: {
        const QRectF r = m_d->owner != nullptr ? m_d->owner->boundingRect() : QRectF();
        // x = 0 is the handle's own frame. Two handles inside a short object would cover its body,
        // so both move outside. With no offset, 10 pixel handles and an object 15 pixels wide, 15
        // < 20, so the start handle spans -10 to 0 and the end handle 0 to 10, past the end.
        if (r.width() < 2 * w && (m_d->flags & OutsideWhenNarrow))
            return m_d->kind == KindStart ? QRectF(ox - w, oy, w, h) : QRectF(ox, oy, w, h);
        switch (m_d->anchor) {
        case AnchorLeft:
            return QRectF(ox - w, oy, w, h);
        case AnchorCentre:
            return QRectF(-w / 2, oy, w, h);
        case AnchorRight:
            return QRectF(ox, oy, w, h);
        default:
            return QRectF(ox - w / 2, oy, w, h);
        }
    }
    default:
        return QRectF();
    }
}

void TrackObjectHandleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setViewTransformEnabled(false);
    const bool active = m_d->view == nullptr || m_d->view->IsActive();
    // The inactive picture needs a view that is not active; if none is set, the normal picture
    // serves both cases.
    const QPixmap& pixmap = !active && !m_d->inactivePixmap.isNull() ? m_d->inactivePixmap : m_d->pixmap;
    if (!pixmap.isNull())
        painter->drawPixmap(boundingRect().topLeft(), pixmap);
}

void TrackObjectHandleItem::DragStarted() {}
void TrackObjectHandleItem::DragFinished() {}
void TrackObjectHandleItem::ConstrainFrame(int&) {}
void TrackObjectHandleItem::PositionChanged(int) {}
void TrackObjectHandleItem::Committed() {}
void TrackObjectHandleItem::SelectedInModelChanged() {}

// The order matters: an edge is first held one frame from the opposite edge, then offered for
// snapping, and constrained last, so a constraint overrides a snap. For a span of 10 to 30,
// dragging the start to 35 proposes 29. Snapped and constrained results are not clamped again, so
// overrides must keep the edges apart.
int TrackObjectHandleItem::ProposedFrame(int frame) {
    AbstractTrackObject* owner = m_d->owner;
    if (owner == nullptr) {
        ConstrainFrame(frame);
        return frame;
    }
    int snapped = frame;
    switch (m_d->kind) {
    case KindStart:
        frame = std::min(frame, owner->EndFrame() - 1);
        if (owner->SnapStart(frame, snapped))
            frame = snapped;
        owner->ConstrainStart(frame);
        break;
    case KindPosition:
    case KindBody:
        if (owner->SnapMove(frame, snapped))
            frame = snapped;
        owner->ConstrainMove(frame);
        break;
    case KindEnd:
        frame = std::max(frame, owner->StartFrame() + 1);
        if (owner->SnapEnd(frame, snapped))
            frame = snapped;
        owner->ConstrainEnd(frame);
        break;
    default:
        break;
    }
    return frame;
}

QVariant TrackObjectHandleItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange && m_d->dragging) {
        const int frame =
            ProposedFrame(PixelsToFrames(static_cast<int>(value.toPointF().x()), kPixelsPerFrame));
        // Qt moves the item to the returned point, not the requested one. The handle therefore
        // jumps from frame to frame and keeps its y, so a drag is horizontal.
        return QPointF(FramesToPixels(frame, kPixelsPerFrame), y());
    }
    if (change == ItemPositionHasChanged && m_d->dragging) {
        const int frame = ItemFramePosition(this);
        PositionChanged(m_d->state);
        if (AbstractTrackObject* owner = m_d->owner) {
            // Without LiveUpdates the handle moves alone and the owner's frames stay as they were.
            const bool live = (owner->Flags() & AbstractTrackObject::LiveUpdates) != 0;
            switch (m_d->kind) {
            case KindStart:
                if (live) {
                    // This comes back to the start handle through UpdateGeometry and SetFrame, but
                    // with the position it already has, which setPos ignores, so the nesting ends
                    // there.
                    owner->SetStartFrame(frame);
                    owner->StartChanged(m_d->state);
                }
                break;
            case KindEnd:
                if (live) {
                    owner->SetEndFrame(frame);
                    owner->EndChanged(m_d->state);
                }
                break;
            case KindPosition:
            case KindBody:
                if (live) {
                    owner->MoveTo(frame);
                    owner->Moved(m_d->state);
                }
                break;
            default:
                break;
            }
            owner->show();
        }
        if (m_d->flags & DragTooltip)
            ShowDragTooltip(frame);
        // Cleared after the hooks, so a move that arrives with state 1 reports it to them and
        // later ones report 0.
        m_d->state = 0;
    }
    if (change == ItemSceneChange && !m_d->dragging && scene() != nullptr &&
        value.value<QGraphicsScene*>() == nullptr && m_d->view != nullptr)
        m_d->view->RemoveSelectedHandle(this);
    return QGraphicsItem::itemChange(change, value);
}

QString TrackObjectHandleItem::FormatFrames(int frames) const {
    // Without a view there is no frame rate to build a time code from, so the plain frame count is
    // used.
    if (m_d->view != nullptr && m_d->view->DisplayTimeFormat() == project::TimeFormat_TimeCode)
        return QString::fromStdString(
            project::TimeCode::FromFrame(frames, m_d->view->FrameRate()).ToString());
    return QString::number(frames);
}

void TrackObjectHandleItem::ShowDragTooltip(int frame) {
    if (scene() == nullptr || scene()->views().isEmpty())
        return;
    QGraphicsView* first = scene()->views().first();
    const int change = frame - m_d->pressFrame;
    const QString changeText =
        (change < 0 ? QStringLiteral("-") : QStringLiteral("+")) + FormatFrames(std::abs(change));
    QString text;
    const AbstractTrackObject* owner = m_d->owner;
    if (m_d->kind == KindStart && owner != nullptr) {
        // The opposite handle's position is preferred to the owner's frame. With the end at 30,
        // dragging the start from 10 to 15 shows +5 and a duration of 15, when frames are
        // displayed.
        const int end =
            owner->EndHandle() != nullptr ? ItemFramePosition(owner->EndHandle()) : owner->EndFrame();
        text = Tr("%1 New Duration: %2").arg(changeText, FormatFrames(end - frame));
    } else if (m_d->kind == KindEnd && owner != nullptr) {
        const int start =
            owner->StartHandle() != nullptr ? ItemFramePosition(owner->StartHandle()) : owner->StartFrame();
        text = Tr("%1 New Duration: %2").arg(changeText, FormatFrames(frame - start));
    } else {
        text = Tr("%1").arg(changeText);
    }
    const QPoint global = MapSceneToGlobal(ItemFrameToScene(frame, parentItem()), first);
    QToolTip::showText(global, text, first->viewport(), first->viewport()->rect());
}

void TrackObjectHandleItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // A view that is not interactive does not pass mouse presses to its items, so the cursor would
    // promise a drag that cannot start.
    const bool interactive =
        scene() != nullptr && !scene()->views().isEmpty() && scene()->views().first()->isInteractive();
    if ((m_d->flags & SizeCursor) && interactive &&
        (m_d->kind == KindStart || m_d->kind == KindPosition || m_d->kind == KindEnd))
        SetOverrideCursorShape(Qt::SizeHorCursor);
    QGraphicsItem::hoverEnterEvent(event);
}

void TrackObjectHandleItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    RestoreOverrideCursor();
    QGraphicsItem::hoverLeaveEvent(event);
}

} // namespace oxel::ui::common
