// The main window on a real X server: its frame, size, place, layout and background, resizing by
// its strips, the screen switch and the program messages through the real senders (to recording
// screens where the real ones do not exist yet), the application's activation relay through the
// application-wide event filter, the event filter's pop-ups, focus and drag rules, and the start
// project it hands to the real engines.

#include "MainWindowFixture.h"
#include "RecordingScreen.h"
#include "SettingsSandbox.h"
#include "WebTestSupport.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/AboutDialog.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <docking/AbstractPanel.h>
#include <kit/FloatingTitleBar.h>
#include <kit/FloatingWindow.h>
#include <kit/Icon.h>
#include <kit/WindowBorder.h>
#include <model/ApplicationMessage.h>
#include <model/MetadataKeys.h>
#include <model/SignalSlotController.h>
#include <model/WindowMessages.h>
#include <screens/AbstractScreen.h>
#include <screens/HomeScreen.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebAssistant.h>
#include <web/OxelWebControl.h>
#include <window/EventFilter.h>
#include <window/MainAppWindow.h>
#include <window/RibbonBar.h>
#include <window/RibbonWidgets.h>
#include <window/ScreenManager.h>
#include <window/StatusBar.h>

#include <appmessages/AppMessages.h>
#include <glaro/Glaro.h>
#include <guardipc/GuardSharedBlock.h>
#include <project/AbstractExpressionEngine.h>
#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/PropertyValue.h>
#include <vimra/Vimra.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using apptest::RecordingScreen;
using oxel::ui::MainAppWindow;
using namespace oxel::ui::common;
namespace ui = oxel::ui;

namespace {

// A panel class that derives directly from the panel base, as the event filter finds panels.
class FocusPanel : public ui::AbstractPanel {
    Q_OBJECT
public:
    // Both line edits are children of the panel, so it deletes them. The second one sits 40 pixels
    // down to keep the two from covering each other.
    explicit FocusPanel(QWidget* parent)
        : ui::AbstractPanel(kcore::KtID::Generate(), PanelTypeMedia, parent), first(new QLineEdit(this)),
          second(new QLineEdit(this)) {
        second->move(0, 40);
    }
    QLineEdit* first;
    QLineEdit* second;
};

// The window-system notifications of one data type.
struct Notices : ui::WindowSystemModelObserver {
    // Field and id pairs in the order of arrival. The tests compare sizes or the whole list, so an
    // extra or repeated notice fails as well as a wrong one.
    std::vector<std::pair<int, kcore::KtID>> seen;
    void OnDataChanged(const CommonModel::Notification& n) override { seen.emplace_back(n.field, n.id); }
};

// The tests drive the window from outside, through its model, its native handle or signals, and
// read the outcome from its widgets. Calls on the recording screens land in one shared log, which
// makes the order between two screens checkable.
class MainAppWindowTest : public apptest::MainWindowFixture {
protected:
    // Recording screens stand in for the project, effects and export screens.
    void UseRecordingScreens(MainAppWindow& window) { apptest::UseRecordingScreens(window, log, recording); }
    // The model gets its value before the notice goes out, so an observer that reads the model on
    // the notice finds the new screen. The parameter is a plain int because a test also passes a
    // number that is no screen.
    static void Show(MainAppWindow& window, int screen) {
        window.Model()->SetCurrentScreen(screen);
        window.Model()->NotifyWindow(ui::FieldShowCurrentScreen);
    }
    // Null when the stack is empty or its top widget is not a screen, which is why the tests
    // assert on the result before they first use it.
    static ui::AbstractScreen* Current(MainAppWindow& window) {
        return qobject_cast<ui::AbstractScreen*>(window.Screens()->currentWidget());
    }

    std::vector<std::string> log;
    // Plain pointers that own nothing: a screen the manager removes is deleted while its entry
    // here stays. A test that outlives a screen has to watch it with a QPointer.
    std::map<int, RecordingScreen*> recording;
};

// A stored geometry of a normal window at the given place.
void StoreGeometry(const QRect& geometry) {
    // This widget is never shown. It exists because saveGeometry writes the toolkit's own format,
    // which is what a restore accepts. It is frameless like the main window, so no title bar or
    // frame enters the stored numbers.
    QWidget earlier(nullptr, Qt::Window | Qt::FramelessWindowHint);
    earlier.setGeometry(geometry);
    // Call this before building the window under test, which takes up the stored geometry as it is
    // constructed.
    ui::SetSettingsByteArray("MainWindow", "Geometry", earlier.saveGeometry());
}

} // namespace

