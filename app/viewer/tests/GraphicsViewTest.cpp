// The pane's graphics view in a real window: its set-up, the focus a wheel turn gives it, and the
// size it hands to its scene.

#include <viewer/GraphicsView.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The scene's side of a resize, as the pane's scene offers it.
class ResizeRecordingScene : public QGraphicsScene {
    Q_OBJECT
public:
    Q_INVOKABLE void Resize(const QSize& size) { sizes << size; }
    QList<QSize> sizes;
};

TEST(GraphicsView, IsSetUpForGLPaintingByThePane) {
    oxel::ui::viewer::GraphicsView view;
    EXPECT_EQ(view.minimumSize(), QSize(143, 116));
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view.viewportUpdateMode(), QGraphicsView::NoViewportUpdate);
    EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(view.renderHints().testFlag(QPainter::Antialiasing));
    EXPECT_TRUE(view.renderHints().testFlag(QPainter::SmoothPixmapTransform));
    EXPECT_FALSE(view.autoFillBackground());
}

TEST(GraphicsView, AWheelTurnGivesItTheKeysAndAResizeReachesTheScene) {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    other->move(0, 0);
    auto* view = new oxel::ui::viewer::GraphicsView(&window);
    view->setGeometry(0, 40, 300, 200);
    ResizeRecordingScene scene;
    view->setScene(&scene);
    window.resize(320, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    other->setFocus();
    QTest::qWait(20);

    const QPointF at(50, 50);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_TRUE(view->hasFocus());

    scene.sizes.clear();
    view->resize(400, 250);
    QTest::qWait(20);
    ASSERT_FALSE(scene.sizes.isEmpty());
    EXPECT_EQ(scene.sizes.back(), QSize(400, 250));
}

} // namespace

#include "GraphicsViewTest.moc"
