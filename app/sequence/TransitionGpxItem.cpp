/*
 * Draws a transition as a bar in its timeline row and turns drags of its edges into undoable
 * commands. The placement decides which edges get handles. When a drag begins, the resize limits
 * are fetched once, and the constrain methods clamp the moving edge to them; nothing is pushed
 * until the release. RefreshField then derives the end frame from the length in the model.
 * SetPlacement only stores its value, so CreateHandles has to follow it before the handles agree.
 */
#include <sequence/TransitionGpxItem.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>

#include <common/timeline/TimelineConversions.h>
#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace oxel::ui::sequence {

namespace {

// Among siblings Qt draws the higher z in front: the handles lie over the bar, and the end handle
// over the start handle where a short transition brings them together.
constexpr qreal kTransitionZ = 20000;
constexpr qreal kStartHandleZ = 30000;
constexpr qreal kEndHandleZ = 40000;
constexpr int kBarHeight = 20;

// Takes edges where QRectF takes a size, so paint can name its frame lines by their borders:
// Span(2, 1, 99, 2) is a strip 97 wide and 1 high.
QRectF Span(double left, double top, double right, double bottom) {
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

struct TransitionGpxItem::Private {
    int placement = AtStart;
    TimelineGpxView* view = nullptr;
    int rowType = common::DataTypeVisualObject;
    // Frames the held edge may travel to either side of where it was pressed; both rooms are 0
    // until a drag begins.
    int leftRoom = 0;
    int rightRoom = 0;
    QPixmap icon;
    QString title = QStringLiteral("<No Title>");
};

TransitionGpxItem::TransitionGpxItem(const project::TransitionPtr& transition, const SequenceModelPtr& model,
                                     int placement, TimelineGpxView* view, int rowType, QGraphicsItem* parent)
    : AbstractTrackObject(view, LiveUpdates, parent), SequenceFlyweight<project::Transition>(transition,
                                                                                             model),
      m_d(std::make_unique<Private>()) {
    m_d->placement = placement;
    m_d->view = view;
    m_d->rowType = rowType;
    m_d->icon = QPixmap(QStringLiteral(":/Icons/16/arrow_switch.png"));
    setData(common::kItemIdDataKey, QVariant::fromValue(transition->ID()));
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(kTransitionZ);
    setAcceptHoverEvents(true);
}

// Defaulted here because unique_ptr can destroy Private only where the struct is complete, and the
// header merely declares it.
TransitionGpxItem::~TransitionGpxItem() = default;

QRectF TransitionGpxItem::boundingRect() const {
    // A horizontal scale in the scene transform stretches the width, while the height stays the
    // same at any scale.
    return QRectF(0, 0,
                  common::FramesToPixels(EndFrame() - StartFrame(), common::kPixelsPerFrame) *
                      sceneTransform().m11(),
                  kBarHeight);
}

void TransitionGpxItem::CreateHandles() {
    const auto make = [this](int kind, qreal z) {
        auto* handle = new common::TrackObjectHandleItem(m_d->view, kind, this, parentItem());
        handle->setZValue(z);
        return handle;
    };
    // An edge gets a handle when it is free to move: a transition at a clip's start is stretched
    // at its end, one at a clip's end at its start, one across two clips at both. An existing
    // handle is kept, so a repeated call builds no second one.
    const bool start = m_d->placement == AtEnd || m_d->placement == Between;
    const bool end = m_d->placement == AtStart || m_d->placement == Between;
    if (start && !StartHandle())
        SetStartHandle(make(common::TrackObjectHandleItem::KindStart, kStartHandleZ));
    else if (!start)
        SetStartHandle(nullptr);
    if (end && !EndHandle())
        SetEndHandle(make(common::TrackObjectHandleItem::KindEnd, kEndHandleZ));
    else if (!end)
        SetEndHandle(nullptr);
    UpdateGeometry();
}

void TransitionGpxItem::UpdateGeometry() {
    // The bar sits one pixel higher in audio rows, the same offset paint applies. In a row 48 high
    // its top is at 28 for video and 27 for audio; with no parent the row height counts as 0.
    const int o = m_d->rowType == common::DataTypeAudioObject ? 1 : 0;
    const double rowHeight = parentItem() ? parentItem()->boundingRect().height() : 0;
    prepareGeometryChange();
    setPos(common::FramesToPixels(StartFrame(), common::kPixelsPerFrame), rowHeight - o - kBarHeight);
    if (StartHandle())
        StartHandle()->SetFrame(StartFrame());
    if (EndHandle())
        EndHandle()->SetFrame(EndFrame());
}

void TransitionGpxItem::ConstrainStart(int& frame) {
    // With 5 frames of room on the left and 3 on the right, an edge pressed at frame 10 stays
    // within 5 to 13. The range hangs on the pressed frame, so it doesn't creep along with the
    // drag.
    frame = std::clamp(frame, DragStartFrame() - m_d->leftRoom, DragStartFrame() + m_d->rightRoom);
}

void TransitionGpxItem::ConstrainEnd(int& frame) {
    frame = std::clamp(frame, DragEndFrame() - m_d->leftRoom, DragEndFrame() + m_d->rightRoom);
}

void TransitionGpxItem::HandleDragStarted(int kind) {
    // Cleared first so that the limits of an earlier drag can't linger: for a kind that is neither
    // edge both rooms stay 0 and the clamps allow no movement.
    m_d->leftRoom = 0;
    m_d->rightRoom = 0;
    SequenceTools::Limits limits{0, 0};
    if (kind == common::TrackObjectHandleItem::KindStart)
        limits =
            SequenceTools::TransitionResizeLimits(Model(), SequenceTools::LeftEdge, StartFrame(), Data());
    else if (kind == common::TrackObjectHandleItem::KindEnd)
        limits = SequenceTools::TransitionResizeLimits(Model(), SequenceTools::RightEdge, EndFrame(), Data());
    m_d->leftRoom = limits.first;
    m_d->rightRoom = limits.second;
}

void TransitionGpxItem::StartCommitted() {
    // Positive when the edge moved left. Pressed at 10 and released at 7 with the end at 20, shift
    // is 3 and length 13; across two clips the relative start also drops by 3, which keeps the end
    // in place. An unmoved edge returns before a transaction is opened.
    const int shift = DragStartFrame() - StartFrame();
    if (shift == 0)
        return;
    const int length = EndFrame() - StartFrame();
    common::ScopedTransaction transaction(
        QCoreApplication::translate("TransitionGpxItem", "Set Transaction Length (%1)").arg(length));
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    if (m_d->placement == Between)
        processor.Push(new SetDataCmd(Model(), common::DataTypeTransition, ID(),
                                      common::DataFieldTransitionRelativeStart,
                                      Data()->RelativeStartFrame() - shift));
    processor.Push(
        new SetDataCmd(Model(), common::DataTypeTransition, ID(), common::DataFieldTransitionLength, length));
}

void TransitionGpxItem::EndCommitted() {
    // The start is fixed in this drag, so the length alone describes the result, whatever the
    // placement.
    if (EndFrame() == DragEndFrame())
        return;
    const int length = EndFrame() - StartFrame();
    common::ScopedTransaction transaction(
        QCoreApplication::translate("TransitionGpxItem", "Set Transaction Length (%1)").arg(length));
    common::CommandProcessor::Instance().Push(
        new SetDataCmd(Model(), common::DataTypeTransition, ID(), common::DataFieldTransitionLength, length));
}

const QString& TransitionGpxItem::Title() const {
    return m_d->title;
}

void TransitionGpxItem::SetTitle(const QString& title) {
    m_d->title = title;
    update();
}

int TransitionGpxItem::Placement() const {
    return m_d->placement;
}

void TransitionGpxItem::SetPlacement(int placement) {
    m_d->placement = placement;
}

void TransitionGpxItem::SetRowHeight(int height) {
    // Has to run after CreateHandles, since handles made later get no size from it. Depending on
    // the placement one of the two can be null.
    for (common::TrackObjectHandleItem* handle : {StartHandle(), EndHandle()}) {
        if (!handle)
            continue;
        handle->SetSize(QSizeF(20, 20));
        handle->SetOffset(QPoint(0, height - 20));
        handle->SetFlags(common::TrackObjectHandleItem::FollowZoom |
                         common::TrackObjectHandleItem::SizeCursor);
        handle->SetAnchor(common::TrackObjectHandleItem::AnchorCentre);
    }
}

int TransitionGpxItem::LeftRoom() const {
    return m_d->leftRoom;
}

int TransitionGpxItem::RightRoom() const {
    return m_d->rightRoom;
}

void TransitionGpxItem::RefreshAll() {
    RefreshField(common::DataFieldTransitionLength);
}

void TransitionGpxItem::RefreshField(common::DataField field) {
    if (field == common::DataFieldTransitionLength)
        SetEndFrame(StartFrame() + Data()->Length());
}

void TransitionGpxItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    common::RestoreOverrideCursor();
    AbstractTrackObject::hoverEnterEvent(event);
}

void TransitionGpxItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    common::RestoreOverrideCursor();
    AbstractTrackObject::hoverLeaveEvent(event);
}

void TransitionGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF bounds = boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    const int o = m_d->rowType == common::DataTypeAudioObject ? 1 : 0;
    painter->setClipRect(option->exposedRect.adjusted(0, 0, 1, 0), Qt::ReplaceClip);
    painter->setViewTransformEnabled(false);
    QBrush fill(QColor(78, 82, 96));
    QBrush border(QColor(104, 108, 122));
    // Blue needs both a selected transition and an active view; selected with a null or inactive
    // view gives grey.
    if (IsSelectedInModel() && m_d->view && m_d->view->IsActive()) {
        fill = QBrush(common::HighlightBlueColor());
        border = QBrush(QColor(109, 154, 246));
    } else if (IsSelectedInModel()) {
        fill = QBrush(common::MidGreyColor());
        border = QBrush(QColor(157, 157, 157));
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRect(Span(1, 1 - o, w, 24 - o));
    painter->setBrush(border);
    painter->drawRect(Span(1, 1 - o, 2, 24 - o));
    painter->drawRect(Span(w - 1, 1 - o, w, 24 - o));
    painter->drawRect(Span(2, 1 - o, w - 1, 2 - o));
    painter->drawRect(Span(2, 23 - o, w - 1, 24 - o));
    painter->drawRect(Span(w - 2, 1 - o, w - 1, 24 - o));
    painter->setBrush(QColor(58, 58, 58));
    painter->drawRect(Span(0, 0, w, 1));
    painter->drawRect(Span(2, 24 - o, w, 25 - o));
    painter->drawRect(Span(0, 0, 1, h));
    painter->drawRect(Span(w - 1, 0, w, h));
    // The icon covers x 10 to 26 and the title starts at 30 to clear it; narrower bars drop the
    // icon.
    if (w > 30)
        painter->drawPixmap(QRect(10, 3 - o, 16, 16), m_d->icon);
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Text is drawn with the pen, which was switched off for the rectangles.
    painter->setPen(QColor(255, 255, 255));
    painter->setFont(font);
    painter->drawText(QRectF(30, -o, w - 32, 23), Qt::AlignLeft | Qt::AlignVCenter, m_d->title);
}

} // namespace oxel::ui::sequence