TEST_F(MainAppWindowTest, AFramelessDarkWindowOfAtLeast1024By768CentredOnTheScreen) {
    MainAppWindow window;
    // The whole flag word is compared, so a flag that is added fails the test just as one that is
    // lost.
    EXPECT_EQ(int(window.windowFlags()), 0x0800E801);
    EXPECT_EQ(window.minimumSize(), QSize(1024, 768));
    EXPECT_EQ(window.windowTitle(), "Lorvex");
    EXPECT_FALSE(window.windowIcon().isNull());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // On a free area of 1920 by 1080 this gives (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 =
    // 156. The place is set although the window opens maximised.
    EXPECT_EQ(window.pos(), QPoint((available.width() - 1024) / 2, (available.height() - 768) / 2));
    // The cast by name finds an interface base only if the class lists that base for the
    // meta-object compiler, so this checks the declaration and not just the inheritance.
    EXPECT_NE(window.qt_metacast("WindowSystemModelObserver"), nullptr);
    // No stored geometry: it opens maximised, without strips, on the home screen; a project's
    // screens cannot be chosen yet.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    for (WindowBorder* strip : window.Borders())
        EXPECT_TRUE(strip->isHidden());
    ASSERT_NE(Current(window), nullptr);
    EXPECT_EQ(Current(window)->GetScreenType(), ScreenTypeHome);
    EXPECT_NE(qobject_cast<ui::HomeScreen*>(Current(window)), nullptr);
    EXPECT_TRUE(window.Ribbon()->Tab(ScreenTypeHome)->isChecked());
    for (const ScreenType type : {ScreenTypeProject, ScreenTypeEffects, ScreenTypeExport})
        EXPECT_FALSE(window.Ribbon()->IsScreenEnabled(type));
    EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(ScreenTypeHome));
    EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(ScreenTypeHelp));
    EXPECT_TRUE(window.GetStatusBar()->FileIcon()->isHidden());
    EXPECT_EQ(ui::MaximisedGeometry(QGuiApplication::primaryScreen()), available);

    window.show();
    // The server and window manager set the final geometry on their own time, so sizes are read
    // only after the window is exposed, and then by waiting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Nothing places a maximised window on this server: it takes its work area itself.
    EXPECT_TRUE(kittest::WaitFor([&] { return window.geometry() == available; }));
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(38, 38, 38));
    // The three parts fill the window without gaps: 55 pixels of ribbon, 25 of status bar and the
    // rest for the screens. At a height of 1080 the screens take 1000 pixels from 55, and the bar
    // starts at 1055. Maximised, there are no strips, so everything starts at 0.
    EXPECT_EQ(window.Ribbon()->geometry(), QRect(0, 0, window.width(), 55));
    EXPECT_EQ(window.GetStatusBar()->geometry(), QRect(0, window.height() - 25, window.width(), 25));
    EXPECT_EQ(window.Screens()->geometry(), QRect(0, 55, window.width(), window.height() - 80));
    // The whole window, for the record, on the home and the export screen.
    EXPECT_TRUE(picture.save("MainAppWindow.png"));
    // The export tab cannot be chosen without a project, as checked above, yet the program message
    // still brings the screen up: the disabled tab does not hold the message back.
    ASSERT_TRUE(SendShowScreenMessage(window.winId(), ScreenTypeExport));
    ASSERT_EQ(Current(window)->GetScreenType(), ScreenTypeExport);
    const QImage exporting = window.grab().toImage();
    EXPECT_TRUE(exporting.save("MainAppWindowExport.png"));
    EXPECT_EQ(exporting.pixelColor(exporting.width() - 100, exporting.height() / 2), QColor(38, 38, 38))
        << "the export page's place is dark";
}

TEST_F(MainAppWindowTest, ItPaintsItsBackgroundLinesAndGlow) {
    StoreGeometry(QRect(40, 50, 1100, 800));
    MainAppWindow window;
    // The image starts transparent, so a spot the window leaves unpainted shows up as such and
    // cannot pass for the dark fill.
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only the window's own background is drawn, without its children. With them, the ribbon and
    // the screens would cover the lines and the glow.
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_TRUE(kittest::PixelIs(image, QPoint(800, 300), QColor(38, 38, 38), 1, "window-fill"));
    // White at alpha 12 over grey 38 gives about 38 + 217 * 12 / 255 = 48. The line below at alpha
    // 4 gives about 41. The probes sit at x = 800, to the right of the glow.
    EXPECT_TRUE(kittest::PixelIs(image, QPoint(800, 55),
                                 kittest::Over(QColor(38, 38, 38), QColor(255, 255, 255, 12)), 1,
                                 "window-line-55"));
    EXPECT_TRUE(kittest::PixelIs(image, QPoint(800, 56),
                                 kittest::Over(QColor(38, 38, 38), QColor(255, 255, 255, 4)), 1,
                                 "window-line-56"));
    // The plain fill has a grey value of 38, so more than 40 at x = 100 can only come from the
    // glow. At x = 600, past its 512 pixels, the fill is back to exactly 38.
    EXPECT_GT(qGray(image.pixel(100, 20)), 40) << "the glow";
    EXPECT_EQ(qGray(image.pixel(600, 20)), 38) << "the glow is 512 pixels wide";
}

TEST_F(MainAppWindowTest, AStoredGeometryWinsOverTheCentredPlace) {
    StoreGeometry(QRect(40, 50, 1100, 800));
    MainAppWindow window;
    // A geometry that restores also decides the state: the window opens normal instead of
    // maximised, and with that its strips are shown.
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.geometry(), QRect(40, 50, 1100, 800));
    for (WindowBorder* strip : window.Borders())
        EXPECT_FALSE(strip->isHidden());
    // One saved by another toolkit does not restore: maximised.
    ui::SetSettingsByteArray("MainWindow", "Geometry", QByteArray("\x00\x00\x00\x2c\x01\x00\x00\x00", 8));
    // This second window meets the replaced bytes as it is built and falls back as if nothing were
    // stored. The byte array above needs its explicit length because the data begins with a null
    // byte, where a plain string would end.
    MainAppWindow other;
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
}

