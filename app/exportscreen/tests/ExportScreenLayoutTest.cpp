// The export screen's panes at the program's window sizes: the settings forms show whole, with no
// scrolling sideways, also when the project is opened after the screen was made.

#include "ExportTestSupport.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/VideoPropertySupport.h>
#include <exportscreen/VideoSharingPane.h>
#include <screens/ExportScreen.h>

#include <kit/ComboBox.h>
#include <kit/Label.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace exporttest;

// The page is laid out while empty, as a form made before the project is; its rows come later
// beside a neighbour that takes all the room it is given, as the screen's web page does.
TEST(ExportScreenLayout, AFormPageAsksForTheWidthOfTheRowsItGetsLater) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* owner = new QWidget;
    row->addWidget(owner);
    row->addWidget(new QWidget, 10);
    const oxel::ui::exportscreen::SettingsPage page = oxel::ui::exportscreen::BuildSettingsPage(owner);
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* scroll = owner->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const int emptyWidth = scroll->width();
    for (int r = 0; r < 3; ++r)
        oxel::ui::exportscreen::AddSettingsRow(
            page.grid, r, oxel::ui::exportscreen::MakeCaption(QStringLiteral("Caption:"), page.content),
            oxel::ui::exportscreen::MakeCodeList(page.content));
    QTest::qWait(100);
    EXPECT_GT(scroll->width(), emptyWidth);
    EXPECT_GE(scroll->viewport()->width(), page.content->minimumSizeHint().width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    if (::testing::Test::HasFailure())
        window.grab().save(QStringLiteral("ExportScreenLayout-page.png"));
}

TEST(ExportScreenLayout, TheSettingsFormsNeverScrollSideways) {
    apptest::SettingsSandbox settings;
    const auto previous = Document()->GetProject();
    Document()->SetProject(nullptr);
    oxel::ui::ExportScreen screen(nullptr, oxel::ui::WindowSystemModel::Create());
    screen.resize(1920, 1040);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QTest::qWait(50);
    Document()->SetProject(MakeProject(25.0, 100));
    screen.LoadXml(QString());
    screen.Activated();
    QTest::qWait(100);
    EXPECT_EQ(screen.VideoSharingPane()->TimelineList()->count(), 1)
        << "showing the screen refreshes both panes";
    EXPECT_EQ(screen.ComputerPane()->TimelineList()->count(), 1);
    oxel::ui::exportscreen::ComputerPane* pane = screen.ComputerPane();
    for (const int format : {1000, 1001, 1003}) {
        SCOPED_TRACE(format);
        const int index = pane->ExportFormatList()->FindData(format);
        pane->ExportFormatList()->setCurrentIndex(index);
        QTest::qWait(50);
        for (QStackedWidget* stack : {pane->VideoStack(), pane->AudioStack()}) {
            if (!stack->isVisibleTo(&screen) || stack->currentWidget() == nullptr)
                continue;
            auto* scroll = stack->currentWidget()->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        }
    }
    if (::testing::Test::HasFailure())
        screen.grab().save(QStringLiteral("ExportScreenLayout.png"));
    Document()->SetProject(previous);
}

} // namespace
