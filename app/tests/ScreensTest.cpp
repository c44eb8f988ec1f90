// The status bar, and the export, help and home screens, on the X server over the real
// application object, undo stack and web control.

#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/VideoSharingPane.h>
#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/ScreenTab.h>
#include <model/CommandProcessor.h>
#include <screens/ExportScreen.h>
#include <screens/HelpScreen.h>
#include <screens/HomeScreen.h>
#include <screens/ProjectScreen.h>
#include <screens/WebScreenNotice.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebAssistant.h>
#include <web/OxelWebControl.h>
#include <web/WebViewWidget.h>
#include <window/StatusBar.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <thread>

using namespace oxel::ui;

namespace {

// Runs real widgets against the application singleton's undo stack, document and web assistant,
// which the tests share, so a test that changes one of them has to put it back. Signal spies on
// the assistant are created before the screens, because a screen announces its page and its export
// destination while it is being constructed. Stored export text reaches a screen through the
// WindowSystemModel passed to its constructor, and SaveXml gives the text back. The empty undo
// command serves only to move the stack away from its clean state.
struct NoOp : QUndoCommand {
    void undo() override {}
    void redo() override {}
};

// Goes through the singleton on each call, so the application object and its web control have to
// be up before a test body uses it.
common::OxelWebAssistant* Assistant() {
    return common::OxelApplication::Instance()->GetWebControl()->Assistant();
}

std::shared_ptr<common::OxelDocument> Document() {
    return common::OxelApplication::Instance()->GetDocument();
}

} // namespace

TEST(StatusBar, ItsLabelsAndBackground) {
    QUndoStack* stack = common::CommandProcessor::Instance().GetUndoStack();
    // The stack belongs to the whole process. Clearing it makes it empty and clean, without which
    // commands from an earlier test could already show the unsaved mark.
    stack->clear();
    kittest::BackgroundWindow window(QSize(600, 60));
    auto* bar = window.Add(new StatusBar(nullptr), QPoint(0, 10));
    bar->resize(600, bar->height());
    EXPECT_EQ(bar->height(), 25);
    EXPECT_EQ(bar->maximumHeight(), 25);
    // isVisible() is true only once the parents are shown as well, so the window has to be up
    // before the visibility checks mean anything.
    ASSERT_TRUE(kittest::ShowExposed(window.window));
    EXPECT_FALSE(bar->FileIcon()->isVisible());
    EXPECT_FALSE(bar->ProjectNameLabel()->isVisible());
    EXPECT_FALSE(bar->UnsavedLabel()->isVisible());
    EXPECT_TRUE(bar->StatusLabel()->isVisible());
    EXPECT_TRUE(bar->CacheLabel()->isVisible());
    // These two labels are visible but empty, unlike the three above, which are hidden until they
    // have something to say.
    EXPECT_TRUE(bar->StatusLabel()->text().isEmpty());
    EXPECT_TRUE(bar->CacheLabel()->text().isEmpty());
    EXPECT_EQ(bar->StatusLabel()->Color(), QColor(191, 191, 191, 255));
    EXPECT_EQ(bar->UnsavedLabel()->text(), "[Unsaved]");

    // The unsaved mark follows the undo stack's clean state.
    common::CommandProcessor::Instance().Push(new NoOp);
    // The push moves the stack's index from 0 to 1 while the clean index stays 0, so the mark
    // appears. Undo returns to 0 and hides it, and redo goes to 1 and shows it again.
    EXPECT_TRUE(bar->UnsavedLabel()->isVisible());
    stack->undo();
    EXPECT_FALSE(bar->UnsavedLabel()->isVisible());
    stack->redo();
    EXPECT_TRUE(bar->UnsavedLabel()->isVisible());
    // Deletes the pushed command and leaves the shared stack clean for the tests that follow.
    stack->clear();

    // The order of the rows matters, as each starts from the text the row before it left. Code
    // 1003 keeps "Frame 3" although it is given "ignored", and code 1002 empties the label
    // although it is given "x".
    const std::vector<std::tuple<int, QString, QString>> statuses = {{1000, "Rendering", "Rendering"},
                                                                     {1001, "Frame 3", "Frame 3"},
                                                                     {1003, "ignored", "Frame 3"},
                                                                     {1002, "x", ""}};
    for (const auto& [code, text, shown] : statuses) {
        bar->ShowStatus(code, text);
        EXPECT_EQ(bar->StatusLabel()->text(), shown) << code;
    }

    // The bar is 25 pixels high, so rows 0 and 24 are its first and last, the two ends of the
    // gradient from 87 to 76. Column 300 is the middle of its 600 pixels.
    const QImage picture = window.Picture(bar);
    const int x = 300;
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(x, 0), kittest::Grey(kittest::GreyGradientAt(87, 76, 0, 25)),
                                 1, "status-top"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(x, 24),
                                 kittest::Grey(kittest::GreyGradientAt(87, 76, 24, 25)), 1, "status-bottom"));
}

