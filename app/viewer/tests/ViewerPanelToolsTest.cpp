// The viewer's display menus over a real composite shot: what a flat or 3D shot and the layer
// panel offer, how a choice edits the active view and tells the panes, and the entries that edit
// nothing.

#include <viewer/ViewerPanelTools.h>

#include "PanelShot.h"
#include "SinglePane.h"

#include <kit/Button.h>

#include <NotificationSpy.h>
#include <ScriptedPrompts.h>

#include <project/CameraLayer.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

namespace {

using namespace oxel::ui::viewer;
using Panel = oxel::project::PanelRenderState;
using Tools = ViewerPanelTools;

// Reads the entries in menu order; an entry that opens a submenu is given by that submenu's title,
// so a label such as "Color: RGB" can be checked from the parent menu.
QStringList Titles(QMenu* menu) {
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << (action->menu() ? action->menu()->title() : action->text());
    return titles;
}

class PanelTools : public ::testing::Test, public viewertest::PanelShot {
protected:
    PanelTools() {
        // One pane in each panel, made the active one as the panes' factories do.
        for (Panel* panel : {&shot->ViewerPanelState(), &shot->LayerPanelState()}) {
            viewertest::AddSinglePane(*panel);
            // Options() finds its view through the active position of the current layout, so the
            // position is set here before a test asks for it.
            panel->SetActivePositionInLayout(panel->Layout(), 0);
        }
        // Attached after the panes are set up, so the spy holds nothing from the setup.
        spy.SetModel(model);
    }
    // Detaches the spy while both it and the shot's model still exist; members go before the
    // bases.
    ~PanelTools() override { spy.SetModel(nullptr); }
    // Looks the view up afresh at each call, through the layout the panel has at that moment.
    // After a change of layout the same call may return another view's options.
    Panel::RenderOptions& Options(Panel& panel) {
        return panel
            .ViewState(
                panel.ViewStateForPosition(panel.Layout(), panel.ActivePositionInLayout(panel.Layout())))
            .options;
    }
    // The fields in the order they were told. Comparing with a one-element vector checks both
    // which field was told and that nothing else was.
    std::vector<int> Fields() const {
        std::vector<int> fields;
        for (const auto& n : spy.notifications)
            fields.push_back(int(n.field));
        return fields;
    }
    // Emits the menu's signal by name without popping the menu up; the tests do this before they
    // count the entries.
    void OpenPanelMenu(Tools& tools) { QMetaObject::invokeMethod(tools.PanelMenu(), "aboutToShow"); }

