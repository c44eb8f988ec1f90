/*
 * Draws the time bar's ruler and supplies what can be dragged on it: the playhead handle and the
 * in/out range with its handles. The ruler derives a level from the zoom, a tick step from the
 * level and a label from each major tick's frame. For the draggable items, the Constrain methods
 * bound a proposed frame, the change methods pass the running values to the view's Apply calls,
 * and the committed methods pass the result to its Commit calls.
 */
#include <common/timeline/TimebarItems.h>

#include <common/timeline/AbstractTimebarGpxView.h>
#include <kit/Theme.h>

#include <project/AudioVideoSettings.h>
#include <project/TimeCode.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace oxel::ui::common {

namespace {

// The context is fixed here because a free function has no class context of its own; translations
// are looked up under exactly this name.
QString Tr(const char* text) {
    return QCoreApplication::translate("TimebarInOutMarkerHandle", text);
}

// The divisor must not be zero. Negative frames work, since their remainder is also 0 at a
// multiple.
bool IsMultiple(int frame, int of) {
    return frame % of == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TimebarRulerItem

TimebarRulerItem::TimebarRulerItem(AbstractTimebarGpxView* view) : QGraphicsRectItem(nullptr), m_view(view) {
    // Makes Qt supply the precise exposedRect. Without the flag, paint would get the whole item's
    // rectangle and walk over ticks that are not visible.
    setFlag(ItemUsesExtendedStyleOption, true);
    setPen(Qt::NoPen);
}

// At 25 fps and a zoom of 0.1 this is 25 * 40 * 0.1 = 100. Rates above 50 fps are counted at half,
// so they change to coarser levels sooner: 60 fps at 0.1 gives 120 instead of 240.
float TimebarRulerItem::PixelsPerSecond(int fps, double m11) {
    float s = static_cast<float>(fps) * static_cast<float>(kPixelsPerFrame) * static_cast<float>(m11);
    if (fps * kPixelsPerFrame > 2000)
        s *= 0.5f;
    return s;
}

// The limits ascend and the first match wins, so their order matters. A value of 100 passes the
// limit of 80 and gives LevelSeconds.
int TimebarRulerItem::LevelFor(float s) {
    if (s <= 0.5f)
        return LevelHours;
    if (s <= 1.0f)
        return LevelFiveMinutes;
    if (s <= 6.0f)
        return LevelMinutes;
    if (s <= 25.0f)
        return LevelFifteenSeconds;
    if (s <= 80.0f)
        return LevelFiveSeconds;
    if (s <= 700.0f)
        return LevelSeconds;
    return LevelFrames;
}

// The step is in scene units, at 40 per frame. LevelFiveSeconds at 25 fps gives 25 * 200 = 5000
// units, or 125 frames. At LevelFrames the step does not depend on the rate.
int TimebarRulerItem::MajorStep(int level, int fps) {
    switch (level) {
    case LevelHours:
        return fps * 144000;
    case LevelFiveMinutes:
        return fps * 12000;
    case LevelMinutes:
        return fps * 2400;
    case LevelFifteenSeconds:
        return fps * 600;
    case LevelFiveSeconds:
        return fps * 200;
    case LevelSeconds:
        return fps * 40;
    default:
        return kPixelsPerFrame;
    }
}

bool TimebarRulerItem::HasMinorTicks(int level) {
    return level != LevelFrames;
}

QString TimebarRulerItem::LabelText(int frame, int fps, double frameRate, project::TimeFormat format) {
    // Comes before the checks of rate and format, so the origin is labelled in all formats.
    if (frame == 0)
        return QStringLiteral("0");
    if (fps <= 0)
        return QString();
    // The spacing divides the common rates evenly: 5 for 25, 30, 50 and 60 fps, 4 for 24.
    const int spacing = IsMultiple(fps, 5) ? 5 : 4;
    if (format == project::TimeFormat_TimeCode) {
        bool labelled = IsMultiple(frame, fps);
        // Whole seconds keep their label, and a multiple of the spacing within three frames of one
        // gives way. At 18 fps the spacing is 4: frame 12 is labelled, while 16 is not, because 16
        // + 2 is a whole second.
        if (!labelled && IsMultiple(frame, spacing)) {
            labelled = true;
            for (int d = 1; d <= 3; ++d)
                if (IsMultiple(frame - d, fps) || IsMultiple(frame + d, fps))
                    labelled = false;
        }
        if (!labelled)
            return QString();
        return QString::fromStdString(project::TimeCode::FromFrame(frame, frameRate).ToString());
    }
    if (format == project::TimeFormat_Frames)
        return IsMultiple(frame, spacing) ? QString::number(frame) : QString();
    return QString();
}

void TimebarRulerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const double frameRate = m_view != nullptr ? m_view->FrameRate() : 25.0;
    const project::TimeFormat format =
        m_view != nullptr ? m_view->DisplayTimeFormat() : project::TimeFormat_TimeCode;
    // The whole-number rate sets the spacing of ticks and labels; the time code text is made from
    // the exact frameRate.
    const int fps = project::AudioVideoSettings::IntegerFrameRate(frameRate);
    const QRectF r = boundingRect();
    painter->fillRect(r, SunkenGradientBrush(r.topLeft(), r.bottomLeft()));

    const int level = LevelFor(PixelsPerSecond(fps, sceneTransform().m11()));
    const int step = MajorStep(level, fps);
    // A rate below half a frame per second has no seconds to mark.
    if (step > 0) {
        const QRectF exposed = option != nullptr ? option->exposedRect : r;
        // Rounds outwards to the major ticks enclosing the exposed part, so that a partly visible
        // interval gets its minor ticks. With a step of 1000, an exposed range of 1500 to 3200
        // runs from tick 1 to tick 4.
        const int first = static_cast<int>(std::floor(exposed.left() / step));
        const int last = static_cast<int>(std::ceil(exposed.right() / step));
        const QTransform transform = painter->transform();
        const QFontMetrics metrics(painter->font());
        const QPen minorPen(QColor(108, 108, 108));
        const QPen majorPen(QColor(156, 156, 156));
        for (int i = first; i <= last; ++i) {
            const int x = i * step;
            // Minor ticks belong to the interval right of x. After the last major tick that
            // interval lies outside the exposed part.
            if (HasMinorTicks(level) && i < last) {
                painter->setPen(minorPen);
                for (int j = 1; j <= 9; ++j) {
                    // Nine ticks divide the interval into tenths, with the middle one longer. For
                    // x = 2000 and a step of 1000 they run from 2100 to 2900.
                    const int minorX = static_cast<int>(x + j * step * 0.1);
                    painter->drawLine(minorX, 0, minorX, j == 5 ? 12 : 9);
                }
            }
            painter->setPen(majorPen);
            painter->drawLine(x, 0, x, 17);
            const QString text = LabelText(PixelsToFrames(x, kPixelsPerFrame), fps, frameRate, format);
            if (text.isEmpty())
                continue;
            const int w = metrics.horizontalAdvance(text);
            const int h = metrics.height() - 3;
            // Labels are drawn without the zoom so that the text is not stretched. The restore
            // below brings back the transform, which the ticks of the next round need.
            painter->save();
            const double screenX = transform.map(QPointF(x, 0)).x();
            painter->resetTransform();
            QRectF label(x, 5, w, h);
            // Centres the label on the tick and replaces the x given above: a width of 60 at
            // screenX 300 spans 270 to 330.
            label.moveRight(screenX + w * 0.5);
            QLinearGradient fill(label.topLeft(), label.bottomLeft());
            fill.setColorAt(0.0, QColor(59, 59, 59));
            fill.setColorAt(1.0, QColor(63, 63, 63));
            painter->fillRect(label, fill);
            painter->setFont(SmallBoldFont());
            painter->drawText(label, Qt::AlignCenter, text);
            painter->restore();
        }
    }
    // Drawn last, because the ticks start at the top edge and would otherwise cut through this
    // line.
    painter->setPen(ShadowTintColor());
    painter->drawLine(r.topLeft(), r.topRight());
}

// ---------------------------------------------------------------------------------------------
// TimebarPlayheadHandle

TimebarPlayheadHandle::TimebarPlayheadHandle(AbstractTimebarGpxView* view, QGraphicsItem* parent)
    : TrackObjectHandleItem(view, KindPosition, nullptr, parent), m_timebar(view) {
    SetSize(QSizeF(40, 28));
    SetFlags(FollowZoom | SizeCursor | DragTooltip);
    // The handle paints nothing itself, but Qt still delivers mouse and hover events to it.
    setFlag(ItemHasNoContents, true);
    // Above the 50000 to 80000 of the in/out items, so among siblings the playhead gets the press
    // where they overlap.
    setZValue(90000);
}

TimebarPlayheadHandle::~TimebarPlayheadHandle() = default;

void TimebarPlayheadHandle::ConstrainFrame(int& frame) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. The frame count itself is allowed as a position.
    frame = std::clamp(frame, 0, std::max(0, m_timebar->FrameCount()));
}

