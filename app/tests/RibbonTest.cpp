// The ribbon bar and its widgets on the X server: construction, the screen tabs and their keys,
// the quick buttons against the real undo stack, the pop-up menus' placement, window dragging by
// the ribbon and its tabs, and the painted faces.

#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/AboutDialog.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <docking/WindowSystemModel.h>
#include <kit/UiTheme.h>
#include <kit/WindowStateButton.h>
#include <model/CommandProcessor.h>
#include <panels/EffectsPanelManager.h>
#include <window/RibbonBar.h>
#include <window/RibbonWidgets.h>

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleOptionFocusRect>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace oxel::ui;
using common::ScreenType;

namespace {

// A command that carries only a menu text. It gives the undo stack an entry whose name shows up in
// tooltips and whose undo and redo touch nothing else.
struct NoOp : QUndoCommand {
    explicit NoOp(const QString& text) { setText(text); }
    void undo() override {}
    void redo() override {}
};

// Counts the window notifications of a model.
struct WindowNotices : WindowSystemModelObserver {
    std::vector<int> fields;
    // A notice is kept only when both its type and its id are the window system's. `fields`
    // therefore lists the window changes in the order they arrived, and a test can compare the
    // whole vector to prove that nothing extra was sent.
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        if (n.type == static_cast<common::DataType>(DataTypeWindow) && n.id == WindowSystemNotificationId())
            fields.push_back(n.field);
    }
};

// A top-level window standing in for the main window, with the ribbon along its top and the
// application's two pop-ups as its children.
class RibbonTest : public ::testing::Test {
protected:
    // The drag distance is fixed at 5 because the drag test measures its moves against it, and the
    // host's position because later positions are worked out from (60, 80). The undo stack is
    // shared by the whole process, so entries from an earlier test are dropped first. The observer
    // is attached last, after the ribbon has its model.
    void SetUp() override {
        QApplication::setStartDragDistance(5);
        stack()->clear();
        host.setGeometry(60, 80, 1400, 300);
        app()->SetMainWindow(&host);
        ribbon = new RibbonBar(&host);
        ribbon->setGeometry(0, 0, 1400, 55);
        ribbon->SetModel(model, {static_cast<common::DataType>(DataTypeWindow)});
        notices.SetModel(model);
    }
    // This runs while the members are still alive, so the application lets go of the window
    // pointer before `host` is destroyed.
    void TearDown() override {
        stack()->clear();
        app()->SetMainWindow(nullptr);
    }
    static common::OxelApplication* app() { return common::OxelApplication::Instance(); }
    static QUndoStack* stack() { return common::CommandProcessor::Instance().GetUndoStack(); }

    // Declared first, so it is set up before the window and the model and outlives both.
    apptest::SettingsSandbox sandbox;
    QWidget host;
    // Owned by `host` as its child widget; the fixture never deletes it.
    RibbonBar* ribbon = nullptr;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    WindowNotices notices;
};

} // namespace

