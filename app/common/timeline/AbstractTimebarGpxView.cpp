/*
 * Turns clicks, keys and menu entries of the time bar into moves of the playhead and changes of
 * the in/out range. The graphics items hold the current frames, and the getters read them back
 * from there. A user action first moves the item, then tells the owner through its virtual
 * functions, and for the playhead also emits SignalPlayheadTimeChanged. The plain setters leave
 * the owner's functions out, so the owner can use them to show a state it already has. Limits are
 * applied by the slots and the press handler, not by the setters.
 */
#include <common/timeline/AbstractTimebarGpxView.h>

#include <common/timeline/PlayheadOverlayWidget.h>
#include <common/timeline/TimebarItems.h>
#include <kit/ActionHelpers.h>

#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace oxel::ui::common {

namespace {

constexpr int kShortcutScrollToPlayhead = 1110;
constexpr int kShortcutInOutToContents = 1106;
constexpr int kShortcutInOutToView = 1107;

} // namespace

struct AbstractTimebarGpxView::Private {
    // May be null, which SetPlayheadHover() checks. The three item pointers below it do not own
    // their items, which live in the scene.
    PlayheadOverlayWidget* overlay = nullptr;
    TimebarRulerItem* ruler = nullptr;
    TimebarInOutMarker* marker = nullptr;
    TimebarPlayheadHandle* playhead = nullptr;
    QMenu menu;
};

AbstractTimebarGpxView::AbstractTimebarGpxView(ShortcutsController* shortcuts,
                                               const kcore::KtID& shortcutContext,
                                               PlayheadOverlayWidget* overlay, QWidget* parent)
    : AbstractTimelineGpxView(ViewTimebar, Margins | GradientMargins, parent),
      m_d(std::make_unique<Private>()) {
    m_d->overlay = overlay;

    QAction* scrollToPlayhead =
        CreateAction(tr("Scroll To Playhead"), this, QIcon(), shortcuts, kShortcutScrollToPlayhead,
                     shortcutContext, &AbstractTimebarGpxView::SlotScrollToPlayhead);
    QAction* toContents =
        CreateAction(tr("Set To Timeline Contents"), this, QIcon(), shortcuts, kShortcutInOutToContents,
                     shortcutContext, &AbstractTimebarGpxView::SlotSetInOutTimesToContentsAction);
    QAction* toView = CreateAction(tr("Set To Timeline View"), this, QIcon(), shortcuts, kShortcutInOutToView,
                                   shortcutContext, &AbstractTimebarGpxView::SlotSetInOutTimesToViewAction);
    // A QAction's shortcut works only once the action belongs to a widget, so the actions are
    // added to the view as well as to the menu.
    addAction(scrollToPlayhead);
    addAction(toContents);
    addAction(toView);
    m_d->menu.addAction(scrollToPlayhead);
    m_d->menu.addSeparator();
    m_d->menu.addAction(toContents);
    m_d->menu.addAction(toView);

    setFixedHeight(TimebarRulerItem::kHeight);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    m_d->ruler = new TimebarRulerItem(this);
    SetRootItem(m_d->ruler);
    // The height has to be set here: SetLength() later replaces the width and keeps the height it
    // finds. Until then the ruler is 0 wide.
    m_d->ruler->setRect(0, 0, 0, TimebarRulerItem::kHeight);

    m_d->marker = new TimebarInOutMarker(this, m_d->ruler);
    m_d->marker->CreateHandles();
    m_d->playhead = new TimebarPlayheadHandle(this, m_d->ruler);
}

// Defined here, where Private is complete, as unique_ptr needs. Private is gone before the base
// destructor deletes the scene, so the items must not call this class's accessors while they are
// being destroyed.
AbstractTimebarGpxView::~AbstractTimebarGpxView() = default;

TimebarRulerItem* AbstractTimebarGpxView::Ruler() const {
    return m_d->ruler;
}

TimebarInOutMarker* AbstractTimebarGpxView::Marker() const {
    return m_d->marker;
}

TimebarPlayheadHandle* AbstractTimebarGpxView::PlayheadHandle() const {
    return m_d->playhead;
}

PlayheadOverlayWidget* AbstractTimebarGpxView::Overlay() const {
    return m_d->overlay;
}

QMenu* AbstractTimebarGpxView::ContextMenu() const {
    return &m_d->menu;
}

int AbstractTimebarGpxView::PlayheadFrame() const {
    return ItemFramePosition(m_d->playhead);
}

// Moves the handle and emits the signal without calling ApplyPlayheadFrame(). The frame is not
// clamped here.
void AbstractTimebarGpxView::SetPlayheadFrame(int frame) {
    m_d->playhead->SetFrame(frame);
    emit SignalPlayheadTimeChanged(frame);
}

// The counterpart of SetPlayheadFrame(): it tells the owner and emits the signal, but does not
// move the handle. User actions need both calls.
void AbstractTimebarGpxView::ApplyPlayhead(int frame, bool final) {
    ApplyPlayheadFrame(frame, final);
    emit SignalPlayheadTimeChanged(frame);
}

void AbstractTimebarGpxView::CommitPlayhead(int frame) {
    CommitPlayheadFrame(frame);
    emit SignalPlayheadTimeChanged(frame);
}

int AbstractTimebarGpxView::InFrame() const {
    return m_d->marker->StartFrame();
}

int AbstractTimebarGpxView::OutFrame() const {
    return m_d->marker->EndFrame();
}

