/*
 * Draws the thin strips along a window's edges and turns drags on them into new window geometry. A
 * strip maps a point to a resize zone with HitZone and uses it for the cursor; BorderResizer calls
 * the same method on a press, so the cursor shown and the drag that starts agree. The drag
 * remembers the window's position and size at the press and hands them, with the pointer's
 * movement since then, to ResizedGeometry, which computes the result without touching a window.
 */
#include <kit/WindowBorder.h>

#include <kit/Theme.h>

#include <QMouseEvent>

namespace oxel::ui::common {
namespace {

constexpr int kThickness = 3;

} // namespace

WindowBorder::WindowBorder(int edge, QWidget* parent) : QWidget(parent), m_edge(edge) {
    setAutoFillBackground(true);
    // Makes Qt send HoverEnter and HoverLeave, on which event() switches mouse tracking.
    setAttribute(Qt::WA_Hover);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, BorderGreyColor());
    setPalette(palette);
    if (edge == ZoneTop || edge == ZoneBottom)
        setFixedHeight(kThickness);
    else if (edge == ZoneRight || edge == ZoneLeft)
        setFixedWidth(kThickness);
}

int WindowBorder::Edge() const {
    return m_edge;
}

// On a horizontal strip 200 wide, x up to 10 is the left corner, x from 190 the right one and the
// rest the edge itself. On a vertical strip 100 high, y up to 7 is the top corner and y from 87
// the bottom one. On a strip too short for both, the left or top corner wins, being tested first.
int WindowBorder::HitZone(const QPoint& position) const {
    switch (m_edge) {
    case ZoneTop:
    case ZoneBottom:
        if (position.x() <= 10)
            return m_edge == ZoneTop ? ZoneTopLeft : ZoneBottomLeft;
        if (position.x() >= width() - 10)
            return m_edge == ZoneTop ? ZoneTopRight : ZoneBottomRight;
        return m_edge;
    case ZoneLeft:
    case ZoneRight:
        if (position.y() <= 7)
            return m_edge == ZoneLeft ? ZoneTopLeft : ZoneTopRight;
        if (position.y() >= height() - 13)
            return m_edge == ZoneLeft ? ZoneBottomLeft : ZoneBottomRight;
        return m_edge;
    default:
        return ZoneNone;
    }
}

bool WindowBorder::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        // Without tracking, moves arrive only while a button is held, and the cursor would not
        // follow the zones.
        setMouseTracking(true);
        break;
    case QEvent::MouseMove:
        switch (HitZone(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        case ZoneTop:
        case ZoneBottom:
            SetOverrideCursorShape(Qt::SizeVerCursor);
            break;
        case ZoneRight:
        case ZoneLeft:
            SetOverrideCursorShape(Qt::SizeHorCursor);
            break;
        case ZoneTopRight:
        case ZoneBottomLeft:
            SetOverrideCursorShape(Qt::SizeBDiagCursor);
            break;
        case ZoneBottomRight:
        case ZoneTopLeft:
            SetOverrideCursorShape(Qt::SizeFDiagCursor);
            break;
        default:
            RestoreOverrideCursor();
            break;
        }
        break;
    case QEvent::HoverLeave:
        RestoreOverrideCursor();
        setMouseTracking(false);
        break;
    default:
        break;
    }
    // The base class still gets the event; the cursor work comes on top of the normal handling.
    return QWidget::event(event);
}

BorderResizer::BorderResizer(QWidget* window) : m_window(window) {}

void BorderResizer::HandleStripEvent(const WindowBorder& strip, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_zone = strip.HitZone(mouse->position().toPoint());
        // Global coordinates are needed because the strips move with the window: a position within
        // the strip would shift under a pointer that stands still.
        m_pressGlobal = mouse->globalPosition().toPoint();
        m_startPosition = m_window->pos();
        m_startSize = m_window->size();
        m_resizing = true;
        break;
    }
    case QEvent::MouseButtonRelease:
        m_resizing = false;
        break;
    case QEvent::MouseMove:
        if (m_resizing) {
            // Measured from the press, not from the last move, so that rounding or refused moves
            // do not add up during the drag.
            const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressGlobal;
            if (const auto geometry = ResizedGeometry(m_zone, m_startPosition, m_startSize, delta,
                                                      m_window->minimumSize(), m_window->pos()))
                m_window->setGeometry(*geometry);
        }
        break;
    default:
        break;
    }
}

bool BorderResizer::IsResizing() const {
    return m_resizing;
}

// For example, a window at (100, 100) of 300 x 200 with a minimum of 100 x 80: dragging the top
// edge down by 30 gives y 130 and height 170, so the bottom stays at 300. Dragging it down by 130
// would give height 70, and there is no value.
std::optional<QRect> ResizedGeometry(int zone, const QPoint& startPosition, const QSize& startSize,
                                     const QPoint& delta, const QSize& minimum,
                                     const QPoint& currentPosition) {
    int x = startPosition.x();
    int y = startPosition.y();
    int width = startSize.width();
    int height = startSize.height();
    const bool top = zone == ZoneTop || zone == ZoneTopRight || zone == ZoneTopLeft;
    const bool bottom = zone == ZoneBottom || zone == ZoneBottomRight || zone == ZoneBottomLeft;
    const bool left = zone == ZoneLeft || zone == ZoneBottomLeft || zone == ZoneTopLeft;
    const bool right = zone == ZoneRight || zone == ZoneTopRight || zone == ZoneBottomRight;
    const bool corner = (top || bottom) && (left || right);
    if (!top && !bottom && !left && !right)
        return std::nullopt;

    if (top || bottom) {
        height = top ? startSize.height() - delta.y() : startSize.height() + delta.y();
        if (top)
            y = startPosition.y() + delta.y();
        if (height <= minimum.height() && !corner)
            return std::nullopt;
        // Only corners get here. With the numbers above, dragging the top left corner by (20, 130)
        // gives height 80 at the window's current y, while the width still follows the pointer to
        // 280 at x 120.
        if (height < minimum.height()) {
            height = minimum.height();
            if (top)
                y = currentPosition.y();
        }
    }
    if (left || right) {
        width = left ? startSize.width() - delta.x() : startSize.width() + delta.x();
        if (left)
            x = startPosition.x() + delta.x();
        if (width <= minimum.width() && !corner)
            return std::nullopt;
        if (width < minimum.width()) {
            width = minimum.width();
            if (left)
                x = currentPosition.x();
        }
    }
    return QRect(x, y, width, height);
}

} // namespace oxel::ui::common