TEST_F(RibbonTest, ItsButtonsTabsAndKeysAtConstruction) {
    EXPECT_EQ(ribbon->height(), 55);
    EXPECT_EQ(ribbon->minimumHeight(), 55);
    // No screen has been set yet, so all four start disabled, whatever the undo stack holds.
    for (QWidget* quick :
         {static_cast<QWidget*>(ribbon->SaveButton()), static_cast<QWidget*>(ribbon->UndoButton()),
          static_cast<QWidget*>(ribbon->RedoButton()), static_cast<QWidget*>(ribbon->WorkspaceButton())})
        EXPECT_FALSE(quick->isEnabled());
    EXPECT_EQ(ribbon->FileButton()->text(), "File");
    EXPECT_EQ(ribbon->FileButton()->objectName(), "FileButton");
    EXPECT_EQ(ribbon->WorkspaceButton()->objectName(), "PanelDockButton");
    EXPECT_EQ(ribbon->WorkspaceButton()->toolTip(), "Workspace");
    EXPECT_EQ(ribbon->SaveButton()->toolTip(), "Save (Ctrl+S)");
    EXPECT_EQ(ribbon->RedoButton()->Borders(), 14);
    EXPECT_EQ(ribbon->RedoButton()->height(), 26);
    const std::vector<std::pair<ScreenType, QString>> tabs = {{common::ScreenTypeHome, "HOME"},
                                                              {common::ScreenTypeProject, "PROJECT"},
                                                              {common::ScreenTypeEffects, "EDIT & EFFECTS"},
                                                              {common::ScreenTypeExport, "EXPORT"},
                                                              {common::ScreenTypeHelp, "HELP"}};
    // Indexed by the numeric value of the screen, not by the position in `tabs`, so the two lists
    // need not share an order. A screen added to `tabs` needs an entry here at its own value, or
    // the lookup runs past the end.
    const std::vector<QString> keys = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5"};
    for (const auto& [screen, label] : tabs) {
        ASSERT_NE(ribbon->Tab(screen), nullptr);
        EXPECT_EQ(ribbon->Tab(screen)->Label()->text(), label);
        EXPECT_EQ(ribbon->Tab(screen)->height(), 40);
        EXPECT_EQ(ribbon->ScreenAction(screen)->shortcut().toString(), keys[std::size_t(screen)]);
    }
    EXPECT_EQ(ribbon->ScreenAction(common::ScreenTypeEffects)->text(), "Edit & Effect screen");
    EXPECT_EQ(ribbon->UndoAction()->shortcut().toString(), "Ctrl+Z");
    EXPECT_EQ(ribbon->RedoAction()->shortcut().toString(), "Ctrl+Y");
    EXPECT_TRUE(ribbon->actions().contains(ribbon->UndoAction()));

    // The tooltips name the keys read at construction.
    common::CommandProcessor::Instance().Push(new NoOp("Move"));
    EXPECT_EQ(ribbon->UndoButton()->toolTip(), "Undo - Move (Ctrl+Z)");
    // Undoing moves the command to the redo side, so the same name now appears in the other
    // button's tooltip.
    stack()->undo();
    EXPECT_EQ(ribbon->RedoButton()->toolTip(), "Redo - Move (Ctrl+Y)");
}

