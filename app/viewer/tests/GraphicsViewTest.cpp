// The pane's graphics view in a real window: its set-up, the focus a wheel turn gives it, and the
// size it hands to its scene.

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>

#include "SinglePane.h"

#include <CompositionTestKit.h>
#include <WidgetTestSupport.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using comptest::ShotFixture;

class PaneView : public ::testing::Test, public ShotFixture {};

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

TEST_F(PaneView, AWheelTurnGivesItTheKeysAndAResizeReachesTheScene) {
    Start();
    viewertest::AddSinglePane(shot->ViewerPanelState());
    oxel::ui::viewer::GraphicsScene scene(
        std::make_shared<oxel::ui::viewer::CompositionViewModel>(model, 0, nullptr));
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    other->move(0, 0);
    auto* view = new oxel::ui::viewer::GraphicsView(&window);
    view->setGeometry(0, 40, 300, 200);
    view->setScene(&scene);
    window.resize(320, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Only a widget of the active window has the focus.
    EXPECT_TRUE(kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        other->setFocus();
        if (!other->hasFocus())
            return ::testing::AssertionFailure() << "the line edit never took the focus";
        const QPointF at(50, 50);
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        if (!view->hasFocus())
            return ::testing::AssertionFailure() << "the wheel turn left the focus where it was";
        return ::testing::AssertionSuccess();
    }));

    // The resize reaches the scene at once; waiting here would let the settle timer end it first.
    view->resize(400, 250);
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 400, 250));
    EXPECT_TRUE(scene.IsResizing()) << "the pane settles a moment after the last resize";
}

} // namespace