void TimebarPlayheadHandle::PositionChanged(int) {
    // The owner may echo the frame back through SetPlayheadFrame while it applies it.
    if (m_applying || !IsDragging())
        return;
    m_applying = true;
    m_timebar->ApplyPlayhead(ItemFramePosition(this), false);
    m_applying = false;
}

void TimebarPlayheadHandle::Committed() {
    m_timebar->CommitPlayhead(ItemFramePosition(this));
}

void TimebarPlayheadHandle::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // As the handle has no contents of its own, the hover state goes to the view.
    m_timebar->SetPlayheadHover(true);
    TrackObjectHandleItem::hoverEnterEvent(event);
}

void TimebarPlayheadHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    m_timebar->SetPlayheadHover(false);
    TrackObjectHandleItem::hoverLeaveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TimebarInOutMarker

TimebarInOutMarker::TimebarInOutMarker(AbstractTimebarGpxView* view, QGraphicsItem* parent)
    : AbstractTrackObject(view, LiveUpdates, parent), m_timebar(view), m_tile(1, 1) {
    // The same offset as the body handle's, so that both sit at one height in the bar.
    SetOffset(QPoint(0, 17));
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(50000);
    m_tile.fill(QColor(64, 127, 255, 128));
}

// Starts 5 to the left of the origin, and the added 5 in the width makes up for it: 10 frames at a
// zoom of 0.5 are 200 wide, so the rectangle runs from -5 to 200.
QRectF TimebarInOutMarker::boundingRect() const {
    return QRectF(
        -5, 0, FramesToPixels(EndFrame() - StartFrame(), kPixelsPerFrame) * sceneTransform().m11() + 5, 12);
}

void TimebarInOutMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (option != nullptr)
        painter->setClipRect(option->exposedRect);
    painter->fillRect(boundingRect().adjusted(0, 0, 1, 0), QBrush(m_tile));
}

// The handles are created under the marker's parentItem(), as its siblings, not its children.
// Their z values of 60000 to 80000 therefore rank directly against the marker's 50000, with the
// body lowest and the end on top.
void TimebarInOutMarker::CreateHandles() {
    SetStartHandle(
        new TimebarInOutMarkerHandle(m_timebar, TrackObjectHandleItem::KindStart, this, parentItem()));
    SetBodyHandle(
        new TimebarInOutMarkerHandle(m_timebar, TrackObjectHandleItem::KindBody, this, parentItem()));
    SetEndHandle(new TimebarInOutMarkerHandle(m_timebar, TrackObjectHandleItem::KindEnd, this, parentItem()));
}

// Keeps at least one frame in the range. For a range of 10 to 20, a proposed 25 becomes 19 and -3
// becomes 0. The lower bound is applied last and so has the final say.
void TimebarInOutMarker::ConstrainStart(int& frame) {
    frame = std::min(frame, EndFrame() - 1);
    frame = std::max(frame, 0);
}

// Mirrors ConstrainStart, with the frame count having the final say. For a range of 10 to 20 in
// 100 frames, 5 becomes 11 and 140 becomes 100.
void TimebarInOutMarker::ConstrainEnd(int& frame) {
    frame = std::max(frame, StartFrame() + 1);
    frame = std::min(frame, m_timebar->FrameCount());
}

void TimebarInOutMarker::ConstrainMove(int& frame) {
    // Without Alt a press on the range moves the playhead, not the range.
    if (!(QGuiApplication::keyboardModifiers() & Qt::AltModifier)) {
        // Proposing the current start amounts to no move.
        frame = StartFrame();
        return;
    }
    frame = std::max(frame, 0);
    // A move past the right end falls back to the current start instead of stopping at the limit.
    // With 100 frames and a range of length 20 starting at 30, a proposed 85 would end at 105 and
    // gives 30.
    if (frame + Length() > m_timebar->FrameCount())
        frame = StartFrame();
}

void TimebarInOutMarker::StartChanged(int) {
    // Reads both edges from the marker, since the view takes the range as a whole.
    m_timebar->ApplyInOut(StartFrame(), EndFrame(), false);
}

