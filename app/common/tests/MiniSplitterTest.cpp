// The thin-handle splitter on the X server: what its handles show and where they take the mouse.

#include <kit/MiniSplitter.h>

#include <WidgetTestSupport.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

TEST(MiniSplitter, AHandleShowsItsMiddleColumnAndTakesTheMouseOverItsWidth) {
    QWidget window;
    window.resize(300, 100);
    window.move(700, 200);
    auto* splitter = new MiniSplitter(Qt::Horizontal, &window);
    splitter->setObjectName(QStringLiteral("MainSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(new QWidget());
    splitter->addWidget(new QWidget());
    splitter->setGeometry(0, 0, 300, 100);
    splitter->setSizes({140, 159});
    ASSERT_TRUE(kittest::ShowExposed(window));

    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->width(), 9);
    EXPECT_EQ(handle->contentsMargins(), QMargins(4, 0, 4, 0));
    EXPECT_EQ(handle->mask(), QRegion(4, 0, 1, handle->height()));
    EXPECT_TRUE(handle->testAttribute(Qt::WA_MouseNoMask));

    // A press on the handle's outer column, as the window system delivers it, moves the split.
    QSignalSpy moved(splitter, &QSplitter::splitterMoved);
    QWindow* w = window.windowHandle();
    const QPoint edge = handle->mapTo(&window, QPoint(0, 50));
    QTest::mousePress(w, Qt::LeftButton, {}, edge);
    QTest::mouseMove(w, edge + QPoint(30, 0));
    QTest::mouseRelease(w, Qt::LeftButton, {}, edge + QPoint(30, 0));
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(splitter->sizes().first(), 170);

    // A new height brings a new strip; so does a new orientation's layout.
    splitter->resize(300, 60);
    EXPECT_EQ(handle->mask(), QRegion(4, 0, 1, 60));
    splitter->setOrientation(Qt::Vertical);
    splitter->resize(300, 100);
    QSplitterHandle* across = splitter->handle(1);
    ASSERT_TRUE(kittest::WaitFor([&] { return across->height() == 9; }));
    EXPECT_EQ(across->mask(), QRegion(0, 4, across->width(), 1));
}

} // namespace
