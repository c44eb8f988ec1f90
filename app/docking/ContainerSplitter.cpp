/*
 * Turns a mouse drag into new stretches for the two items beside the bar. The press records the
 * neighbours' sizes, their stretches and the global mouse position; each move computes from that
 * record, not from the previous move, and passes the result to the parent's ContainerLayout. The
 * release resets the record to -1 sizes, which makes later moves do nothing until the next press.
 */
#include <docking/ContainerSplitter.h>

#include <docking/ContainerLayout.h>

#include <kit/Theme.h>

#include <QEvent>
#include <QMouseEvent>

namespace oxel::ui {

ContainerSplitter::ContainerSplitter(int orientation, QWidget* parent)
    : QWidget(parent), m_id(kcore::KtID::Generate()), m_orientation(orientation) {
    SetOrientation(orientation);
    // Without this attribute Qt does not send the hover events that event() handles.
    setAttribute(Qt::WA_Hover);
}

ContainerSplitter::~ContainerSplitter() = default;

// The bar is 5 pixels across and has Qt's maximum widget size along its length: orientation 2
// gives a height of 5, any other value a width of 5.
void ContainerSplitter::SetOrientation(int orientation) {
    m_orientation = orientation;
    m_thickness = 5;
    if (orientation == 2)
        setFixedSize(QWIDGETSIZE_MAX, m_thickness);
    else
        setFixedSize(m_thickness, QWIDGETSIZE_MAX);
}

// Enter sets an override cursor and leave restores it, so the two calls have to stay paired.
bool ContainerSplitter::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter)
        common::SetOverrideCursorShape(m_orientation == 2 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else if (event->type() == QEvent::HoverLeave)
        common::RestoreOverrideCursor();
    return QWidget::event(event);
}

void ContainerSplitter::mousePressEvent(QMouseEvent* event) {
    auto* layout = parentWidget() ? qobject_cast<ContainerLayout*>(parentWidget()->layout()) : nullptr;
    if (layout) {
        const int index = layout->indexOf(this);
        const QSize before = layout->ItemSize(index - 1);
        const QSize after = layout->ItemSize(index + 1);
        m_neighbourHeight = before.height() + after.height();
        m_neighbourWidth = before.width() + after.width();
        m_stretchBefore = layout->StretchAt(index - 1);
        m_stretchAfter = layout->StretchAt(index + 1);
        // Global coordinates are needed because the bar itself moves during the drag, which would
        // shift local ones.
        m_pressPoint = event->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void ContainerSplitter::mouseMoveEvent(QMouseEvent* event) {
    auto* layout = parentWidget() ? qobject_cast<ContainerLayout*>(parentWidget()->layout()) : nullptr;
    if (layout && m_neighbourWidth >= 0 && m_neighbourHeight >= 0) {
        const double total = m_stretchBefore + m_stretchAfter;
        const QPoint global = event->globalPosition().toPoint();
        const int length = m_orientation == 2 ? m_neighbourHeight : m_neighbourWidth;
        const int d = m_orientation == 2 ? global.y() - m_pressPoint.y() : global.x() - m_pressPoint.x();
        // Neighbours with no length give the move no scale; the stretches stay as they are.
        if (length > 0) {
            // Converts pixels to stretch. With stretches 1 and 1 over 300 + 100 pixels, one pixel
            // is 2 / 400 = 0.005, so a move of 40 gives 1.2 and 0.8.
            const double delta = d * (total / length);
            double newBefore = m_stretchBefore + delta;
            double newAfter = m_stretchAfter - delta;
            // Keeps a neighbour from reaching zero while the sum is preserved: in the same example
            // a move of -200 gives 0 and 2, which become 0.05 and 1.95.
            if (newBefore < 0.05) {
                newBefore = 0.05;
                newAfter = total - 0.05;
            }
            if (newAfter < 0.05) {
                newAfter = 0.05;
                newBefore = total - 0.05;
            }
            // Marked before the call so that SetNeighbourStretches sets up the geometry again and
            // compares against current minimum sizes.
            layout->MarkDirty();
            layout->SetNeighbourStretches(layout->indexOf(this), newBefore, newAfter);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ContainerSplitter::mouseReleaseEvent(QMouseEvent* event) {
    m_stretchBefore = 0.0;
    m_stretchAfter = 0.0;
    m_neighbourWidth = -1;
    m_neighbourHeight = -1;
    m_pressPoint = QPoint();
    QWidget::mouseReleaseEvent(event);
}

} // namespace oxel::ui
