/*
 * Tracks hover, selection and panel state for a row and turns them into layered fills. The event
 * handler and the setters only record state in the shared private struct and call update();
 * drawing happens later, when paintEvent passes that state to PaintLooks. Once painting is
 * stopped, nothing here turns it back on.
 */
#include <media/AbstractMediaWidget.h>

#include <QHoverEvent>
#include <QPainter>

namespace oxel::ui::media {

struct AbstractMediaWidget::Private {
    bool hovered = false;
    bool hoverInside = false;
    bool painted = true;
    bool selected = false;
    bool panelActive = false;
};

AbstractMediaWidget::AbstractMediaWidget(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kRowHeight);
    setAutoFillBackground(true);
}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares it.
AbstractMediaWidget::~AbstractMediaWidget() = default;

void AbstractMediaWidget::SetViewMode(int) {}

bool AbstractMediaWidget::IsHovered() const {
    return m_d->hovered;
}
bool AbstractMediaWidget::IsPainted() const {
    return m_d->painted;
}
bool AbstractMediaWidget::IsSelected() const {
    return m_d->selected;
}
bool AbstractMediaWidget::IsPanelActive() const {
    return m_d->panelActive;
}

void AbstractMediaWidget::SetSelected(bool selected) {
    if (m_d->selected == selected)
        return;
    m_d->selected = selected;
    update();
}

void AbstractMediaWidget::SetPanelActive(bool active) {
    if (m_d->panelActive == active)
        return;
    m_d->panelActive = active;
    update();
}

void AbstractMediaWidget::StopPainting() {
    m_d->painted = false;
    update();
}

void AbstractMediaWidget::Discard() {
    StopPainting();
    deleteLater();
}

QRect AbstractMediaWidget::HighlightRect() const {
    // A row 200 wide gives x 22 to 198 and y 0 to 65, so the last column and bottom line keep the
    // background.
    return rect().adjusted(kLeftMargin, 0, -1, -1);
}

QColor AbstractMediaWidget::BackgroundColor() {
    return QColor(77, 77, 77);
}
QColor AbstractMediaWidget::SelectedColor(bool panelActive) {
    return panelActive ? QColor(64, 128, 255) : QColor(126, 126, 126);
}
QColor AbstractMediaWidget::HoverColor() {
    return QColor(255, 255, 255, 64);
}

bool AbstractMediaWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_d->hoverInside = false;
        m_d->hovered = false;
        update();
        break;
    case QEvent::HoverEnter:
        // Entering alone does not highlight: the pointer may be over the margin, so the next
        // HoverMove decides.
        m_d->hoverInside = true;
        break;
    case QEvent::HoverMove:
        if (m_d->hoverInside) {
            const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
            const bool inside = rect().adjusted(kLeftMargin, 0, 0, 0).contains(at);
            // Repaints only on crossing the margin's edge: x = 21 is outside, x = 22 inside.
            if (inside != m_d->hovered) {
                m_d->hovered = inside;
                update();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void AbstractMediaWidget::paintEvent(QPaintEvent*) {
    if (!m_d->painted)
        return;
    QPainter painter(this);
    PaintLooks(painter);
}

void AbstractMediaWidget::PaintLooks(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), BackgroundColor());
    if (m_d->selected)
        painter.fillRect(HighlightRect(), SelectedColor(m_d->panelActive));
    // Must come last: the translucent white blends with what lies below, lifting the background's
    // 77 to about 122.
    if (m_d->hovered)
        painter.fillRect(HighlightRect(), HoverColor());
}

} // namespace oxel::ui::media
