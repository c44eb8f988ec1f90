// The file menu in a real window: its entries with their keys and tooltips, the save entries held
// back until a project exists, the recent projects read from and written back to the settings
// sandbox over real files, a click on a recent project, and the menu's painting.

#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/MenuListWidgets.h>
#include <common/document/OxelDocument.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

// Members are destroyed in reverse order, so the window goes first and the settings sandbox last,
// after the document reference and the folder. Declaring the sandbox first also means it is in
// place before the document is fetched.
class FileMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(folder.isValid());
        document->SetMainWindow(&window);
        // The menu measures 400 by 320 and is placed at 20,20 at the furthest, so it ends at
        // 420,340 and fits inside the window without clipping.
        window.resize(600, 500);
        window.move(40, 40);
    }
    // The document comes from the application instance and can outlive this fixture, so its
    // pointer to the window is cleared before the window is destroyed.
    void TearDown() override { document->SetMainWindow(nullptr); }

    // Opening for writing creates an empty file, and the QFile destructor closes it on return. The
    // recent list needs the path to exist; the contents are never used.
    QString Touch(const QString& name) const {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    // A fresh QSettings is opened on each call, so the result reflects what the menu last stored.
    // A missing key also reads as an empty list.
    QStringList StoredRecent() const {
        return QSettings(sandbox.UserFile(), QSettings::IniFormat).value("MRU/Project").toStringList();
    }

    apptest::SettingsSandbox sandbox;
    QTemporaryDir folder;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    QWidget window;
};

TEST_F(FileMenuTest, EntriesCarryTheirKeysAndTheSaveEntriesWaitForAProject) {
    FileMenuWidget menu(document, &window);
    EXPECT_EQ(menu.size(), QSize(400, 320));
    QStringList tips;
    for (QAction* action : menu.Actions())
        tips << action->toolTip();
    EXPECT_EQ(tips, (QStringList{"New (Ctrl+N)", "Open (Ctrl+O)", "Save (Ctrl+S)", "Save As (Ctrl+Alt+S)",
                                 "Exit (Alt+F4)"}));
    EXPECT_EQ(menu.Items().at(0)->toolTip(), "New (Ctrl+N)");
    EXPECT_TRUE(menu.OptionsButton()->toolTip().isEmpty());
    EXPECT_EQ(menu.ExitButton()->toolTip(), "Exit (Alt+F4)");
    // In the order of the tooltips above, index 2 is Save and index 3 is Save As. One is checked
    // through its item and the other through its action.
    EXPECT_FALSE(menu.Items().at(2)->isEnabled());
    EXPECT_FALSE(menu.Actions().at(3)->isEnabled());
    // The item texts line up.
    EXPECT_EQ(menu.Items().at(0)->TextLabel()->width(), menu.Items().at(3)->TextLabel()->width());

    QSignalSpy newProject(&menu, &FileMenuWidget::SignalNewProject);
    QSignalSpy save(&menu, &FileMenuWidget::SignalSaveProject);
    QSignalSpy options(&menu, &FileMenuWidget::SignalShowOptionsDialog);
    QSignalSpy close(&menu, &FileMenuWidget::SignalCloseApplication);
    // The keys work on the main window while the menu is hidden.
    menu.hide();
    // Showing a parent also shows its children unless they were hidden explicitly, which is why
    // the menu was hidden before this call.
    ASSERT_TRUE(kittest::ShowExposed(window));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        // Clearing inside the callback makes the exact counts below hold for this run's key
        // presses alone.
        newProject.clear();
        save.clear();
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        // Ctrl+N just before acts as the control: its signal proves that keys reach the window, so
        // zero saves means the save action is disabled.
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        if (newProject.count() != 1 || save.count() != 0)
            return ::testing::AssertionFailure()
                   << newProject.count() << " new, " << save.count() << " saves";
        return ::testing::AssertionSuccess();
    }));
    menu.EnableSaveActions();
    EXPECT_TRUE(kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        save.clear();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        return save.count() == 1 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no save";
    }));

    menu.show();
    QTest::mouseClick(menu.Items().at(0), Qt::LeftButton);
    QTest::mouseClick(menu.OptionsButton(), Qt::LeftButton);
    QTest::mouseClick(menu.ExitButton(), Qt::LeftButton);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(close.count(), 1);
    EXPECT_GE(newProject.count(), 1);
    menu.DisableSaveActions();
    EXPECT_FALSE(menu.Items().at(3)->isEnabled());
}