// The playback library reports on its cache worker; the notice changes on the GUI thread only.
TEST(StatusBar, TheCacheNoticeComesFromAnotherThreadQueued) {
    StatusBar bar(nullptr);
    // Emits from a thread of its own and joins it, so when report returns the signal has been sent
    // and its delivery is either done or waiting in the GUI thread's event queue.
    const auto report = [&bar](int status) {
        std::thread worker([&bar, status] { emit bar.SignalVimraCacheStatusChanged(status, 0); });
        worker.join();
    };
    report(0);
    // No events have been processed since the emission, so a label that had already changed would
    // mean the slot ran on the worker thread.
    EXPECT_TRUE(bar.CacheLabel()->text().isEmpty()) << "not before the GUI thread runs";
    EXPECT_TRUE(kittest::WaitFor([&] { return bar.CacheLabel()->text() == "Creating audio previews..."; }));
    report(7);
    // Delivers the queued status 7 before the check. Without this the text would be unchanged
    // merely because nothing had arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.CacheLabel()->text(), "Creating audio previews...") << "other statuses change nothing";
    report(1);
    EXPECT_TRUE(kittest::WaitFor([&] { return bar.CacheLabel()->text().isEmpty(); }));
    // Jobs one after another: the notice comes and goes with each.
    for (int i = 0; i < 20; ++i) {
        // Each worker sends 0 and then 1 and is joined before the next begins, so 40 notices wait
        // in order and the last one is a 1. The label ends empty only if that order survives the
        // queue.
        std::thread worker([&bar] {
            emit bar.SignalVimraCacheStatusChanged(0, 0);
            emit bar.SignalVimraCacheStatusChanged(1, 0);
        });
        worker.join();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.CacheLabel()->text().isEmpty());
}

TEST(WebScreens, EachAnnouncesItsPageWhileItLives) {
    QSignalSpy constructed(Assistant(), &common::OxelWebAssistant::SignalWebViewConstructed);
    QSignalSpy destroyed(Assistant(), &common::OxelWebAssistant::SignalWebViewDestroyed);
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    {
        // The order of these four declarations fixes the indexes 0 to 3 that are read from the
        // constructed spy below.
        HomeScreen home(nullptr, model);
        HelpScreen help(nullptr);
        ExportScreen exporting(nullptr, model);
        ProjectScreen project(nullptr, model);
        EXPECT_EQ(home.GetScreenType(), common::ScreenTypeHome);
        EXPECT_EQ(help.GetScreenType(), common::ScreenTypeHelp);
        EXPECT_EQ(exporting.GetScreenType(), common::ScreenTypeExport);
        EXPECT_EQ(project.GetScreenType(), common::ScreenTypeProject);
        ASSERT_EQ(constructed.count(), 4);
        EXPECT_EQ(constructed.at(0).at(0).toString(), "home");
        // The second argument is compared by pointer: the announced object has to be this screen's
        // own web view wrapper, not just one with the right name.
        EXPECT_EQ(constructed.at(0).at(1).value<QObject*>(), home.WebView()->GetWebViewWrapper());
        EXPECT_EQ(constructed.at(1).at(0).toString(), "help");
        EXPECT_EQ(constructed.at(2).at(0).toString(), "export");
        EXPECT_EQ(constructed.at(3).at(0).toString(), "project");
        EXPECT_EQ(constructed.at(3).at(1).value<QObject*>(), project.WebView()->GetWebViewWrapper());
        EXPECT_EQ(home.WebView()->objectName(), "WebViewWidget");
        EXPECT_TRUE(destroyed.isEmpty());
        EXPECT_TRUE(home.CanLeave());
        EXPECT_EQ(help.SaveXml(), QString());
    }
    // The screens were destroyed at the end of the block above, and each has to have reported its
    // page exactly once.
    ASSERT_EQ(destroyed.count(), 4);
    QStringList names;
    for (const QList<QVariant>& call : destroyed)
        names << call.at(0).toString();
    // Sorted so that the check does not depend on the order in which the screens are destroyed.
    names.sort();
    EXPECT_EQ(names, QStringList({"export", "help", "home", "project"}));
}