void TimebarInOutMarker::EndChanged(int) {
    m_timebar->ApplyInOut(StartFrame(), EndFrame(), false);
}

void TimebarInOutMarker::Moved(int) {
    m_timebar->ApplyInOut(StartFrame(), EndFrame(), false);
}

void TimebarInOutMarker::StartCommitted() {
    // A drag that ends with the start where it began commits nothing. Otherwise the range from the
    // drag's beginning goes along with the new one.
    if (StartFrame() != DragStartFrame())
        m_timebar->CommitInOut(StartFrame(), EndFrame(), DragStartFrame(), DragEndFrame());
}

void TimebarInOutMarker::EndCommitted() {
    if (EndFrame() != DragEndFrame())
        m_timebar->CommitInOut(StartFrame(), EndFrame(), DragStartFrame(), DragEndFrame());
}

void TimebarInOutMarker::MoveCommitted() {
    // Unlike the edge commits, this makes no comparison, so the view can receive equal old and new
    // ranges.
    m_timebar->CommitInOut(StartFrame(), EndFrame(), DragStartFrame(), DragEndFrame());
}

// ---------------------------------------------------------------------------------------------
// TimebarInOutMarkerHandle

struct TimebarInOutMarkerHandle::Private {
    AbstractTimebarGpxView* view = nullptr;
    QPixmap in{QStringLiteral(":/Icons/Special/special_timeline_in_handle.png")};
    QPixmap out{QStringLiteral(":/Icons/Special/special_timeline_out_handle.png")};
    QPixmap inOver{QStringLiteral(":/Icons/Special/special_timeline_in_handle_over.png")};
    QPixmap outOver{QStringLiteral(":/Icons/Special/special_timeline_out_handle_over.png")};
    QGraphicsSimpleTextItem* label = nullptr;
};

TimebarInOutMarkerHandle::TimebarInOutMarkerHandle(AbstractTimebarGpxView* view, int kind,
                                                   TimebarInOutMarker* owner, QGraphicsItem* parent)
    : TrackObjectHandleItem(view, kind, owner, parent), m_d(std::make_unique<Private>()) {
    m_d->view = view;
    // As a child item the label moves with the handle and is deleted with it.
    m_d->label = new QGraphicsSimpleTextItem(this);
    m_d->label->setBrush(TranslucentWhiteColor());
    m_d->label->setFont(SmallBoldFont());
    switch (kind) {
    case KindStart:
        SetPixmap(m_d->in);
        SetAnchor(AnchorLeft);
        SetFlags(SizeCursor | DragTooltip);
        SetOffset(QPoint(0, 10));
        setZValue(70000);
        m_d->label->setText(Tr("In"));
        break;
    case KindEnd:
        SetPixmap(m_d->out);
        SetAnchor(AnchorRight);
        SetFlags(SizeCursor | DragTooltip);
        SetOffset(QPoint(0, 10));
        setZValue(80000);
        m_d->label->setText(Tr("Out"));
        break;
    // The body handle gets neither picture nor text; its label exists but stays empty.
    default:
        SetOffset(QPoint(0, 17));
        setZValue(60000);
        break;
    }
    // Measured after the switch, because the label's place depends on the text and on the handle
    // set up there.
    const QRectF handle = boundingRect();
    const QRectF text = m_d->label->boundingRect();
    // The In label goes to the left and the others to the right. With a text 12 wide and a handle
    // 10 wide, In starts at -26 and Out at 14.
    const double x = kind == KindStart ? -(text.width() + Size().width() + 4) : Size().width() + 4;
    m_d->label->setPos(x, handle.bottom() - text.height());
}

TimebarInOutMarkerHandle::~TimebarInOutMarkerHandle() = default;

QGraphicsSimpleTextItem* TimebarInOutMarkerHandle::Label() const {
    return m_d->label;
}

void TimebarInOutMarkerHandle::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // The body kind matches neither branch, so hovering swaps no picture for it.
    if (Kind() == KindStart)
        SetPixmap(m_d->inOver);
    else if (Kind() == KindEnd)
        SetPixmap(m_d->outOver);
    update();
    TrackObjectHandleItem::hoverEnterEvent(event);
}

void TimebarInOutMarkerHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (Kind() == KindStart)
        SetPixmap(m_d->in);
    else if (Kind() == KindEnd)
        SetPixmap(m_d->out);
    update();
    TrackObjectHandleItem::hoverLeaveEvent(event);
}

} // namespace oxel::ui::common