// A stored place that reaches past the free part of the screen (as one stored under another
// window manager may) is moved, and shrunk where needed, so that the status bar shows.
TEST_F(MainAppWindowTest, AStoredGeometryIsKeptOnTheFreePartOfTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect stored;
        QRect restored;
    };
    // QRect::bottom() and right() name the last pixel inside, hence the + 1. On a free area of
    // 1920 by 1080 at the origin, the first case is stored at y = 300 and comes back at 280. The
    // second is stored at x = 1419 and comes back at 820. The third shrinks from 1180 to 1080
    // pixels and moves from y = 10 to 0.
    const Case cases[] = {
        {"20 pixels low", QRect(40, available.bottom() + 1 - 800 + 20, 1100, 800),
         QRect(40, available.bottom() + 1 - 800, 1100, 800)},
        {"off to the right", QRect(available.right() - 500, 50, 1100, 800),
         QRect(available.right() + 1 - 1100, 50, 1100, 800)},
        {"taller than the screen", QRect(40, 10, 1100, available.height() + 100),
         QRect(40, available.top(), 1100, available.height())},
        {"inside", QRect(40, 50, 1100, 800), QRect(40, 50, 1100, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own window, built after the store, since the geometry is taken up
        // during construction.
        StoreGeometry(c.stored);
        MainAppWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(kittest::WaitFor([&] { return window.geometry() == c.restored; }))
            << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x"
            << window.height();
        // The bar is mapped to screen coordinates, because the free area is given in those.
        // Checking the bar as well as the geometry proves that the bottom of the layout is really
        // within reach.
        const QRect bar(window.GetStatusBar()->mapToGlobal(QPoint(0, 0)), window.GetStatusBar()->size());
        EXPECT_TRUE(available.contains(bar));
    }
}

TEST_F(MainAppWindowTest, ItsBorderStripsResizeItUnlessItIsMaximised) {
    // The whole window on a 1080-pixel screen.
    StoreGeometry(QRect(40, 180, 1200, 900));
    MainAppWindow window;
    // The order top, right, bottom, left is relied on below, where the strips are picked by index.
    const QList<WindowBorder*> strips = window.Borders();
    ASSERT_EQ(strips.size(), 4);
    EXPECT_EQ(strips[0]->Edge(), ZoneTop);
    EXPECT_EQ(strips[1]->Edge(), ZoneRight);
    EXPECT_EQ(strips[2]->Edge(), ZoneBottom);
    EXPECT_EQ(strips[3]->Edge(), ZoneLeft);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An assertion, because the expected numbers of the drags build on one another from this
    // rectangle. Its bottom edge is at 180 + 900 = 1080.
    ASSERT_EQ(window.geometry(), QRect(40, 180, 1200, 900));
    for (WindowBorder* strip : strips)
        EXPECT_TRUE(strip->isVisible());
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(600, 1), QColor(64, 64, 64)) << "the top strip";
    EXPECT_EQ(picture.pixelColor(1, 450), QColor(64, 64, 64)) << "the left strip";
    EXPECT_EQ(picture.pixelColor(600, 450), QColor(38, 38, 38));
    // The strips are 3 pixels wide and push the layout inwards: the ribbon starts at (3, 3) and is
    // 1200 - 2 * 3 = 1194 wide. Its height stays 55.
    EXPECT_EQ(window.Ribbon()->geometry(), QRect(3, 3, 1194, 55));

    WindowBorder* top = strips[0];
    kittest::Drag(top, QPoint(600, 1), QPoint(0, -100));
    // Dragging the top edge moves y and height together, so the bottom stays put: 80 + 1000 =
    // 1080, as before.
    EXPECT_EQ(window.geometry(), QRect(40, 80, 1200, 1000));
    // Down until the height would reach the minimum: the window keeps its last larger size.
    kittest::Drag(top, QPoint(600, 1), QPoint(0, 232));
    // 1000 - 232 = 768 is exactly the minimum height, and a drag of a single edge is already
    // refused there, so neither the place nor the height changes.
    EXPECT_EQ(window.geometry(), QRect(40, 80, 1200, 1000));
    // Five pixels from the strip's left end the drag takes the top-left corner.
    kittest::Drag(top, QPoint(5, 1), QPoint(-20, -30));
    // Both edges of the corner move while the opposite corner stays: 20 + 1220 = 1240 on the right
    // and 50 + 1030 = 1080 at the bottom, the same sums as before the drag.
    EXPECT_EQ(window.geometry(), QRect(20, 50, 1220, 1030));
    kittest::Drag(strips[1], QPoint(1, 500), QPoint(-100, 0));
    EXPECT_EQ(window.geometry(), QRect(20, 50, 1120, 1030));
    // A corner dragged past the minimum pins that side at the minimum.
    kittest::Drag(strips[2], QPoint(1110, 1), QPoint(-500, 20));
    // The grip is 10 pixels from the right end of a strip 1120 wide, so it takes the bottom-right
    // corner. The width would be 1120 - 500 = 620 and is held at 1024, while the height still
    // follows to 1030 + 20 = 1050.
    EXPECT_EQ(window.geometry(), QRect(20, 50, 1024, 1050));

    // Each change of state is posted; the strips follow it.
    Notices notices;
    // The observer joins only now and only for the window's data type, so neither the window's
    // construction nor the drags above add to its list.
    notices.SetModel(window.Model(), {static_cast<DataType>(ui::DataTypeWindow)});
    window.setWindowState(Qt::WindowMaximized);
    for (WindowBorder* strip : strips)
        EXPECT_FALSE(strip->isVisible());
    window.setWindowState(Qt::WindowNoState);
    for (WindowBorder* strip : strips)
        EXPECT_TRUE(strip->isVisible());
    // Every change of state is posted under this one id, whichever state was entered. An observer
    // has to ask the window for the state itself.
    const kcore::KtID fixed(std::string("ACD3882D-8579-4244-AAD4-AE1AEB8FF88A"));
    EXPECT_EQ(notices.seen, (std::vector<std::pair<int, kcore::KtID>>{{ui::FieldWindowStateChanged, fixed},
                                                                      {ui::FieldWindowStateChanged, fixed}}));
}