// Without a page (none is installed here) each web screen says so over its pane and offers what it
// is for: the home screen New, Open and the recent projects, the help screen the README. A page
// that loads takes the place; a load that fails brings the notice back.
TEST(WebScreens, WithoutTheirPageTheySaySoAndOfferWhatTheyAreFor) {
    // Declared first and so destroyed last, after everything else this test declares.
    apptest::SettingsSandbox sandbox;
    QTemporaryDir folder;
    const QString recent = folder.filePath(QStringLiteral("Harbour Cut.lvjp"));
    {
        // An empty file is enough here, since only its existence sets this entry apart from the
        // second one. The block closes it before the path is used.
        QFile file(recent);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Two projects are listed, but "gone.lvjp" is never created, so the notice has to show one row
    // out of two.
    SetSettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"),
                          {recent, folder.filePath(QStringLiteral("gone.lvjp"))});
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    kittest::BackgroundWindow window(QSize(1000, 700));
    auto* home = window.Add(new HomeScreen(nullptr, model), QPoint(0, 0));
    home->resize(1000, 700);
    ASSERT_TRUE(kittest::ShowExposed(window.window));
    HomeScreenNotice* notice = home->Notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->geometry(), home->rect()) << "it covers the blank pane";
    EXPECT_EQ(notice->Message()->text(), "The home page could not be loaded.");
    ASSERT_EQ(notice->RecentList()->count(), 1) << "a project that is gone is not offered";
    EXPECT_TRUE(notice->RecentList()->item(0)->text().startsWith("Harbour Cut"));

    QSignalSpy created(Assistant(), &common::OxelWebAssistant::SignalNewProject);
    QSignalSpy opened(Assistant(), &common::OxelWebAssistant::SignalOpenProject);
    QTest::mouseClick(notice->NewButton(), Qt::LeftButton);
    EXPECT_EQ(created.count(), 1);
    QTest::mouseClick(notice->OpenButton(), Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    // An empty path is the request to choose a file, whereas a click on a recent project sends
    // that project's path through the same signal.
    EXPECT_EQ(opened.at(0).at(0).toString(), QString()) << "Open asks for a file";
    // visualItemRect() answers in the viewport's coordinates, so the click has to go to the
    // viewport and not to the list widget itself.
    const QRect row = notice->RecentList()->visualItemRect(notice->RecentList()->item(0));
    QTest::mouseClick(notice->RecentList()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(0).toString(), QFileInfo(recent).absoluteFilePath());

    // A page that loads takes the screen; one that fails gives it back to the notice.
    QSignalSpy finished(home->WebView()->GetWebViewWrapper(), SIGNAL(SignalFinishedLoading(bool)));
    // A data URL carries its page within itself, so this load succeeds without a server or a
    // network.
    home->WebView()->LoadUrl(QUrl(QStringLiteral("data:text/html,<p>home</p>")), QUrl(), 0);
    ASSERT_TRUE(finished.wait(15000));
    // The spy keeps the results of both loads, so the newest is read with last(): true here, false
    // after the second load.
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_FALSE(notice->isVisible());
    quint16 closedPort;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block,
        // which leaves a port number where the next load is refused at once instead of waiting for
        // an answer.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    home->WebView()->LoadUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), QUrl(), 0);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_TRUE(notice->isVisible());

    auto* help = window.Add(new HelpScreen(nullptr), QPoint(0, 0));
    help->resize(1000, 700);
    // Qt does not show a child by itself when its parent is already on screen, and the home screen
    // fills the same place, so the help screen is both shown and raised.
    help->show();
    help->raise();
    QCoreApplication::processEvents();
    HelpScreenNotice* guide = help->Notice();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_TRUE(guide->Message()->text().startsWith("The help page could not be loaded."));
    // Plain text is compared, so the checks depend on the words of the README and not on how it is
    // marked up.
    const QString text = guide->Guide()->toPlainText();
    EXPECT_TRUE(text.contains("Quick start")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("scripts/run")) << "the README itself, not a stand-in";
}

