#include <viewer/GraphicsView.h>

#include <viewer/CanvasDrawing.h>
#include <viewer/GraphicsScene.h>

#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>

namespace oxel::ui::viewer {

GraphicsView::GraphicsView(QWidget* parent) : QGraphicsView(parent) {
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setAutoFillBackground(false);
    setMinimumSize(143, 116);
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    setFocusPolicy(Qt::NoFocus);
}

GraphicsView::~GraphicsView() = default;

bool GraphicsView::event(QEvent* event) {
    // The pane takes no focus by clicking; turning the wheel over it makes it the one keys go to.
    if (event->type() == QEvent::Wheel && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    return QGraphicsView::event(event);
}

void GraphicsView::resizeEvent(QResizeEvent* event) {
    if (auto* pane = qobject_cast<GraphicsScene*>(scene()))
        pane->Resize(event->size());
    QGraphicsView::resizeEvent(event);
}

void DrawPaneBorder(QPainter& painter, const QRectF& rect, bool active) {
    if (rect.isNull())
        return;
    const int w = int(rect.width());
    const int h = int(rect.height());
    const QColor colour = active ? QColor(64, 128, 255, 255) : QColor(64, 64, 64, 255);
    for (const QRect& edge :
         {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 1, 1, h - 1), QRect(w - 1, 1, 1, h - 1)})
        painter.fillRect(edge, colour);
}

} // namespace oxel::ui::viewer