TEST_F(MainAppWindowTest, ScreensSwitchThroughTheModelAndTheShowScreenMessage) {
    MainAppWindow window;
    UseRecordingScreens(window);
    // Asking for the handle creates the native window without showing it, which is enough for the
    // senders to reach it.
    const WindowHandle handle = window.winId();
    QSignalSpy viewing(app->GetWebControl()->Assistant(), &OxelWebAssistant::SignalUserNowViewingScreen);

    EXPECT_TRUE(SendShowScreenMessage(handle, ScreenTypeHelp));
    ASSERT_NE(Current(window), nullptr);
    EXPECT_EQ(Current(window)->GetScreenType(), ScreenTypeHelp);
    // Stack, model and tab are three separate records of the current screen. A switch has to leave
    // all of them in agreement, whichever way it was asked for.
    EXPECT_EQ(window.Model()->CurrentScreen(), ScreenTypeHelp);
    EXPECT_TRUE(window.Ribbon()->Tab(ScreenTypeHelp)->isChecked());
    ASSERT_EQ(viewing.count(), 1);
    EXPECT_EQ(viewing.at(0).at(0).toString(), "help");
    // An override cursor set for the switch would stay over the whole application until it is
    // restored. So it is checked after the normal switch and again after each path that ends
    // early.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A type outside the screens shows nothing new.
    Show(window, 7);
    EXPECT_EQ(Current(window)->GetScreenType(), ScreenTypeHelp);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The screen is asked to get ready before it shows; a screen that refuses to be left stays,
    // with its tab.
    Show(window, ScreenTypeProject);
    ASSERT_EQ(Current(window), recording[ScreenTypeProject]);
    // Becoming ready is the only call logged here: showing a screen through the model sends it no
    // program message.
    EXPECT_EQ(log, std::vector<std::string>{"project activated"});
    recording[ScreenTypeProject]->canLeave = false;
    // A click on a disabled button does nothing, so without this line the refusal could go
    // untested.
    window.Ribbon()->SetScreenEnabled(ScreenTypeHome, true);
    window.Ribbon()->Tab(ScreenTypeHome)->click();
    // A refusal has to leave no trace of the click: the old screen stays on top, the model names
    // it again and the check mark is on its tab.
    EXPECT_EQ(Current(window), recording[ScreenTypeProject]);
    EXPECT_EQ(window.Model()->CurrentScreen(), ScreenTypeProject);
    EXPECT_TRUE(window.Ribbon()->Tab(ScreenTypeProject)->isChecked());
    EXPECT_FALSE(window.Ribbon()->Tab(ScreenTypeHome)->isChecked());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    recording[ScreenTypeProject]->canLeave = true;
    Show(window, ScreenTypeHome);
    EXPECT_EQ(Current(window)->GetScreenType(), ScreenTypeHome);
    // Shown again, a screen is not stacked twice.
    const int stacked = window.Screens()->count();
    Show(window, ScreenTypeProject);
    EXPECT_EQ(window.Screens()->count(), stacked);
}

TEST_F(MainAppWindowTest, ProgramMessagesReachTheEffectsAndThenTheExportScreen) {
    MainAppWindow window;
    UseRecordingScreens(window);
    const WindowHandle handle = window.winId();
    const kcore::KtID object = kcore::KtID::Generate();
    // No recording screen exists yet, as the screens are made on demand. The message must neither
    // fail nor cause one to be made.
    SendModelChangeMessage(handle, ModelKindMedia, ModelChangeRemoved, DataTypeMediaAsset, &object, nullptr);
    EXPECT_TRUE(log.empty()) << "no screen held";

    ui::ScreenManager& screens = window.GetScreenManager();
    // Asking for a screen makes it if there is none. The export screen is made first on purpose of
    // the check below: messages still go to the effects screen before it, so their order does not
    // follow the order of creation.
    ASSERT_NE(screens.Screen(ScreenTypeExport), nullptr);
    ASSERT_NE(screens.Screen(ScreenTypeEffects), nullptr);
    EXPECT_TRUE(screens.HasScreen(ScreenTypeEffects));
    log.clear();
    SendModelChangeMessage(handle, ModelKindMedia, ModelChangeRemoved, DataTypeMediaAsset, &object, nullptr);
    // This send is answered but appears in no screen's log, whereas the next one, 0x400, reaches
    // both. The window takes the first without handing it on.
    EXPECT_TRUE(appmessages::SendAppMessage(handle, 0x3FF, kNoOperation, 0));
    EXPECT_TRUE(appmessages::SendAppMessage(handle, 0x400, 7, 0));
    // Each entry holds the screen, the message in hexadecimal and the kind it carried. Four
    // entries for three sends confirm that 0x3FF was not passed on.
    EXPECT_EQ(log, (std::vector<std::string>{"effects 8004 1002", "export 8004 1002", "effects 400 7",
                                             "export 400 7"}));

    // The show-screen message reaches both screens before the window switches.
    log.clear();
    EXPECT_TRUE(SendShowScreenMessage(handle, ScreenTypeExport));
    // The activation comes last, so a message handler in either screen still runs before the
    // switch. The export screen hears of the message first and is made ready after.
    EXPECT_EQ(log, (std::vector<std::string>{"effects 8003 1003", "export 8003 1003", "export activated"}));
    EXPECT_EQ(Current(window), recording[ScreenTypeExport]);
}

