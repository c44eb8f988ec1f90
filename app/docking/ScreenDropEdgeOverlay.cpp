/*
 * Takes a tab or container dropped on one edge of its parent and reports it by signal. ShowOverlay
 * opens the strip to drags, drag enter highlights it, and leave or drop takes the highlight off
 * again. The highlight changes the thickness, so SetHighlighted goes through ApplyGeometry to keep
 * the strip flush with its edge. The docking itself is left to the receiver of the two signals.
 */
#include <docking/ScreenDropEdgeOverlay.h>

#include <docking/DockingDrag.h>
#include <docking/Tab.h>

#include <model/SignalSlotController.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace oxel::ui {

ScreenDropEdgeOverlay::ScreenDropEdgeOverlay(std::int32_t edge, QWidget* screen)
    : QWidget(screen), m_edge(edge) {
    setPalette(QPalette(QColor(Qt::transparent)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    setAcceptDrops(true);
    ApplyGeometry();
}

ScreenDropEdgeOverlay::~ScreenDropEdgeOverlay() = default;

void ScreenDropEdgeOverlay::ShowOverlay(bool show) {
    // While the attribute is set, drags pass through to the widgets below, so it has to change
    // together with the visibility.
    setAttribute(Qt::WA_TransparentForMouseEvents, !show);
    setVisible(show);
}

void ScreenDropEdgeOverlay::SetHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    ApplyGeometry();
    repaint();
}

void ScreenDropEdgeOverlay::ApplyGeometry() {
    // Sets just the thickness and the position; the length along the edge comes from outside. On a
    // parent 1920 wide the right strip sits at x 1910, or at 1905 once highlighted and 15 thick.
    const int t = Thickness();
    const QWidget* screen = parentWidget();
    const QSize full = screen ? screen->size() : size();
    switch (m_edge) {
    case 0:
        setFixedHeight(t);
        move(0, 0);
        break;
    case 1:
        setFixedWidth(t);
        move(full.width() - t, 0);
        break;
    case 2:
        setFixedHeight(t);
        move(0, full.height() - t);
        break;
    default:
        setFixedWidth(t);
        move(0, 0);
        break;
    }
}

void ScreenDropEdgeOverlay::resizeEvent(QResizeEvent* event) {
    ApplyGeometry();
    QWidget::resizeEvent(event);
}

void ScreenDropEdgeOverlay::paintEvent(QPaintEvent*) {
    if (!m_highlighted)
        return;
    const QRect r = rect();
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    QRect green;
    QRect black;
    // Green lies against the screen's edge, half-opaque black on the inner side. With edge 0 at 15
    // high, green fills rows 0 to 10 and black rows 10 to 14, row 10 getting both.
    switch (m_edge) {
    case 0:
        green = QRect(QPoint(x1, y1), QPoint(x2, y1 + 10));
        black = QRect(QPoint(x1, y1 + 10), QPoint(x2, y2));
        break;
    case 1:
        green = QRect(QPoint(x1 + 5, y1), QPoint(x2, y2));
        black = QRect(QPoint(x1, y1), QPoint(x1 + 5, y2));
        break;
    case 2:
        green = QRect(QPoint(x1, y1 + 5), QPoint(x2, y2));
        black = QRect(QPoint(x1, y1), QPoint(x2, y1 + 5));
        break;
    default:
        green = QRect(QPoint(x1, y1), QPoint(x1 + 10, y2));
        black = QRect(QPoint(x1 + 10, y1), QPoint(x2, y2));
        break;
    }
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(green, QColor(29, 206, 29, 255));
    painter.setOpacity(0.5);
    painter.fillRect(black, QColor(0, 0, 0, 255));
}

void ScreenDropEdgeOverlay::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(TabMimeType()) || mime->hasFormat(ContainerMimeType())) {
        SetHighlighted(true);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ScreenDropEdgeOverlay::dragLeaveEvent(QDragLeaveEvent* event) {
    SetHighlighted(false);
    event->accept();
}

void ScreenDropEdgeOverlay::dropEvent(QDropEvent* event) {
    SetHighlighted(false);
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(TabMimeType())) {
        QObject* source = DragSource(event);
        // The cast to Tab below relies on this test, as the MIME format alone does not prove what
        // the source object is.
        if (!IsTab(source))
            return;
        const auto data = ReadTabDragData(mime);
        AbstractPanel* panel = static_cast<Tab*>(source)->Panel();
        if (!data || panel == nullptr)
            return;
        // The source container is asked to give up the panel before the signal offers it for its
        // new place. Without a hub the signal still goes out.
        if (const auto hub = DockingHub())
            hub->EmitRemovePanel(data->sourceContainerId, panel);
        emit SignalDroppedPanelOntoScreenEdge(m_edge, panel);
        event->acceptProposedAction();
    } else if (mime->hasFormat(ContainerMimeType())) {
        const auto id = ReadContainerDragData(mime);
        if (!id)
            return;
        emit SignalDroppedContainerOntoScreenEdge(m_edge, *id);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace oxel::ui