TEST(ExportScreen, AnEmptyTextGivesTheFileDestinationAndThePanesDefaults) {
    // The count of 1 below comes from the constructor, which announces its first destination, so
    // the spy has to exist before the screen.
    QSignalSpy told(Assistant(), &common::OxelWebAssistant::SignalExportDestinationChanged);
    ExportScreen screen(nullptr, WindowSystemModel::Create());
    EXPECT_TRUE(screen.ComputerTab()->isChecked());
    EXPECT_FALSE(screen.VideoSharingTab()->isChecked());
    EXPECT_EQ(screen.PaneStack()->currentIndex(), 1);
    EXPECT_EQ(screen.PaneStack()->currentWidget(), screen.ComputerPane());
    EXPECT_EQ(screen.Destination(), 1001);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), "export-computer");
    // Both panes receive their defaults, including the one that is not in front.
    EXPECT_EQ(screen.VideoSharingPane()->ExportArea(), 1002);
    EXPECT_EQ(screen.ComputerPane()->CurrentExportArea(), 1002);
    EXPECT_EQ(screen.ComputerPane()->CurrentExportFormat(), 1000);

    // The two tabs' titles are as wide as the wider of them.
    const int wider = std::max(screen.VideoSharingTab()->TitleWidth(), screen.ComputerTab()->TitleWidth());
    // Equal minimum and maximum widths fix the title's size, so the narrower title is widened to
    // match the other.
    EXPECT_EQ(screen.VideoSharingTab()->TitleLabel()->minimumWidth(), wider);
    EXPECT_EQ(screen.VideoSharingTab()->TitleLabel()->maximumWidth(), wider);
    EXPECT_EQ(screen.ComputerTab()->TitleLabel()->maximumWidth(), wider);

    // Only the two destinations exist.
    screen.SetDestination(5);
    // The count is still the one from construction: a refused destination is not announced and
    // moves neither the tabs nor the pane.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(screen.Destination(), 1001);
    EXPECT_TRUE(screen.ComputerTab()->isChecked());
    EXPECT_EQ(screen.PaneStack()->currentIndex(), 1);
}