TEST_F(RibbonTest, TheQuickButtonsAndKeysLiveOnTheEffectsScreenOnly) {
    // One command is pushed and not undone, so on the effects screen undo has something to act on
    // and redo has nothing. That separates the two buttons' states below.
    common::CommandProcessor::Instance().Push(new NoOp("Move"));
    ribbon->UpdateForScreen(common::ScreenTypeEffects);
    EXPECT_TRUE(ribbon->Tab(common::ScreenTypeEffects)->isChecked());
    EXPECT_TRUE(ribbon->WorkspaceButton()->isEnabled());
    EXPECT_TRUE(ribbon->UndoButton()->isEnabled());
    EXPECT_FALSE(ribbon->RedoButton()->isEnabled());
    EXPECT_EQ(ribbon->UndoAction()->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(ribbon->RedoAction()->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Y")});

    ribbon->UpdateForScreen(common::ScreenTypeHome);
    EXPECT_TRUE(ribbon->Tab(common::ScreenTypeHome)->isChecked());
    EXPECT_FALSE(ribbon->Tab(common::ScreenTypeEffects)->isChecked());
    EXPECT_FALSE(ribbon->WorkspaceButton()->isEnabled());
    // The command is still on the stack, so it is the change of screen that disables the button.
    // The keys are removed as well, which leaves Ctrl+Z and Ctrl+Y without effect through these
    // actions.
    EXPECT_FALSE(ribbon->UndoButton()->isEnabled());
    EXPECT_TRUE(ribbon->UndoAction()->shortcuts().isEmpty());
    EXPECT_TRUE(ribbon->RedoAction()->shortcuts().isEmpty());

    // The stack's own signals still reach the buttons off the effects screen.
    stack()->undo();
    EXPECT_TRUE(ribbon->RedoButton()->isEnabled());
    // Redoing puts the command back on the undo side, so the undo button is enabled again while
    // the home screen is still current.
    stack()->redo();
    EXPECT_TRUE(ribbon->UndoButton()->isEnabled());
}

TEST_F(RibbonTest, ATabOrItsKeyRecordsTheScreenAndAsksForIt) {
    ASSERT_TRUE(kittest::ShowExposed(host));
    QTest::mouseClick(ribbon->Tab(common::ScreenTypeHelp), Qt::LeftButton);
    EXPECT_EQ(model->CurrentScreen(), common::ScreenTypeHelp);
    // Comparing the whole vector shows that one click sends exactly one window notice, the one for
    // the current screen.
    EXPECT_EQ(notices.fields, std::vector<int>{FieldShowCurrentScreen});
    EXPECT_TRUE(ribbon->Tab(common::ScreenTypeHelp)->isChecked());

    // A disabled tab's key does nothing; an enabled one's does.
    ribbon->SetScreenEnabled(common::ScreenTypeExport, false);
    EXPECT_FALSE(ribbon->IsScreenEnabled(common::ScreenTypeExport));
    ribbon->ScreenAction(common::ScreenTypeExport)->trigger();
    EXPECT_EQ(model->CurrentScreen(), common::ScreenTypeHelp);
    ribbon->ScreenAction(common::ScreenTypeHome)->trigger();
    EXPECT_EQ(model->CurrentScreen(), common::ScreenTypeHome);
    EXPECT_TRUE(ribbon->Tab(common::ScreenTypeHome)->isChecked());
    // Two notices in total: one for the help click and one for the home key. The disabled export
    // key added none.
    EXPECT_EQ(notices.fields.size(), 2u);
    // A value with no tab behind it must answer false rather than reach for a missing tab.
    EXPECT_FALSE(ribbon->IsScreenEnabled(static_cast<ScreenType>(7)));

    // A press on the checked tab does not click it.
    QSignalSpy asked(ribbon->Tab(common::ScreenTypeHome), &RibbonButton::SignalSetScreen);
    QTest::mouseClick(ribbon->Tab(common::ScreenTypeHome), Qt::LeftButton);
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(RibbonTest, DraggingTheRibbonOrATabMovesTheWindow) {
    ASSERT_TRUE(kittest::ShowExposed(host));
    // Each position expected below is the previous one plus a drag offset, so a window manager
    // that placed the window elsewhere would spoil them all. The test stops here in that case.
    ASSERT_EQ(host.pos(), QPoint(60, 80));
    RibbonButton* help = ribbon->Tab(common::ScreenTypeHelp);
    QSignalSpy clicked(help, &RibbonButton::SignalSetScreen);

    // Less than the drag distance: the tab clicks, the window stays.
    kittest::Drag(help, QPoint(10, 10), QPoint(2, 2));
    EXPECT_EQ(host.pos(), QPoint(60, 80));
    EXPECT_EQ(clicked.count(), 1);
    // The drag distance or more: the window follows and the release does not click.
    help->setChecked(false);
    ribbon->Tab(common::ScreenTypeHome)->setChecked(true);
    // Here 3 + 2 = 5 reaches the limit exactly. The window moves by the full offset, from (60, 80)
    // to (63, 82), with nothing held back for the threshold.
    kittest::Drag(help, QPoint(10, 10), QPoint(3, 2));
    EXPECT_EQ(host.pos(), QPoint(63, 82));
    EXPECT_EQ(clicked.count(), 1);

    // The ribbon's own background, and the checked tab, which leaves its presses to the ribbon.
    const QPoint empty(ribbon->width() - 200, 45);
    // Proves that no child widget covers the point, so the press belongs to the ribbon's
    // background. If a layout change puts a widget there, choose another point.
    ASSERT_EQ(ribbon->childAt(empty), nullptr);
    kittest::Drag(ribbon, empty, QPoint(30, -20));
    // (63, 82) plus (30, -20). The next drag adds (-3, 8) to this and gives (90, 70).
    EXPECT_EQ(host.pos(), QPoint(93, 62));
    QSignalSpy home(ribbon->Tab(common::ScreenTypeHome), &RibbonButton::SignalSetScreen);
    kittest::Drag(ribbon->Tab(common::ScreenTypeHome), QPoint(5, 5), QPoint(-3, 8));
    EXPECT_EQ(host.pos(), QPoint(90, 70));
    EXPECT_EQ(home.count(), 0);

    // A double click maximises; a maximised window does not move.
    kittest::SendMouse(ribbon, QEvent::MouseButtonDblClick, empty, Qt::LeftButton);
    // Ends the press begun by the double click, so that it cannot run on into the drag below.
    kittest::SendMouse(ribbon, QEvent::MouseButtonRelease, empty, Qt::NoButton);
    EXPECT_TRUE(host.isMaximized());
    // Read after maximising, since the window system chooses this position; the test requires only
    // that the drag leaves it alone.
    const QPoint maximised = host.pos();
    kittest::Drag(ribbon, empty, QPoint(40, 40));
    EXPECT_EQ(host.pos(), maximised);
    kittest::SendMouse(ribbon, QEvent::MouseButtonDblClick, empty, Qt::LeftButton);
    EXPECT_FALSE(host.isMaximized());

    // The window buttons.
    ribbon->MaximizeButton()->click();
    EXPECT_TRUE(host.isMaximized());
    // The tooltip is checked after a window-state notice, which the test sends itself because
    // nothing else in the fixture reports the host's changes.
    model->NotifyWindow(FieldWindowStateChanged);
    EXPECT_EQ(ribbon->MaximizeButton()->toolTip(), "Restore down");
    ribbon->MaximizeButton()->click();
    EXPECT_FALSE(host.isMaximized());
    model->NotifyWindow(FieldWindowStateChanged);
    EXPECT_EQ(ribbon->MaximizeButton()->toolTip(), "Maximize");
    QSignalSpy close(ribbon, &RibbonBar::SignalCloseApplication);
    ribbon->CloseButton()->click();
    EXPECT_EQ(close.count(), 1);

    // The logo opens the about box over the window.
    auto* logo = ribbon->findChild<ProductLogo*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(233, 55));
    logo->click();
    auto* about = ribbon->findChild<common::AboutDialog*>();
    // The box is looked up among the ribbon's descendants, so it must be created with the ribbon
    // as its ancestor and still exist after the click returns.
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    about->close();
}

TEST_F(RibbonTest, TheMenusOpenJustInsideTheirButtons) {
    // The recent list shows the projects whose files exist.
    QTemporaryDir projects;
    const QStringList recent{projects.filePath("a.lvjp"), projects.filePath("b.lvjp")};
    for (const QString& path : recent)
        QFile(path).open(QIODevice::WriteOnly);
    // The temporary settings object writes its values out when it is destroyed at the end of this
    // statement, before the menu opens. The third path has no file, so the menu must drop it and
    // list the other two in their stored order.
    QSettings(sandbox.UserFile(), QSettings::IniFormat)
        .setValue("MRU/Project", recent + QStringList{"/gone.lvjp"});
    ASSERT_TRUE(kittest::ShowExposed(host));
    common::FileMenuWidget* file = app()->GetFileMenuWidget();
    ASSERT_NE(file, nullptr);
    ribbon->FileButton()->click();
    // One pixel in from the left and one row above the button's last row. For a button 26 high
    // that is y = 24.
    const QPoint anchor = ribbon->FileButton()->mapToGlobal(QPoint(1, ribbon->FileButton()->height() - 2));
    EXPECT_TRUE(file->isVisible());
    // The menu keeps its own fixed size.
    EXPECT_EQ(file->geometry(), QRect(anchor - host.pos(), QSize(400, 320)));
    EXPECT_EQ(file->RecentProjects(), recent);

    // No effects screen, no workspace menu.
    common::WorkspacesWidget* workspaces = app()->GetWorkspacesWidget();
    ribbon->SlotShowWorkspaceMenu();
    EXPECT_FALSE(workspaces->isVisible());
    auto panels = std::make_shared<EffectsPanelManager>(&host, model);
    // The two panels fetched here, history and media, are the ones the menu must later report as
    // open.
    ASSERT_NE(panels->Panel(common::PanelTypeHistory), nullptr);
    ASSERT_NE(panels->Panel(common::PanelTypeMedia), nullptr);
    ribbon->SetPanelManager(panels);
    ribbon->SlotShowWorkspaceMenu();
    EXPECT_TRUE(workspaces->isVisible());
    const QList<common::PanelMenuInfo> menu = workspaces->PanelMenu();
    // Title, type and enabled state, in the order the menu shows them. Each type is a single bit,
    // and the rows do not follow their numeric order.
    const std::vector<std::tuple<QString, int, bool>> expected = {
        {"History", 256, true}, {"Track", 1024, true}, {"Lifetime", 2048, true}, {"Editor", 16, false},
        {"Text", 128, false},   {"Layer", 512, false}, {"Viewer", 32, false},    {"Controls", 2, true},
        {"Effects", 4, true},   {"Media", 1, false}};
    // Stops the test on a wrong count, so the loop cannot index past the end of the menu.
    ASSERT_EQ(menu.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [title, type, enabled] = expected[i];
        EXPECT_EQ(menu[qsizetype(i)].title, title);
        EXPECT_EQ(menu[qsizetype(i)].type, type);
        EXPECT_EQ(menu[qsizetype(i)].enabled, enabled);
        // Open and enabled are independent: history (256) is open and enabled, media (1) is open
        // yet disabled, and track (1024) is enabled yet closed.
        EXPECT_EQ(menu[qsizetype(i)].isOpen, type == 256 || type == 1) << title.toStdString();
    }
    const QPoint workspaceAnchor =
        ribbon->WorkspaceButton()->mapToGlobal(QPoint(1, ribbon->WorkspaceButton()->height() - 2));
    EXPECT_EQ(workspaces->pos(), workspaceAnchor - host.pos());
    // Hidden first, so that the last check shows the call without a manager did not open the menu,
    // rather than finding it left open.
    workspaces->hide();
    ribbon->SetPanelManager(nullptr);
    ribbon->SlotShowWorkspaceMenu();
    EXPECT_FALSE(workspaces->isVisible());
}

TEST_F(RibbonTest, ThePaintedFaces) {
    // The ribbon's own painting, without its children.
    QImage background(ribbon->size(), QImage::Format_ARGB32);
    background.fill(Qt::transparent);
    // Leaving out the flag that draws children keeps the buttons and tabs from covering the
    // sampled pixels.
    ribbon->render(&background, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_TRUE(kittest::PixelIs(background, QPoint(600, 0), QColor(39, 39, 39), 2, "ribbon-top"));
    EXPECT_TRUE(kittest::PixelIs(background, QPoint(600, 54), QColor(26, 26, 26), 2, "ribbon-bottom"));
    // The plain background is 39 at its top and 26 at its bottom, so a grey above 39 at row 20
    // must come from the glow.
    EXPECT_GT(qGray(background.pixel(100, 20)), 39) << "the glow lights the left end";

    kittest::BackgroundWindow window(QSize(400, 120));
    auto* checked = window.Add(new RibbonButton(common::ScreenTypeHome, "Home", nullptr), QPoint(10, 10));
    auto* disabled = window.Add(new RibbonButton(common::ScreenTypeHelp, "Help", nullptr), QPoint(150, 10));
    auto* divider = window.Add(new RibbonDivider(nullptr), QPoint(300, 10));
    divider->setFixedHeight(40);
    checked->setChecked(true);
    disabled->setEnabled(false);
    ASSERT_TRUE(kittest::ShowExposed(window.window));
    EXPECT_EQ(checked->width(), checked->sizeHint().width());
    // The tab is as wide as its label plus 30 pixels, so it follows the text and the font instead
    // of a fixed width.
    EXPECT_EQ(checked->width(), 30 + checked->Label()->sizeHint().width());
    EXPECT_EQ(checked->height(), 40);
    const QImage tab = window.Picture(checked);
    const int middle = tab.width() / 2;
    EXPECT_TRUE(kittest::PixelIs(tab, QPoint(middle, 0), QColor(102, 153, 255), 2, "checked-top"));
    EXPECT_TRUE(kittest::PixelIs(tab, QPoint(2, 20), QColor(56, 111, 223), 2, "checked-middle"));
    EXPECT_EQ(checked->Label()->palette().color(QPalette::ButtonText), QColor(255, 255, 255, 255));
    const QImage off = window.Picture(disabled);
    EXPECT_TRUE(kittest::PixelIs(off, QPoint(2, 2), QColor(48, 48, 48), 0, "disabled-face"));
    // The text is dimmed through its alpha, 64 of 255 or about a quarter, where the checked tab's
    // text is fully opaque.
    EXPECT_EQ(disabled->Label()->palette().color(QPalette::ButtonText).alpha(), 64);
    const QImage line = window.Picture(divider);
    EXPECT_TRUE(kittest::PixelIs(line, QPoint(0, 20), QColor(26, 26, 26), 0, "divider"));
    // The second column is white at alpha 12, so its colour depends on what lies behind it. The
    // expected value is blended from the window's own colour rather than written as a constant.
    EXPECT_TRUE(kittest::PixelIs(line, QPoint(1, 20),
                                 kittest::Over(kittest::BackgroundWindow::kColor, QColor(255, 255, 255, 12)),
                                 1, "divider-light"));
}

TEST_F(RibbonTest, AQuickButtonDrawsTheSidesItsBordersName) {
    kittest::BackgroundWindow window(QSize(300, 100));
    auto* full = window.Add(new RibbonFileButton("File", nullptr), QPoint(10, 10));
    auto* open = window.Add(new RibbonFileButton("Open", nullptr), QPoint(110, 10));
    // The borders are a bit mask. 14 is binary 1110, which lacks the lowest bit and so the left
    // side; 7 is 0111, which lacks the bit worth 8 and so the bottom side. Losing the bottom also
    // makes the button two pixels shorter, 24 instead of 26.
    open->SetBorders(14);
    auto* low = window.Add(new RibbonFileButton("Low", nullptr), QPoint(200, 10));
    low->SetBorders(7);
    EXPECT_EQ(full->height(), 26);
    EXPECT_EQ(open->height(), 26);
    EXPECT_EQ(low->height(), 24);
    ASSERT_TRUE(kittest::ShowExposed(window.window));
    const QImage a = window.Picture(full);
    EXPECT_TRUE(kittest::PixelIs(a, QPoint(0, 12), QColor(26, 26, 26), 1, "left-side"));
    EXPECT_TRUE(kittest::PixelIs(a, QPoint(a.width() / 2, 0), QColor(26, 26, 26), 1, "top-side"));
    // Row 24 of 26, not the last one: the bevel takes the row beneath the bottom side.
    EXPECT_TRUE(kittest::PixelIs(a, QPoint(a.width() / 2, 24), QColor(26, 26, 26), 1, "bottom-side"));
    const QImage b = window.Picture(open);
    EXPECT_FALSE(kittest::CloseTo(b.pixelColor(0, 12), QColor(26, 26, 26), 3)) << "no left side";
    const QImage c = window.Picture(low);
    EXPECT_FALSE(kittest::CloseTo(c.pixelColor(c.width() / 2, c.height() - 1), QColor(26, 26, 26), 3))
        << "no bottom side";
    EXPECT_GT(full->sizeHint().width(), full->fontMetrics().horizontalAdvance("File"));
}

TEST(UiTheme, TheSharedFontsColoursAndPen) {
    const QFont heading = HeadingFont(14);
    EXPECT_EQ(heading.family(), "Trebuchet MS");
    EXPECT_EQ(heading.weight(), QFont::DemiBold);
    EXPECT_EQ(heading.pixelSize(), 14);
    EXPECT_EQ(heading.styleStrategy(), QFont::PreferAntialias);
    EXPECT_EQ(projectscreen::SectionHeadingFont().pixelSize(), 12);
    EXPECT_EQ(projectscreen::SectionHeadingFont().weight(), QFont::DemiBold);
    EXPECT_EQ(DarkGreyColor(), QColor(51, 51, 51, 255));
    EXPECT_EQ(HighlightPen().color(), QColor(64, 128, 255, 255));
    // In Qt a width of 0 means a cosmetic pen, drawn one pixel wide whatever the painter's scale.
    EXPECT_EQ(HighlightPen().width(), 0);
    EXPECT_EQ(HighlightPen().style(), Qt::SolidLine);
}

// The focus frame of a quick button, as its style draws it: inside the sides the button draws,
// after keyboard navigation only.
TEST(RibbonFileButtonStyle, TheFocusFrameFollowsTheBordersAndTheKeyboard) {
    RibbonFileButton button("File", nullptr);
    button.resize(60, 26);
    RibbonFileButtonStyleVista style;
    // Draws the primitive on a fresh transparent image, so any visible pixel comes from the style.
    // Both options get the same state and differ only in type, which lets the last case show that
    // the type alone decides. `extra` is added after `initFrom`, because that call overwrites the
    // state.
    const auto frame = [&](QStyle::State extra, bool focusOption) {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionFocusRect focus;
        focus.initFrom(&button);
        focus.state |= extra;
        QStyleOption plain;
        plain.initFrom(&button);
        plain.state |= extra;
        style.drawPrimitive(QStyle::PE_FrameFocusRect, focusOption ? &focus : &plain, &painter, &button);
        return image;
    };
    const QColor blue(64, 128, 255);
    QImage keyboard = frame(QStyle::State_KeyboardFocusChange, true);
    // With the button at 60 by 26, the frame runs through columns 1 and 58 and rows 1 and 23.
    // Column 0 and row 24, where the button draws its own sides, must stay transparent.
    EXPECT_EQ(keyboard.pixelColor(1, 10), blue) << "inside the left side";
    EXPECT_EQ(keyboard.pixelColor(30, 1), blue) << "below the top side";
    EXPECT_EQ(keyboard.pixelColor(58, 10), blue) << "inside the right side";
    EXPECT_EQ(keyboard.pixelColor(30, 23), blue) << "above the bottom side and its bevel";
    EXPECT_EQ(keyboard.pixelColor(0, 10).alpha(), 0);
    EXPECT_EQ(keyboard.pixelColor(30, 24).alpha(), 0);
    EXPECT_EQ(kittest::Brightest(frame(QStyle::State_None, true)), 0) << "no frame after a mouse click";
    EXPECT_EQ(kittest::Brightest(frame(QStyle::State_KeyboardFocusChange, false)), 0) << "not a focus option";

    button.SetBorders(14);
    // Without the left side there is nothing to stay inside of, so the frame's left edge moves out
    // from column 1 to column 0. The style must read the borders at each draw, since the same
    // button and style are reused.
    keyboard = frame(QStyle::State_KeyboardFocusChange, true);
    EXPECT_EQ(keyboard.pixelColor(0, 10), blue) << "no left side: the frame takes the edge";
}