TEST_F(MainAppWindowTest, TheEffectsScreenAnnouncesItsTimelineAndHandsOverItsPanels) {
    MainAppWindow window;
    app->SetMainWindow(&window);
    UseRecordingScreens(window);
    const auto project = oxel::project::Project::Create(document->GetPluginManager());
    document->SetProject(project);
    Notices timelines;
    timelines.SetModel(window.Model(), {static_cast<DataType>(ui::DataTypeTimeline)});

    // No timeline keys yet: the editor sequence, and the keys are written.
    Show(window, ScreenTypeEffects);
    // With no recorded kind, the effects screen falls back to the project's editor sequence and
    // writes that kind into the metadata. Key 4702 stays null, as it is filled only for a
    // composite shot in this test.
    ASSERT_EQ(timelines.seen.size(), 1u);
    EXPECT_EQ(timelines.seen[0].first, ui::FieldSequenceTimelineCurrent);
    EXPECT_FALSE(timelines.seen[0].second.IsNull());
    EXPECT_EQ(project->Metadata().IntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind),
              oxel::ui::common::DataTypeSequence);
    EXPECT_TRUE(project->Metadata().KtIDValue(project->ID(), 4702).IsNull());

    // A composite shot recorded as the current timeline.
    const kcore::KtID shot = kcore::KtID::Generate();
    // Both entries are needed: the kind selects which field is announced, and key 4702 supplies
    // the id that goes with it.
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                        oxel::ui::common::DataTypeCompositionAsset);
    project->Metadata().SetKtIDValue(project->ID(), 4702, shot);
    // The announcement is made when the effects screen is shown, so the test has to leave it and
    // come back for the new metadata to count. Going home adds no notice.
    Show(window, ScreenTypeHome);
    Show(window, ScreenTypeEffects);
    ASSERT_EQ(timelines.seen.size(), 2u);
    EXPECT_EQ(timelines.seen[1], std::make_pair(int(ui::FieldCompositionTimelineCurrent), shot));

    // The ribbon's workspace menu lists the effects screen's panels until the screen goes; a
    // removed screen leaves the stack and the model at once and is deleted afterwards.
    WorkspacesWidget* workspaces = app->GetWorkspacesWidget();
    ASSERT_NE(workspaces, nullptr);
    window.Ribbon()->SlotShowWorkspaceMenu();
    EXPECT_TRUE(workspaces->isVisibleTo(&window));
    EXPECT_EQ(workspaces->PanelMenu().size(), 10);
    workspaces->hide();
    // The pointer clears itself when the screen is deleted, which lets the test tell removed from
    // deleted. The entry in the map would dangle.
    const QPointer<ui::AbstractScreen> effects = recording[ScreenTypeEffects];
    // Copied now, because the screen is gone by the time its successor's id is compared with it.
    const kcore::KtID firstId = effects->ScreenId();
    Show(window, ScreenTypeHome);
    window.GetScreenManager().RemoveScreen(ScreenTypeEffects);
    EXPECT_FALSE(window.GetScreenManager().HasScreen(ScreenTypeEffects));
    EXPECT_EQ(window.Screens()->indexOf(effects), -1);
    // The model is cut off at once, so no notice can reach the screen between its removal and its
    // deletion.
    EXPECT_EQ(effects->Model(), nullptr);
    ASSERT_FALSE(effects.isNull()) << "not deleted inside the call";
    // Runs the pending deletions directly, with no need to spin the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(effects.isNull());
    window.Ribbon()->SlotShowWorkspaceMenu();
    EXPECT_FALSE(workspaces->isVisibleTo(&window)) << "no effects screen, no panel menu";
    // Removing a screen that is not there does nothing. The next request makes a fresh one with an
    // id of its own, so ids kept from the old screen do not match it.
    window.GetScreenManager().RemoveScreen(ScreenTypeEffects);
    ui::AbstractScreen* again = window.GetScreenManager().Screen(ScreenTypeEffects);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->ScreenId(), firstId);
    // A number that is no screen type gives null and creates nothing, as the HasScreen check
    // afterwards confirms.
    EXPECT_EQ(window.GetScreenManager().Screen(5), nullptr);
    EXPECT_EQ(window.GetScreenManager().Screen(-1), nullptr);
    EXPECT_FALSE(window.GetScreenManager().HasScreen(5));
}