void AbstractTimebarGpxView::SetInOutFrames(int in, int out) {
    m_d->marker->SetStartFrame(in);
    m_d->marker->SetEndFrame(out);
}

void AbstractTimebarGpxView::SetPlayheadHover(bool hover) {
    if (m_d->overlay != nullptr)
        m_d->overlay->Playhead()->SetHover(hover);
}

// Both calls emit SignalPlayheadTimeChanged, so a receiver gets the same frame twice for one step.
// The handle is moved first because ensureVisible() scrolls to where it lies now, with a margin of
// 50 pixels.
void AbstractTimebarGpxView::StepPlayhead(int frame, bool final) {
    SetPlayheadFrame(frame);
    ApplyPlayhead(frame, final);
    ensureVisible(m_d->playhead->sceneBoundingRect(), 50, 50);
}

void AbstractTimebarGpxView::SlotSetPlayheadTimeToStart() {
    StepPlayhead(0, true);
}

void AbstractTimebarGpxView::SlotSetPlayheadTimeToEnd() {
    // The end is FrameCount() itself, one past the last frame: 100 for a timeline of 100 frames.
    StepPlayhead(FrameCount(), true);
}

void AbstractTimebarGpxView::SlotIncPlayheadTime(project::FrameNumber frames) {
    // From 97, a step of 10 in 100 frames ends at 100. The inner max keeps the upper limit from
    // falling below 0, since std::clamp is undefined when its limits are reversed.
    StepPlayhead(std::clamp(PlayheadFrame() + frames, 0, std::max(0, FrameCount())), false);
}

void AbstractTimebarGpxView::SlotIncPlayheadTime() {
    SlotIncPlayheadTime(1);
}

void AbstractTimebarGpxView::SlotIncPlayheadTen() {
    SlotIncPlayheadTime(10);
}

void AbstractTimebarGpxView::SlotDecPlayheadTime(project::FrameNumber frames) {
    StepPlayhead(std::clamp(PlayheadFrame() - frames, 0, std::max(0, FrameCount())), false);
}

void AbstractTimebarGpxView::SlotDecPlayheadTime() {
    SlotDecPlayheadTime(1);
}

void AbstractTimebarGpxView::SlotDecPlayheadTen() {
    SlotDecPlayheadTime(10);
}

void AbstractTimebarGpxView::SlotScrollToPlayhead() {
    centerOn(m_d->playhead);
}

void AbstractTimebarGpxView::SlotSetInTimeToPlayhead() {
    const int oldIn = InFrame();
    const int oldOut = OutFrame();
    const int p = PlayheadFrame();
    const int n = FrameCount();
    int in = 0;
    int out = 0;
    // With range [10, 40) and 100 frames, a playhead at 20 gives [20, 40), and one at 60 lies past
    // the old end and gives [60, 61). At 100 there is no frame under the playhead, so the else
    // branch takes the last one, [99, 100).
    if (p < n) {
        in = p;
        out = p < oldOut ? oldOut : p + 1;
    } else {
        in = n - 1;
        out = n;
    }
    SetInOutFrames(in, out);
    // The old pair is read before the marker changes, and an unchanged range is not committed.
    if (in != oldIn || out != oldOut)
        CommitInOut(in, out, oldIn, oldOut);
}

void AbstractTimebarGpxView::SlotSetOutTimeToPlayhead() {
    const int oldIn = InFrame();
    const int oldOut = OutFrame();
    const int p = PlayheadFrame();
    // The out frame is exclusive, so p + 1 keeps the playhead's own frame inside. From [10, 40) in
    // 100 frames, 60 gives [10, 61), while 5 gives out 6, which pulls in down to 5. With no frames
    // at all, the checks below end at [0, 1).
    int out = std::min(p + 1, FrameCount());
    int in = oldIn;
    if (in >= out)
        in = out - 1;
    if (in <= 0) {
        in = 0;
        if (out <= 0)
            out = 1;
    }
    SetInOutFrames(in, out);
    if (in != oldIn || out != oldOut)
        CommitInOut(in, out, oldIn, oldOut);
}

void AbstractTimebarGpxView::SlotSetInOutTimesToContentsAction() {
    SetInOutToContents();
}

void AbstractTimebarGpxView::SlotSetInOutTimesToViewAction() {
    SetInOutToView();
}

void AbstractTimebarGpxView::SlotPlayForwardsPause() {
    PlayForwardsPause();
}

void AbstractTimebarGpxView::contextMenuEvent(QContextMenuEvent* event) {
    m_d->menu.exec(event->globalPos());
}

void AbstractTimebarGpxView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        QGraphicsItem* item = itemAt(pos);
        const bool onBody = item != nullptr && (item == m_d->marker || item == m_d->marker->BodyHandle());
        // A press on the body of the range jumps like one on the ruler, unless Alt is held, which
        // leaves the press to the body. Presses on other items, such as the playhead or the
        // range's edges, never jump.
        const bool jump =
            item == nullptr || item == m_d->ruler || (onBody && !(event->modifiers() & Qt::AltModifier));
        if (jump) {
            const int frame =
                std::clamp(SceneXToItemFrame(mapToScene(pos), m_d->ruler), 0, std::max(0, FrameCount()));
            SetPlayheadFrame(frame);
            ApplyPlayhead(frame, true);
        }
    }
    // Runs for every button and after the jump, so the base class handles the press with the
    // playhead already at its new place.
    AutoScrollingGpxView::mousePressEvent(event);
}

} // namespace oxel::ui::common