TEST_F(FileMenuTest, TheRecentListShowsTheFirstEightExistingProjects) {
    // Ten paths are stored but b and c get no file, which leaves exactly eight to show: a and d to
    // j.
    QStringList stored;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        stored << folder.filePath(QStringLiteral("%1.lvjp").arg(name));
    for (const char* name : {"a", "d", "e", "f", "g", "h", "i", "j"})
        Touch(QStringLiteral("%1.lvjp").arg(name));
    sandbox.WriteUser("MRU/Project", stored);

    FileMenuWidget menu(document, &window);
    menu.move(20, 20);
    menu.UpdateRecentProjects();
    FileMenuRecentListWidget* list = menu.RecentList();
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        shown << static_cast<FileMenuItemWidget*>(list->itemWidget(list->item(row)))->TextLabel()->text();
        EXPECT_EQ(list->item(row)->sizeHint().height(), 25);
    }
    EXPECT_EQ(shown,
              (QStringList{"a.lvjp", "d.lvjp", "e.lvjp", "f.lvjp", "g.lvjp", "h.lvjp", "i.lvjp", "j.lvjp"}));
    QStringList expected = stored;
    // Removing index 1 twice drops b and then c, because c moves into b's place. The update is
    // thus expected to remove missing projects from the settings as well as from the list.
    expected.removeAt(1);
    expected.removeAt(1);
    EXPECT_EQ(StoredRecent(), expected);

    // With ten existing entries only eight are examined and shown; the others stay.
    Touch("b.lvjp");
    Touch("c.lvjp");
    // The first update stored the list without b and c, so all ten paths have to be written again.
    sandbox.WriteUser("MRU/Project", stored);
    menu.UpdateRecentProjects();
    EXPECT_EQ(list->count(), 8);
    // Here i and j lie beyond the eight rows, yet they must remain stored.
    EXPECT_EQ(StoredRecent(), stored);

    QSignalSpy opened(&menu, &FileMenuWidget::SignalOpenRecentProject);
    ASSERT_TRUE(kittest::ShowExposed(window));
    menu.show();
    // Runs the event loop briefly so that pending show and layout events are handled before the
    // row's geometry is read.
    QTest::qWait(50);
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list itself.
    const QRect row = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(opened.count(), 1);
    // The row shows only the file name, while the signal must carry the full stored path.
    EXPECT_EQ(opened.at(0).at(0).toString(), stored.at(0));

    sandbox.WriteUser("MRU/Project", QStringList());
    menu.UpdateRecentProjects();
    EXPECT_EQ(list->count(), 0);
    // An absent key would pass the empty check below too, so this shows separately that the update
    // left the key in place.
    EXPECT_TRUE(QSettings(sandbox.UserFile(), QSettings::IniFormat).contains("MRU/Project"));
    EXPECT_TRUE(StoredRecent().isEmpty());
}

TEST_F(FileMenuTest, TheMenuAndADisabledButtonPaintTheirGreys) {
    FileMenuWidget menu(document, &window);
    menu.move(20, 20);
    ASSERT_TRUE(kittest::ShowExposed(window));
    menu.show();
    const QImage picture = kittest::Grab(menu);
    EXPECT_TRUE(
        kittest::PixelIs(picture, QPoint(200, 300), QColor(240, 240, 240), 2, "file-menu-background"));
    // Column 399 is the last one of the 400 pixel wide menu, so this samples its right edge.
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(399, 100), QColor(151, 151, 151), 2, "file-menu-outline"));

    kittest::BackgroundWindow background(QSize(200, 80));
    auto* button = background.Add(new FileMenuButton("Off", QPixmap(), 1 | 4), QPoint(20, 20));
    // The fixed size gives the sample points their meaning: row 12 is the middle of 25 and column
    // 99 is the last of 100.
    button->setFixedSize(100, 25);
    button->setEnabled(false);
    ASSERT_TRUE(kittest::ShowExposed(background.window));
    const QImage drawn = background.Picture(button);
    // Row 12 of 25 lies about halfway down a gradient from 240 to 230, so the expected grey is
    // near 235.
    EXPECT_TRUE(kittest::PixelIs(drawn, QPoint(80, 12),
                                 kittest::Grey(kittest::GreyGradientAt(240, 230, 12, 25)), 2,
                                 "menu-button-disabled-fill"));
    EXPECT_TRUE(kittest::PixelIs(drawn, QPoint(0, 12), QColor(151, 151, 151), 2, "menu-button-left-edge"));
    EXPECT_TRUE(kittest::PixelIs(drawn, QPoint(80, 0), QColor(151, 151, 151), 2, "menu-button-top-edge"));
    // The last column must match the fill expected at column 80 of the same row, unlike the left
    // and top edges, which carry the darker 151 line.
    EXPECT_TRUE(kittest::PixelIs(drawn, QPoint(99, 12),
                                 kittest::Grey(kittest::GreyGradientAt(240, 230, 12, 25)), 2,
                                 "menu-button-no-right-edge"));
}

} // namespace