TEST_F(MainAppWindowTest, TheEventFilterClosesThePopUpsOnClicksOutsideAndOnEscape) {
    StoreGeometry(QRect(100, 100, 1100, 800));
    MainAppWindow window;
    app->SetMainWindow(&window);
    ui::EventFilter filter;
    qApp->installEventFilter(&filter);
    ASSERT_TRUE(kittest::ShowExposed(window));
    FileMenuWidget* file = app->GetFileMenuWidget();
    WorkspacesWidget* workspaces = app->GetWorkspacesWidget();
    // The menu keeps its fixed size.
    file->move(20, 40);
    const int w = file->width();
    const int h = file->height();

    // The press that lands, at (x, y) of the pop-up, on a target: whether the pop-up stays open and
    // whether the press was taken.
    const auto press = [&](QWidget* target, QPoint local, QPoint global) {
        // Shown anew each time, since the press before may have closed it.
        file->show();
        // Local and global positions are independent here: the cases pass an empty local point, so
        // the decision must come from the global one.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The filter is called directly because its return value is the thing to test: true means
        // the event stops here and the target does not see it.
        const bool taken = filter.eventFilter(target, &event);
        return std::make_pair(file->isVisible(), taken);
    };
    // The pop-up's position is relative to the window, so the two add up to screen coordinates:
    // (100, 100) + (20, 40) = (120, 140).
    const QPoint origin = window.pos() + file->pos();
    struct Case {
        QPoint offset; // from the pop-up's top-left corner
        bool staysOpen;
    };
    // The area that keeps the menu open is smaller than its widget. On the left it begins at x =
    // 10, so 9 already closes it, and at the bottom h - 11 is inside while h - 5 is not. On the
    // top and right it reaches the edge: 0 and w - 1 are inside, -1 and w outside.
    const std::vector<Case> cases = {
        {{10, 0}, true},         {{w - 1, h - 11}, true}, {{w / 2, h / 2}, true}, {{5, h / 2}, false},
        {{w / 2, h - 5}, false}, {{9, 0}, false},         {{w, h / 2}, false},    {{w / 2, -1}, false},
    };
    // The second value is false in every case: a press outside closes the menu and still reaches
    // the widget under it, so one click does both.
    for (const Case& c : cases)
        EXPECT_EQ(press(window.Screens(), QPoint(), origin + c.offset), std::make_pair(c.staysOpen, false))
            << c.offset.x() << ", " << c.offset.y();
    // A click on the file button closes its menu and goes no further, so it does not reopen it.
    EXPECT_EQ(press(window.Ribbon()->FileButton(), QPoint(), origin), std::make_pair(false, true));

    // Escape closes the file menu first, then the workspace menu, and only then passes.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // With both pop-ups open, each press may close only one of them. Three presses are therefore
    // needed before the key reaches the window.
    file->show();
    workspaces->show();
    EXPECT_TRUE(filter.eventFilter(&window, &escape));
    EXPECT_FALSE(file->isVisible());
    EXPECT_TRUE(workspaces->isVisible());
    EXPECT_TRUE(filter.eventFilter(&window, &escape));
    EXPECT_FALSE(workspaces->isVisible());
    EXPECT_FALSE(filter.eventFilter(&window, &escape));
    qApp->removeEventFilter(&filter);
}

TEST_F(MainAppWindowTest, FocusEnteringAPanelAsksOnceToMakeItActive) {
    ui::EventFilter filter;
    qApp->installEventFilter(&filter);
    QWidget host;
    host.setGeometry(200, 200, 300, 200);
    auto* panel = new FocusPanel(&host);
    QSignalSpy asked(document->GetSignalSlotController().get(),
                     qOverload<ui::AbstractPanel*>(&SignalSlotController::SignalSetPanelActive));
    // The event is sent by hand, so the host need not be shown or hold the real focus.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(panel->first, &in);
    ASSERT_EQ(asked.count(), 1);
    // The focus went to a line edit, but the signal carries the panel around it: the filter has to
    // look up through the parents.
    EXPECT_EQ(asked.at(0).at(0).value<ui::AbstractPanel*>(), panel);
    EXPECT_TRUE(panel->IsActivationRequested());
    QCoreApplication::sendEvent(panel->second, &in);
    EXPECT_EQ(asked.count(), 1) << "already asked";
    // The request is cleared first, so that only the active state is left as a reason for the
    // silence that follows.
    panel->SetActivationRequested(false);
    panel->SetActivePanel(true);
    QCoreApplication::sendEvent(panel->first, &in);
    EXPECT_EQ(asked.count(), 1) << "already active";
    // Outside any panel nothing is asked.
    QCoreApplication::sendEvent(&host, &in);
    EXPECT_EQ(asked.count(), 1);
    qApp->removeEventFilter(&filter);
}

TEST_F(MainAppWindowTest, FilesDraggedOverTheEffectsScreenBringTheMediaPanelForward) {
    MainAppWindow window;
    app->SetMainWindow(&window);
    ui::EventFilter filter;
    QSignalSpy current(document->GetSignalSlotController().get(),
                       &SignalSlotController::SignalSetCurrentPanel);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.mov")});
    QMimeData text;
    text.setText("a");
    // The drag event only points to its data, so both data objects are declared outside and
    // outlive it. The filter is not installed here and sees just these events.
    const auto drag = [&](const QMimeData& data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        filter.eventFilter(window.Screens(), &event);
    };
    // Set without a notice: the window does not switch, and the filter is seen to go by the
    // model's current screen alone.
    window.Model()->SetCurrentScreen(ScreenTypeProject);
    drag(files);
    EXPECT_EQ(current.count(), 0);
    window.Model()->SetCurrentScreen(ScreenTypeEffects);
    drag(text);
    EXPECT_EQ(current.count(), 0);
    drag(files);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).value<PanelType>(), PanelTypeMedia);
}

