#include <kit/MiniSplitter.h>

#include <QMouseEvent>
#include <QRegion>

namespace oxel::ui::common {

namespace {

// The strip is what is left of the handle less 4 pixels on both sides across the splitter. The
// splitter lays a handle out as its handle width plus these margins, on top of the neighbours, so
// the strip takes the handle width and the margins are the grab area on either side.
void MakeThin(QSplitterHandle& handle) {
    if (handle.orientation() == Qt::Horizontal)
        handle.setContentsMargins(4, 0, 4, 0);
    else
        handle.setContentsMargins(0, 4, 0, 4);
    handle.setMask(QRegion(handle.contentsRect()));
    handle.setAttribute(Qt::WA_MouseNoMask, true);
}

} // namespace

MiniSplitterHandle::MiniSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
    MakeThin(*this);
}

void MiniSplitterHandle::resizeEvent(QResizeEvent* event) {
    // The base handle's resize sets its own margins and mouse-mask rule for thin handles, which
    // would undo ours: only the plain widget's part runs.
    QWidget::resizeEvent(event);
    MakeThin(*this);
}

void MiniSplitterHandle::mousePressEvent(QMouseEvent* event) {
    // The splitter places a handle by its strip: a press measured from the grab margin's edge would
    // make the line jump by the margin as the drag starts.
    const QPointF shift(contentsMargins().left(), contentsMargins().top());
    QMouseEvent fromStrip(event->type(), event->position() - shift, event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
    QSplitterHandle::mousePressEvent(&fromStrip);
    event->setAccepted(fromStrip.isAccepted());
}

MiniSplitter::MiniSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

QSplitterHandle* MiniSplitter::createHandle() {
    return new MiniSplitterHandle(orientation(), this);
}

} // namespace oxel::ui::common