TEST(ExportScreen, ItsTextChoosesTheDestinationOrFallsBackSilently) {
    struct Case {
        const char* name;
        QString text;
        int destination;
        bool defaults; // the panes' default selections were applied
    };
    // A missing version is accepted, but version 2 is refused even with a valid destination. The
    // last row has an unclosed element and fails to parse. Each refusal ends at 1001 with defaults
    // applied, while the "file" row reaches 1001 without them, so the destination alone cannot
    // tell the two apart.
    const std::vector<Case> cases = {
        {"upload", R"(<Screen Version="1" Type="Export" Destination="1000"><YouTube/><Computer/></Screen>)",
         1000, false},
        {"file", R"(<Screen Version="1" Type="Export" Destination="1001"/>)", 1001, false},
        {"no version", R"(<Screen Type="Export" Destination="1000"/>)", 1000, false},
        {"no destination", R"(<Screen Version="1" Type="Export"/>)", 1001, true},
        {"unknown destination", R"(<Screen Version="1" Destination="1002"/>)", 1001, true},
        {"not a number", R"(<Screen Version="1" Destination="up"/>)", 1001, true},
        {"newer version", R"(<Screen Version="2" Destination="1000"/>)", 1001, true},
        {"no screen element", R"(<Other Destination="1000"/>)", 1001, true},
        {"not XML", R"(<Screen Version="1" Destination="1000">)", 1001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSystemModelPtr model = WindowSystemModel::Create();
        // The text has to be in the model before the screen is built, as the screen takes its
        // destination from it during construction.
        model->SetExportScreenText(c.text);
        QSignalSpy told(Assistant(), &common::OxelWebAssistant::SignalExportDestinationChanged);
        ExportScreen screen(nullptr, model);
        EXPECT_EQ(screen.Destination(), c.destination);
        const bool upload = c.destination == ExportScreen::DestinationVideoSharing;
        EXPECT_EQ(screen.VideoSharingTab()->isChecked(), upload);
        EXPECT_EQ(screen.ComputerTab()->isChecked(), !upload);
        EXPECT_EQ(screen.PaneStack()->currentIndex(), upload ? 0 : 1);
        // The number of announcements is left open, and only the last has to agree with the
        // destination.
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last().at(0).toString(), upload ? "export-youtube" : "export-computer");
        // The defaults, and a stored upload element without its record, apply Content Area.
        const bool uploadElement = c.text.contains(QStringLiteral("<YouTube"));
        // The "upload" row holds an empty YouTube element and gives 1002, "file" has neither that
        // element nor defaults and stays at 1000, and "no destination" falls back to the defaults
        // and gives 1002.
        EXPECT_EQ(screen.VideoSharingPane()->ExportArea(), c.defaults || uploadElement ? 1002 : 1000);
    }
}

TEST(ExportScreen, ItWritesWhatItReadsAndItsTabsChooseTheDestination) {
    ExportScreen screen(nullptr, WindowSystemModel::Create());
    screen.resize(1200, 600);
    ASSERT_TRUE(kittest::ShowExposed(screen));
    EXPECT_TRUE(screen.grab().save("ExportScreen.png"));
    QTest::mouseClick(screen.VideoSharingTab(), Qt::LeftButton);
    // The screen began at 1001, so this value can only come from the click.
    EXPECT_EQ(screen.Destination(), 1000);
    EXPECT_EQ(screen.PaneStack()->currentWidget(), screen.VideoSharingPane());
    const QString saved = screen.SaveXml();
    EXPECT_FALSE(saved.startsWith("<?xml"));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(saved));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), "Screen");
    EXPECT_EQ(root.attribute("Version"), "1");
    EXPECT_EQ(root.attribute("Type"), "Export");
    EXPECT_EQ(root.attribute("Destination"), "1000");
    // Both panes write their records whichever destination is chosen, so the settings of the pane
    // that is not in front are kept too.
    EXPECT_FALSE(root.firstChildElement("YouTube").firstChildElement("YouTubeOptions").isNull());
    EXPECT_FALSE(root.firstChildElement("Computer").firstChildElement("ExportOptions").isNull());

    const WindowSystemModelPtr model = WindowSystemModel::Create();
    model->SetExportScreenText(saved);
    ExportScreen again(nullptr, model);
    EXPECT_EQ(again.Destination(), 1000);
    // Compared as strings, so the order of elements and attributes has to be stable as well as
    // their values.
    EXPECT_EQ(again.SaveXml(), saved);
    QTest::mouseClick(screen.ComputerTab(), Qt::LeftButton);
    EXPECT_EQ(screen.Destination(), 1001);
}

TEST(ExportScreen, ItCannotBeLeftWhileAnExportRuns) {
    ExportScreen screen(nullptr, WindowSystemModel::Create());
    // The flag sits on the shared document, so it has to be cleared again below or screens in
    // later tests could not be left either.
    Document()->SetExporting(true);
    EXPECT_FALSE(screen.CanLeave());
    EXPECT_FALSE(screen.VideoSharingPane()->CanLeave());
    Document()->SetExporting(false);
    EXPECT_TRUE(screen.CanLeave());
    // No exporter was started in this test; the document's flag alone held the screen.
    EXPECT_EQ(screen.VideoSharingPane()->CurrentExporter(), nullptr);
}