TEST_F(MainAppWindowTest, ItTakesProgramMessagesWhileItLivesAndClosesFromTheFileMenu) {
    // Held by pointer so that the test can end the window halfway and go on using its handle.
    auto window = std::make_unique<MainAppWindow>();
    const appmessages::WindowHandle handle = window->winId();
    EXPECT_TRUE(
        appmessages::SendAppMessage(handle, appmessages::kUserInputMessage, appmessages::kNoChangeKind, 0));

    app->SetMainWindow(window.get());
    // The menu belongs to the application, not to the window, so its close signal does nothing for
    // the window until this connection is made.
    window->ConnectFileMenu();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    emit app->GetFileMenuWidget()->SignalCloseApplication();
    EXPECT_FALSE(window->isVisible());

    window.reset();
    // The number of the destroyed window is still in hand, and the sender has to report that
    // nobody took the message.
    EXPECT_FALSE(
        appmessages::SendAppMessage(handle, appmessages::kUserInputMessage, appmessages::kNoChangeKind, 0));
}

TEST_F(MainAppWindowTest, AControlPagesAboutRequestOpensTheAboutBoxOverTheWindow) {
    MainAppWindow window;
    ASSERT_TRUE(kittest::ShowExposed(window));
    const std::shared_ptr<OxelWebControl> control = apptest::ControlOverShippedPage(sandbox);
    control->SetMainWindow(&window);
    // The page's script objects come over the web channel, so a call made before the channel is
    // ready would find no application object.
    ASSERT_TRUE(apptest::ChannelReady(*control));
    apptest::Evaluate(control->ControlPage(), "OxelApplication.showAboutDialog(); true");
    QPointer<AboutDialog> about;
    // The request crosses from the page to the program asynchronously. The macro keeps the event
    // loop running until the box is there, for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT((about = window.findChild<AboutDialog*>()) && about->isVisible(), 5000);
    EXPECT_EQ(about->parentWidget(), &window);
    EXPECT_TRUE(about->isModal() || about->windowModality() == Qt::WindowModal);
    QTest::keyClick(about, Qt::Key_Escape);
    // Closing the box also deletes it, so repeated requests do not pile up hidden dialogs under
    // the window.
    QTRY_VERIFY(about.isNull());
    // The control is shared and may outlive this function, so it must let go of the window before
    // the window ends.
    control->SetMainWindow(nullptr);
}

TEST_F(MainAppWindowTest, ANewProjectGoesToTheEnginesAndTheDocument) {
    for (const std::int32_t depth : {oxel::project::BPC_8BitInteger, oxel::project::BPC_16BitFloat}) {
        SCOPED_TRACE(depth);
        // The setting has to be in place before the project is made, since the new project takes
        // its colour depth from it.
        SetRenderBitDepth(depth);
        MainAppWindow window;
        window.SlotNewProject();
        EXPECT_TRUE(messages.empty());
        const oxel::project::ProjectPtr project = document->GetProject();
        ASSERT_NE(project, nullptr);
        ASSERT_NE(document->GetGlaro(), nullptr);
        EXPECT_EQ(project->Settings().ColorBitDepth(), depth);
        // The shared block carries the plain number of bits, not the project's enumeration value,
        // so the two are compared by way of a conversion.
        EXPECT_EQ(block.renderBitDepth, depth == oxel::project::BPC_8BitInteger ? 8 : 16);
        const oxel::project::EditorSequencePtr sequence = project->Sequence();
        ASSERT_NE(sequence, nullptr);
        const oxel::project::AudioVideoSettings& settings = sequence->Settings();
        EXPECT_EQ(settings.Width(), 1280);
        EXPECT_EQ(settings.Height(), 720);
        EXPECT_EQ(settings.FrameRate(), 25.0);
        EXPECT_EQ(settings.PixelAspectRatio(), oxel::project::PAR_Square);
        EXPECT_EQ(settings.AudioSampleRate(), oxel::project::SampleRate_48000);
        // 7500 frames at 25 a second are 300 seconds, or five minutes. The out point below equals
        // the frame count, so the whole sequence is selected at first.
        EXPECT_EQ(settings.FrameCount(), 7500);
        EXPECT_EQ(sequence->InPoint(), 0);
        EXPECT_EQ(sequence->OutPoint(), 7500);
        // Expressions are live: the project's engine evaluates them and knows the colour depth.
        std::shared_ptr<oxel::project::AbstractExpressionEngine>& engine = project->ExpressionEngine();
        ASSERT_NE(engine, nullptr);
        oxel::project::PropertyValue value = 0;
        // The context is prepared before the evaluation, because the expression refers to project,
        // which the engine has to provide.
        engine->PrepareContext(nullptr, value);
        ASSERT_TRUE(engine->Evaluate("thisValue = project.colorBitDepth", value, nullptr));
        // The value is a variant, and this access throws unless it holds an int. The check thus
        // covers the type of the result as well as the number.
        EXPECT_EQ(boost::get<int>(value), depth);
    }
}

TEST_F(MainAppWindowTest, APendingGlErrorLeavesTheWindowOpenWithoutAProject) {
    MainAppWindow window;
    window.show();
    // OpenGL keeps its errors per context, so the document's context must be current or the error
    // would be left somewhere else.
    document->GetRenderContext()->MakeCurrent();
    glEnable(0xFFFF); // an enum no driver knows: GL_INVALID_ENUM waits to be read
    window.SlotNewProject();
    // 1280 is 0x0500, the value of GL_INVALID_ENUM. Exactly one message is expected: the failure
    // is reported once and not again by later steps.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Cannot construct Glaro because OpenGL already has an error: 1280"}));
    EXPECT_EQ(document->GetProject(), nullptr);
    EXPECT_EQ(document->GetGlaro(), nullptr);
    EXPECT_TRUE(window.isVisible());
    // No project, and the window says so: home shown, only home and help to choose, the cursor back.
    ASSERT_NE(Current(window), nullptr);
    EXPECT_EQ(Current(window)->GetScreenType(), ScreenTypeHome);
    for (const ScreenType screen : {ScreenTypeProject, ScreenTypeEffects, ScreenTypeExport})
        EXPECT_FALSE(window.Ribbon()->IsScreenEnabled(screen)) << screen;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(app->IsInputEnabled());
}

