/*
 * Turns one zoom position into the horizontal scale of the panel's views, and turns keys and Ctrl
 * + wheel into calls on the time bar and the zoom control. A change of view width, timeline width
 * or slider position ends in SlotSetScale, which announces the new scale and then has the time bar
 * scroll to the playhead. Horizontal scrolling passes through SlotScrollX as a signal. The time
 * bar and the zoom control are borrowed pointers that may be null, and the actions bind to
 * whatever is set when they are created.
 */
#include <common/timeline/AbstractTimelinePanel.h>

#include <common/timeline/AbstractTimebarGpxView.h>
#include <kit/ScaleControlWidget.h>
#include <kit/ShortcutsController.h>

#include <QAction>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oxel::ui::common {

namespace {

// The views keep 10 pixels of margin on each side of the timeline.
constexpr int kViewMargins = 20;
// At scale 1 a frame is 40 pixels wide, so this floor leaves it 1 pixel.
constexpr double kMinimumFitScale = 1.0 / 40.0;

} // namespace

struct AbstractTimelinePanel::Private {
    AbstractTimebarGpxView* timebar = nullptr;
    ScaleControlWidget* scaleControl = nullptr;
    int viewWidth = 0;
    int timelineWidth = 0;
    double zoomPosition = 0.5;
    QList<QAction*> actions;
};

AbstractTimelinePanel::AbstractTimelinePanel(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {}

// Defaulted here because unique_ptr can destroy Private only where the struct is complete.
AbstractTimelinePanel::~AbstractTimelinePanel() = default;

AbstractTimebarGpxView* AbstractTimelinePanel::Timebar() const {
    return m_d->timebar;
}

void AbstractTimelinePanel::SetTimebar(AbstractTimebarGpxView* view) {
    m_d->timebar = view;
}

ScaleControlWidget* AbstractTimelinePanel::ScaleControl() const {
    return m_d->scaleControl;
}

void AbstractTimelinePanel::SetScaleControl(ScaleControlWidget* widget) {
    m_d->scaleControl = widget;
}

QList<QAction*> AbstractTimelinePanel::Actions() const {
    return m_d->actions;
}

int AbstractTimelinePanel::ViewWidth() const {
    return m_d->viewWidth;
}

void AbstractTimelinePanel::SetViewWidth(int pixels) {
    if (pixels == m_d->viewWidth)
        return;
    m_d->viewWidth = pixels;
    SlotSetScale(m_d->zoomPosition);
}

int AbstractTimelinePanel::TimelineWidth() const {
    return m_d->timelineWidth;
}

void AbstractTimelinePanel::SetTimelineWidth(int pixels) {
    m_d->timelineWidth = pixels;
    SlotSetScale(m_d->zoomPosition);
}

double AbstractTimelinePanel::ZoomPosition() const {
    return m_d->zoomPosition;
}

double AbstractTimelinePanel::Scale() const {
    // An empty timeline fits at any zoom, and a view too narrow for its margins still shows a
    // frame per pixel: the fit scale stays positive and finite.
    double fit = 1.0;
    if (m_d->timelineWidth > 0) {
        fit = static_cast<double>(m_d->viewWidth - kViewMargins) / m_d->timelineWidth;
        if (m_d->viewWidth <= kViewMargins)
            fit = std::max(fit, kMinimumFitScale);
    }
    const double t = m_d->zoomPosition;
    // The cosine is flat at both ends, so the scale changes gently near either stop, and d stays
    // within 0 to 1. With a 1020 pixel view and a 4000 pixel timeline, fit is 0.25; position 0.5
    // gives d = 0.5 and a scale of 0.625.
    const double d = (1.0 - std::cos(t * std::numbers::pi)) / 2.0;
    return (1.0 - d) * fit + d * 1.0;
}

void AbstractTimelinePanel::SlotSetScale(double position) {
    m_d->zoomPosition = position;
    // The signal goes out before the time bar scrolls, so directly connected slots have already
    // applied the new scale when the playhead is brought into view.
    emit SignalScaled(Scale());
    if (m_d->timebar != nullptr)
        m_d->timebar->SlotScrollToPlayhead();
}

void AbstractTimelinePanel::SlotScrollX(int x) {
    emit SignalScrolledX(x);
}

void AbstractTimelinePanel::SlotPrevEditPoint() {
    GoToPreviousEditPoint();
}

void AbstractTimelinePanel::SlotNextEditPoint() {
    GoToNextEditPoint();
}

void AbstractTimelinePanel::CreateTimelineActions(ShortcutsController* shortcuts,
                                                  const kcore::KtID& contextId) {
    ScaleControlWidget* scale = m_d->scaleControl;
    AbstractTimebarGpxView* timebar = m_d->timebar;
    // A null target still yields an action that is registered, added to the panel and listed, but
    // triggering it calls nothing here. The panel is the action's parent and so owns it; calling
    // this method twice would add a second set.
    const auto add = [&](std::int32_t id, auto* target, auto slot) {
        auto* action = new QAction(this);
        if (shortcuts != nullptr)
            shortcuts->RegisterAction(id, action, contextId);
        addAction(action);
        m_d->actions.append(action);
        if (target != nullptr)
            connect(action, &QAction::triggered, target, slot);
    };
    using Timebar = AbstractTimebarGpxView;
    add(1108, scale, &ScaleControlWidget::SlotIncScale);
    add(1109, scale, &ScaleControlWidget::SlotDecScale);
    add(1000, timebar, &Timebar::SlotSetInTimeToPlayhead);
    add(1001, timebar, &Timebar::SlotSetOutTimeToPlayhead);
    add(1004, timebar, &Timebar::SlotSetPlayheadTimeToStart);
    add(1005, timebar, &Timebar::SlotSetPlayheadTimeToEnd);
    add(1100, timebar, qOverload<>(&Timebar::SlotDecPlayheadTime));
    add(1101, timebar, &Timebar::SlotDecPlayheadTen);
    add(1102, timebar, qOverload<>(&Timebar::SlotIncPlayheadTime));
    add(1103, timebar, &Timebar::SlotIncPlayheadTen);
    add(1104, this, &AbstractTimelinePanel::SlotPrevEditPoint);
    add(1105, this, &AbstractTimelinePanel::SlotNextEditPoint);
    add(1007, timebar, &Timebar::SlotPlayForwardsPause);
    // The viewer's transport keys live here beside Space, for the same reason: they are on
    // whenever the viewer's keys are, and also while the timeline has the focus.
    for (const std::int32_t id : {ShortcutPlayBackwards, ShortcutPause, ShortcutPlayForwards})
        add(id, timebar, [timebar, id] { timebar->ViewerTransport(id); });
}

void AbstractTimelinePanel::wheelEvent(QWheelEvent* event) {
    if ((event->modifiers() & Qt::ControlModifier) && event->buttons() == Qt::NoButton) {
        if (m_d->scaleControl != nullptr) {
            if (event->angleDelta().y() < 0)
                m_d->scaleControl->SlotDecScale();
            else
                m_d->scaleControl->SlotIncScale();
        }
        // Accepted even without a scale control, so a Ctrl + wheel turn does not go on to a parent
        // widget.
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

} // namespace oxel::ui::common