    apptest::NotificationSpy spy;
};

TEST_F(PanelTools, AFlatShotOffersNoViewsAlignOrLightsButMotionBlur) {
    Tools tools(Tools::ViewerTools, nullptr);
    tools.SetCompositionModel(model);
    std::unique_ptr<QWidget> strip(tools.Widget());
    // isVisibleTo() answers for a strip that is never shown, where isVisible() would be false for
    // every button.
    EXPECT_FALSE(tools.MenuButton(0)->isVisibleTo(strip.get()));
    EXPECT_FALSE(tools.MenuButton(1)->isVisibleTo(strip.get()));
    EXPECT_TRUE(tools.MenuButton(2)->isVisibleTo(strip.get()));
    for (const int value : {Tools::Lights, Tools::Shadows, Tools::DepthOfField})
        EXPECT_FALSE(tools.EntryAction(3, value)->isVisible()) << value;
    EXPECT_FALSE(tools.EntryAction(4, Tools::FloorPlane)->isVisible());
    EXPECT_TRUE(tools.EntryAction(3, Tools::MotionBlur)->isVisible());
    OpenPanelMenu(tools);
    ASSERT_EQ(tools.PanelMenu()->actions().size(), 3);
    // With menus 0 and 1 left out, menus 2, 3 and 4 stand at positions 0, 1 and 2.
    EXPECT_EQ(tools.PanelMenu()->actions()[2]->menu(), tools.SubMenu(4));
    EXPECT_EQ(Titles(tools.PanelMenu())[0], QStringLiteral("Color: RGB")) << "the active view's channels";
    strip.release();

    // With a camera layer the shot is 3D: every menu and switch is there.
    const auto camera = oxel::project::CameraLayer::Create(L"Camera", 0.0f, 1000.0f, 1000.0f, 10.0f);
    camera->SetParentComposition(shot);
    shot->AddLayer(camera);
    // The camera was added to the shot directly, so the tools are made to read the shot again.
    tools.Refresh();
    EXPECT_TRUE(tools.MenuButton(1)->isVisibleTo(tools.Widget()));
    EXPECT_TRUE(tools.EntryAction(3, Tools::Lights)->isVisible());
    OpenPanelMenu(tools);
    EXPECT_EQ(tools.PanelMenu()->actions().size(), 5);
}

TEST_F(PanelTools, AChoiceEditsTheActiveViewAndTellsThePanes) {
    Tools tools(Tools::ViewerTools, nullptr);
    tools.SetCompositionModel(model);
    std::unique_ptr<QWidget> strip(tools.Widget());
    Panel& panel = shot->ViewerPanelState();
    // Each row triggers one entry and names the single field told and the new label: value 3 of
    // menu 2 tells 1707, reads "Color: Red" and leaves channels at 3. The shot is flat, so menu 1
    // has no visible button, yet its entry still works when triggered directly.
    const struct {
        int menu, value, field;
        const char* label;
    } cases[] = {{1, 1, 1706, "Align: World"}, {2, 3, 1707, "Color: Red"}, {3, 0, 1711, "Render: Quarter"}};
    for (const auto& c : cases) {
        spy.notifications.clear();
        tools.EntryAction(c.menu, c.value)->trigger();
        EXPECT_EQ(Fields(), std::vector<int>{c.field}) << c.label;
        EXPECT_EQ(tools.SubMenu(c.menu)->title(), QString::fromLatin1(c.label));
        EXPECT_EQ(tools.MenuButton(c.menu)->text(), QString::fromLatin1(c.label));
    }
    EXPECT_EQ(Options(panel).alignment, 1);
    EXPECT_EQ(Options(panel).channels, 3);
    EXPECT_EQ(Options(panel).quality, 0);

    spy.notifications.clear();
    tools.EntryAction(3, Tools::MotionBlur)->trigger();
    // Compared with the check mark rather than a fixed value, so the starting state does not
    // matter.
    EXPECT_EQ(Options(panel).motionBlur, tools.EntryAction(3, Tools::MotionBlur)->isChecked());
    EXPECT_EQ(Fields(), std::vector<int>{1708});

    // Export Frame asks for a snapshot and edits nothing.
    QSignalSpy snapshot(&tools, &Tools::SignalTakeSnapshot);
    spy.notifications.clear();
    tools.ExportFrameAction()->trigger();
    EXPECT_EQ(snapshot.size(), 1);
    EXPECT_TRUE(spy.notifications.empty());

    // A cancelled colour choice keeps the colour; a chosen one is stored and told.
    apptest::ScriptedPrompts prompts;
    // A copy, not a reference; otherwise the comparison after the cancelled choice would be of the
    // colour with itself.
    const auto before = Options(panel).backgroundColor;
    // An invalid colour is what a cancelled colour dialog returns.
    prompts.colors = {QColor()};
    tools.EntryAction(4, Tools::BackgroundColor)->trigger();
    EXPECT_EQ(Options(panel).backgroundColor, before);
    EXPECT_TRUE(spy.notifications.empty());
    prompts.colors = {QColor(255, 0, 0)};
    tools.EntryAction(4, Tools::BackgroundColor)->trigger();
    EXPECT_FLOAT_EQ(Options(panel).backgroundColor.R, 1.0f);
    EXPECT_EQ(Fields(), std::vector<int>{1709});

    // A layout chosen in Views is the panel's.
    spy.notifications.clear();
    // Comes last because Options() follows the layout, and the checks above read the view of the
    // first one.
    tools.EntryAction(0, 4)->trigger();
    EXPECT_EQ(panel.Layout(), Panel::LayoutFour);
    EXPECT_EQ(Fields(), std::vector<int>{1705});
}

TEST_F(PanelTools, TheLayerPanelHasTrackingPathsAndNoExportFrameOrViews) {
    Tools tools(Tools::LayerTools, nullptr);
    tools.SetCompositionModel(model);
    EXPECT_EQ(tools.SubMenu(0), nullptr);
    EXPECT_EQ(tools.SubMenu(1), nullptr);
    EXPECT_EQ(tools.ExportFrameAction(), nullptr);
    ASSERT_NE(tools.EntryAction(4, Tools::TrackingPaths), nullptr);
    EXPECT_FALSE(tools.EntryAction(3, Tools::MotionBlur)->isVisible());
    tools.EntryAction(4, Tools::TrackingPaths)->trigger();
    // One trigger switches the paths off, so they start switched on.
    EXPECT_FALSE(Options(shot->LayerPanelState()).showTrackingPaths);
    // The spy was not cleared, so this also shows that setting the model told nothing.
    EXPECT_EQ(Fields(), std::vector<int>{1709});
}

TEST(PanelToolsWithoutAShot, OnlyColourRenderAndOptionsAndNothingEdits) {
    Tools tools(Tools::ViewerTools, nullptr);
    QMetaObject::invokeMethod(tools.PanelMenu(), "aboutToShow");
    EXPECT_EQ(tools.PanelMenu()->actions().size(), 3);
    // With a shot this choice would change the title to "Color: Red"; without one the bare name
    // stays.
    tools.EntryAction(2, 3)->trigger();
    EXPECT_EQ(tools.SubMenu(2)->title(), QStringLiteral("Color"));
}

} // namespace