TEST_F(MainAppWindowTest, ItsEndShutsThePlaybackCacheDown) {
    {
        // The inner block ends the window while the document lives on in the fixture, so the
        // document's cache can still be asked afterwards.
        MainAppWindow window;
        window.SlotNewProject();
        ASSERT_NE(document->GetProject(), nullptr);
    }
    // The cache takes no more work once the window has gone.
    EXPECT_FALSE(document->GetVimra()->AddAsset(nullptr));
}

// The application's deactivation and activation, as the toolkit announces them to the application
// object: a picture changed in between is found, but not during an export, and not on an
// activation that no deactivation came before. Deactivation stops playback and the timelines'
// work through the program messages, export or not.
TEST_F(MainAppWindowTest, APictureChangedWhileTheProgramWasInTheBackgroundIsFound) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("still.png");
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    MainAppWindow window;
    UseRecordingScreens(window);
    // Makes the effects screen, so that the empty log below means no message was sent, not that
    // nobody was there to record it.
    ASSERT_NE(window.GetScreenManager().Screen(ScreenTypeEffects), nullptr);
    ui::EventFilter filter;
    qApp->installEventFilter(&filter);
    QSignalSpy state(document->GetSignalSlotController().get(),
                     &SignalSlotController::SignalAppActivateStateChanged);
    // The event goes to the application object itself, where the installed filter picks it up. No
    // real change of focus between programs is needed.
    const auto announce = [](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(qApp, &event);
    };
    announce(QEvent::ApplicationDeactivate);
    EXPECT_TRUE(log.empty()) << "no project, nothing happens";

    window.SlotNewProject();
    const oxel::project::ProjectPtr project = document->GetProject();
    ASSERT_NE(project, nullptr);
    // The new project made its screens afresh.
    ASSERT_NE(window.GetScreenManager().Screen(ScreenTypeEffects), nullptr);
    const auto still = oxel::project::ImageAsset::Create(path.toStdWString());
    project->Assets().AddAsset(still);

    // Moves the file's time stamp forward from its present value, so the change is certain to show
    // however coarse the file system's clock is. The file must be open for the time to be set. An
    // assertion in here leaves only the lambda, not the test.
    const auto touch = [&](int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(seconds),
                                     QFileDevice::FileModificationTime));
    };
    touch(10);
    announce(QEvent::ApplicationActivate);
    EXPECT_FALSE(still->IsDirty()) << "no deactivation came before";
    EXPECT_EQ(state.count(), 0);

    // Making the project may have logged calls of its own, and the next check compares the whole
    // list.
    log.clear();
    document->SetExporting(true);
    announce(QEvent::ApplicationDeactivate);
    // Two messages, both to the effects screen: the export screen has not been asked for since the
    // project was made, so it does not appear here.
    EXPECT_EQ(log, (std::vector<std::string>{"effects 8002 1003", "effects 8008 1003"}));
    touch(10);
    announce(QEvent::ApplicationActivate);
    document->SetExporting(false);
    EXPECT_FALSE(still->IsDirty()) << "an export runs";
    // During an export neither the deactivation nor the activation is announced, although the
    // messages above went out. The count therefore starts from zero for the normal round below.
    EXPECT_EQ(state.count(), 0);

    announce(QEvent::ApplicationDeactivate);
    ASSERT_EQ(state.count(), 1);
    EXPECT_FALSE(state.at(0).at(0).toBool());
    // The file is changed between the two events, as it would be by another program while this one
    // is in the background.
    touch(10);
    announce(QEvent::ApplicationActivate);
    // The same change as in the two rounds before now marks the picture. What differs is a
    // deactivation that came first and no export running.
    EXPECT_TRUE(still->IsDirty());
    ASSERT_EQ(state.count(), 2);
    EXPECT_TRUE(state.at(1).at(0).toBool());
    qApp->removeEventFilter(&filter);
}

TEST_F(MainAppWindowTest, MovingTheWindowFlashesTheOpenFloatingWindows) {
    StoreGeometry(QRect(100, 100, 1100, 800));
    MainAppWindow window;
    ASSERT_TRUE(kittest::ShowExposed(window));
    auto* floating =
        new FloatingWindow(Qt::Window | Qt::FramelessWindowHint, "Tool", &window, 1001, false, false);
    // Closing must not delete the window, because the test holds a plain pointer and deletes it
    // itself at the end.
    floating->setAttribute(Qt::WA_DeleteOnClose, false);
    floating->resize(300, 200);
    ASSERT_TRUE(kittest::ShowExposed(*floating));
    // Checked before the move, so that the flashing seen afterwards can only have been started by
    // it.
    EXPECT_FALSE(floating->TitleBar()->IsFlashing());
    window.move(120, 110);
    // The move is reported back by the server later, so the flash is waited for and not read at
    // once.
    EXPECT_TRUE(kittest::WaitFor([&] { return floating->TitleBar()->IsFlashing(); }));
    delete floating;
}

#include "MainAppWindowTest.moc"
