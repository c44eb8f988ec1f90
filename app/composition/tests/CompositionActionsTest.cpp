// The composite shot's actions object in a real panel window: the action sets with their texts,
// keys and data, the context menu per object kind with its marks, the tool and snap modes, moving
// layers by key (one undo step per hold), new layers and the settings windows, effects, Make
// Composite Shot through its window, and presets.

#include "CompositionTestKit.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"

#include <composition/CompositionActions.h>
#include <composition/CompositionPanel.h>
#include <composition/CompositionSelectionQueries.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <common/dialogs/PresetDialog.h>
#include <common/dialogs/TextSettingsDialog.h>
#include <composition/CameraSettingsDialog.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMakers.h>
#include <model/LayerMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/ValueMetaTypes.h>

#include <project/CameraLayer.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>

#include <WidgetTestSupport.h>

#include <boost/variant/get.hpp>

#include <QApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace comptest {
namespace {

using namespace composition;
using kcore::matl::KtPoint3_32f;

// Runs the actions object against the fixture's model with a plain widget as its panel, so keys,
// menus and windows are reached as in the program. Prompts are answered from a script and the
// plug-ins come from a fake manager; both are swapped in for the length of one test.
class CompositionActionsTest : public testing::Test {
protected:
    void SetUp() override {
        common::UserPrompts::Replace(&prompts);
        // The fake manager is in place before the model starts and the actions object is made, so
        // the New Effect menu has the fixture's plug-in to offer. The former one is kept for
        // TearDown.
        savedPlugins = f.document->GetPluginManager();
        plugins->Add(f.plugin);
        f.document->SetPluginManager(plugins);
        f.Start(false);
        panel.resize(400, 300);
        panel.move(760, 60);
        // The panel is handed over as the owner of the windows the actions open; OpenDialog later
        // looks for them among its children.
        actions = CompositionActions::Create(f.model, &panel, KtID::Generate());
        f.model->SetActions(actions);
    }
    void TearDown() override {
        // The picture is taken first, while the panel and its actions are still as the failed test
        // left them.
        if (HasFailure()) {
            const auto* info = testing::UnitTest::GetInstance()->current_test_info();
            panel.grab().save(QStringLiteral("CompositionActions-%1.png").arg(info->name()));
        }
        f.model->SetActions(nullptr);
        f.document->SetPluginManager(savedPlugins);
        // The prompts object is a member of this fixture, so the program must let go of its
        // address before the fixture is destroyed.
        common::UserPrompts::Replace(nullptr);
    }

    // The visible entries of the context menu, "-" for a separator.
    QStringList Shown() const {
        // Reads the top level of the menu as it stands now. Which entries are visible is decided
        // by PrepareContextMenu, so callers hold its result in a variable while they read.
        QStringList entries;
        for (QAction* entry : actions->ContextMenu()->actions())
            if (entry->isVisible())
                entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        return entries;
    }
    QMenu* Submenu(const QString& title) const {
        for (QAction* entry : actions->ContextMenu()->actions())
            if (entry->menu() != nullptr && entry->text() == title)
                return entry->menu();
        // A function that returns a value cannot use the ASSERT macros, so a missing title is
        // recorded as a failure here and the caller gets null. Entry and NewLayer work the same
        // way.
        ADD_FAILURE() << "no submenu " << title.toStdString();
        return nullptr;
    }
    QAction* Entry(QMenu* menu, const QString& text) const {
        for (QAction* entry : menu->actions())
            if (entry->text() == text)
                return entry;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
    // A mark on a hidden entry is left out, since the user would not see it.
    QStringList Checked(QMenu* menu) const {
        QStringList checked;
        for (QAction* entry : menu->actions())
            if (entry->isChecked() && entry->isVisible())
                checked << entry->text();
        return checked;
    }
    QAction* ContextEntry(const QString& text) const { return Entry(actions->ContextMenu(), text); }
    // Takes the action from the new-layer group, not from the menu, so it can be triggered without
    // preparing a menu first.
    QAction* NewLayer(const QString& text) const {
        for (QAction* action : actions->InsertLayerGroup()->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no new-layer action " << text.toStdString();
        return nullptr;
    }
    template <class Dialog> Dialog* OpenDialog() {
        Dialog* dialog = nullptr;
        // The window may appear only after some events have run, so the search is repeated until
        // it finds one. If the wait ends without success the result is null. The search goes by
        // type alone, so an earlier window of the same type that still exists would be found as
        // well.
        kittest::WaitFor([&] { return (dialog = panel.findChild<Dialog*>()) != nullptr; });
        return dialog;
    }
    project::TextLayerPtr AddText(const wchar_t* name) {
        const project::TextLayerPtr text =
            common::CreateTextLayer(QString::fromWCharArray(name), 0, 200, 100);
        text->SetName(name);
        f.AddLayer(text);
        return text;
    }
    KtPoint3_32f Position(const project::LayerPtr& layer) const {
        // Reads the value that holds without key frames. boost::get on a reference throws if the
        // variant holds another type, so a position of the wrong type fails the test.
        return boost::get<KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition));
    }
    // A key as the window system delivers it to the panel's window: shortcuts first.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
        // windowHandle() is null until the panel has a native window, so the tests that send keys
        // call ShowExposed first.
        qt_handleKeyEvent(panel.windowHandle(), type, key, modifiers, QString(), autoRepeat);
    }

    ShotFixture f;
    apptest::ScriptedPrompts prompts;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::AbstractPluginManager> savedPlugins;
    QWidget panel;
    // Declared after the panel and the model's fixture, so it is destroyed before them. It was
    // made with pointers to both.
    std::shared_ptr<CompositionActions> actions;
};

// "text|keys|data" of an action, data as "<kind> <value>".
QString Describe(QAction* action) {
    // The type of the data is compared exactly, not by whether it converts, because slots read the
    // data back by type. An int 1000 and a tool mode 1000 therefore give different lines, "int
    // 1000" and "tool 1000". An action without data ends in an empty field.
    const QVariant data = action->data();
    QString value;
    if (data.metaType() == QMetaType::fromType<int>())
        value = QStringLiteral("int %1").arg(data.toInt());
    else if (data.metaType() == QMetaType::fromType<common::CompositionToolMode>())
        value = QStringLiteral("tool %1").arg(common::EnumFromVariant<common::CompositionToolMode>(data));
    else if (data.metaType() == QMetaType::fromType<project::LayerType>())
        value = QStringLiteral("layer %1").arg(common::EnumFromVariant<project::LayerType>(data));
    else if (data.metaType() == QMetaType::fromType<project::KeyFrame::KeyFrameType>())
        value = QStringLiteral("key %1").arg(common::KeyFrameTypeFromVariant(data));
    else if (data.isValid())
        value = QStringLiteral("other");
    // The three parts are filled in by one call, so a percent sign inside a text is not taken for
    // another placeholder. The portable form of the keys does not change with the platform or the
    // language.
    return QStringLiteral("%1|%2|%3")
        .arg(action->text(), action->shortcut().toString(QKeySequence::PortableText), value);
}

QStringList Describe(const QList<QAction*>& list) {
    QStringList lines;
    for (QAction* action : list)
        lines << Describe(action);
    return lines;
}

TEST_F(CompositionActionsTest, TheActionSetsCarryTheirTextsKeysAndData) {
    // The order is part of the check, and positions in it are used elsewhere: the slice from index
    // 15 with 16 entries runs from Cut to Shift+Down and leaves out Ctrl+J, and index 23 is the
    // plain Left key. Arrow keys carry 1000 to 1003, the same keys with Shift 2000 to 2003.
    const QStringList panelActions{"Selection Tool|V|tool 1000",
                                   "Hand Tool|H|tool 1001",
                                   "Slice Tool|C|tool 1002",
                                   "Toggle Object Snapping|S|",
                                   "Make Composite Shot||",
                                   "Properties||",
                                   "|Ctrl+Alt+N|",
                                   "|Alt+,|",
                                   "|Alt+.|",
                                   "||",
                                   "Linear||key 1",
                                   "Smooth||key 3",
                                   "Smooth In||key 4",
                                   "Smooth Out||key 5",
                                   "Constant||key 2",
                                   "Cut|Ctrl+X|",
                                   "Copy|Ctrl+C|",
                                   "Paste|Ctrl+V|",
                                   "Duplicate|Ctrl+D|",
                                   "Reset|Ctrl+R|",
                                   "Rename|F2|",
                                   "Remove|Del|",
                                   "Select All|Ctrl+A|",
                                   "|Left|int 1000",
                                   "|Right|int 1001",
                                   "|Up|int 1002",
                                   "|Down|int 1003",
                                   "|Shift+Left|int 2000",
                                   "|Shift+Right|int 2001",
                                   "|Shift+Up|int 2002",
                                   "|Shift+Down|int 2003",
                                   "|Ctrl+J|"};
    EXPECT_EQ(Describe(actions->PanelActions()), panelActions);
    const QStringList newLayers{"Plane|Ctrl+Alt+A|layer 0", "Text|Ctrl+Alt+T|layer 6",
                                "Grade|Ctrl+Alt+G|layer 4", "Camera|Ctrl+Alt+C|layer 2",
                                "Light|Ctrl+Alt+L|layer 3", "Point|Ctrl+Alt+P|layer 5"};
    EXPECT_EQ(Describe(actions->InsertLayerGroup()->actions()), newLayers);
    // No tool action: the tools stay with their keys while text is typed.
    EXPECT_EQ(Describe(actions->SuspendedWhileTyping()),
              (newLayers + QStringList{"Align to Playhead||", "|Alt+,|", "|Alt+.|", "||"} +
               panelActions.mid(15, 16)));
    EXPECT_EQ(actions->ToolModeGroup()->actions().size(), 3);
    // Being exclusive, the group unchecks the former tool when another is checked.
    EXPECT_TRUE(actions->ToolModeGroup()->isExclusive());
    EXPECT_EQ(Describe(actions->SnapAction()), "Toggle Object Snapping|S|");
    EXPECT_EQ(actions->CutAction()->text(), "Cut");
    EXPECT_EQ(actions->SelectAllAction()->text(), "Select All");
    // Every keyboard-reachable action is live in the panel; the presets have no key.
    for (QAction* action : actions->PanelActions())
        if (!action->shortcut().isEmpty()) {
            // Qt delivers a shortcut only for an action that has been added to a widget, so an
            // action that is merely listed would show its key but not answer to it.
            EXPECT_TRUE(panel.actions().contains(action)) << Describe(action).toStdString();
        }
    EXPECT_EQ(Describe(ContextEntry("Create Preset")), "Create Preset||");

    // Normal leads and the other modes follow by name, so the position says nothing about the
    // mode; the number carried as data does. Hue, for instance, stands at index 12 and carries 16.
    // The entry without data is listed by its text alone.
    const QStringList blend{"<None>",        "Normal|0",     "Add|2",         "Color|18",   "Color Burn|12",
                            "Color Dodge|5", "Darken|11",    "Difference|14", "Dissolve|1", "Divide|10",
                            "Exclusion|15",  "Hard Light|8", "Hue|16",        "Lighten|3",  "Luminosity|19",
                            "Multiply|9",    "Overlay|6",    "Saturation|17", "Screen|4",   "Soft Light|7",
                            "Subtract|13"};
    QStringList blendEntries;
    for (QAction* entry : Submenu("Blend")->actions())
        blendEntries << (entry->data().isValid()
                             ? QStringLiteral("%1|%2").arg(entry->text()).arg(entry->data().toInt())
                             : entry->text());
    EXPECT_EQ(blendEntries, blend);
    QStringList transform;
    for (QAction* entry : Submenu("Transform")->actions())
        transform << (entry->isSeparator() ? QStringLiteral("-") : Describe(entry));
    EXPECT_EQ(transform, (QStringList{"Fit To Frame||int 0", "Fit To Frame Width||int 1",
                                      "Fit To Frame Height||int 2", "-", "Center In Frame||"}));
    QStringList effects;
    for (QAction* entry : Submenu("New Effect")->actions())
        effects << entry->text();
    EXPECT_FALSE(effects.isEmpty());
    EXPECT_FALSE(effects.contains("<None>")) << "the document's plug-in is offered";
}

// Every action of the sets and menus, submenus included, each once.
void CollectActions(const QList<QAction*>& list, QList<QAction*>& into) {
    // Separators have no text or picture to test and are passed over.
    for (QAction* action : list) {
        if (action->isSeparator() || into.contains(action))
            continue;
        into << action;
        if (action->menu() != nullptr)
            CollectActions(action->menu()->actions(), into);
    }
}

TEST_F(CompositionActionsTest, EveryNamedIconIsInTheResources) {
    QList<QAction*> all;
    CollectActions(actions->PanelActions(), all);
    CollectActions(actions->InsertLayerGroup()->actions(), all);
    CollectActions(actions->ContextMenu()->actions(), all);
    // An icon given a file name that is not in the resources is not null, but it has no picture.
    ASSERT_TRUE(QIcon(QStringLiteral(":/Icons/16/not_drawn.png")).pixmap(QSize(16, 16)).isNull());
    QStringList withIcon;
    for (QAction* action : all) {
        // Entries without an icon are allowed. The failure looked for is an icon that was given a
        // name but yields no picture.
        if (action->icon().isNull())
            continue;
        withIcon << action->text();
        EXPECT_FALSE(action->icon().pixmap(QSize(16, 16)).isNull()) << Describe(action).toStdString();
    }
    // Sorted because the expected list is in order of text, whereas the actions come in the order
    // of the walk. Different actions can share a text, so repeated texts are dropped as well.
    withIcon.sort();
    withIcon.removeDuplicates();
    // "Fake" is the test plug-in's entry under New Effect, with the plug-in's own icon.
    EXPECT_EQ(withIcon,
              (QStringList{"2D", "3D Plane", "3D Unrolled", "Camera", "Constant", "Fake", "Grade",
                           "Hand Tool", "Light", "Linear", "Plane", "Point", "Selection Tool", "Slice Tool",
                           "Smooth", "Smooth In", "Smooth Out", "Text", "Toggle Object Snapping"}));
    // The new-layer entries carry a large picture for the panel's menu beside the small one.
    for (QAction* action : actions->InsertLayerGroup()->actions()) {
        // Both sizes have to be present in the icon itself; asking for a pixmap would not show
        // this, as Qt can scale a larger picture down.
        const QList<QSize> sizes = action->icon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48)))
            << Describe(action).toStdString();
    }
}

TEST_F(CompositionActionsTest, TheContextMenuShowsTheEntriesOfTheKind) {
    const common::TreeItemPtr opacityRow = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity);
    const common::TreeItemPtr switchRow = f.model->PropertyItem(f.asset->ID(), project::keys::kIlluminated);
    ASSERT_TRUE(opacityRow && switchRow);
    // This is a precondition for the key frame cases below: the same kind 2300 is used with both
    // rows, and the row's control type is what sets the two apart.
    ASSERT_EQ(int(switchRow->ControlType()), 1012);
    // Each case gives what is selected, as pairs of kind and IDs, then the kind that was clicked
    // and, for rows, the tree item. The clicked kind does not decide alone: a mask gives a menu
    // when one is selected and none otherwise, and Rename and Properties go away once the camera
    // is joined by a grade.
    const struct {
        const char* name;
        std::initializer_list<std::pair<int, QList<KtID>>> selection;
        int kind;
        common::TreeItemPtr row;
        QStringList shown; // empty: no menu
    } cases[] = {
        {"the shot", {}, 1000, f.model->RootItem(), {"New Layer", "-", "Paste"}},
        {"a camera",
         {{1502, {f.camera->ID()}}},
         1502,
         nullptr,
         {"-", "Options", "Parent", "-", "Cut", "Copy", "Paste", "Duplicate", "Align to Playhead", "-",
          "Reset", "Remove", "Rename", "-", "Properties"}},
        {"a grade and the camera",
         {{1502, {f.camera->ID()}}, {1504, {f.grade->ID()}}},
         1504,
         nullptr,
         {"-", "Blend", "Options", "Dimension", "Parent", "New Effect", "-", "Cut", "Copy", "Paste",
          "Duplicate", "Align to Playhead", "-", "Reset", "Remove"}},
        {"a mask nobody selected", {}, 1600, nullptr, {}},
        {"a mask",
         {{1600, {f.mask0->ID()}}},
         1600,
         nullptr,
         {"-", "Cut", "Copy", "Paste", "Duplicate", "-", "Reset", "Remove", "Rename"}},
        {"two effects... one",
         {{1900, {f.effect->ID()}}},
         1900,
         nullptr,
         {"-", "Cut", "Copy", "Paste", "Duplicate", "Create Preset", "-", "Reset", "Remove", "Rename"}},
        {"a property row", {}, 2111, opacityRow, {"Cut", "Copy", "Paste", "-", "Reset"}},
        {"a key frame", {}, 2300, opacityRow, {"Cut", "Copy", "Paste", "-", "Remove", "-", "Interpolation"}},
        {"a switch's key frame", {}, 2300, switchRow, {"Cut", "Copy", "Paste", "-", "Remove"}},
        {"the masks group", {}, 2103, nullptr, {"Paste"}},
        {"a tracker", {{2400, {f.tracker->ID()}}}, 2400, nullptr, {"-", "Remove", "Rename"}},
        {"a group row", {}, 2102, nullptr, {"Reset"}},
        {"a life-time row", {}, 1704, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(f.model, c.selection);
        // The result is kept in a variable through the comparison, because the visible entries are
        // read from the menu it prepared. Null stands for no menu.
        const auto prepared = actions->PrepareContextMenu(c.kind, c.row);
        EXPECT_EQ(prepared != nullptr, !c.shown.isEmpty());
        if (prepared) {
            EXPECT_EQ(Shown(), c.shown);
        }
    }
    // Inside the camera's options: Visible, no Motion Blur.
    Select(f.model, {{1502, {f.camera->ID()}}});
    {
        const auto prepared = actions->PrepareContextMenu(1502, nullptr);
        // Shown() lists the top level alone, so what a submenu hides has to be looked up in the
        // submenu itself.
        EXPECT_TRUE(Entry(Submenu("Options"), "Visible")->isVisible());
        EXPECT_FALSE(Entry(Submenu("Options"), "Motion Blur")->isVisible());
        EXPECT_EQ(Checked(Submenu("Options")), QStringList{"Visible"});
    }
}

TEST_F(CompositionActionsTest, BlendAndDimensionMarkWhatTheLayersShare) {
    const project::TextLayerPtr screen = AddText(L"Screen text");
    const project::TextLayerPtr multiply = AddText(L"Multiply text");
    // Mode 4 is Screen and 9 is Multiply, as in the list of blend entries. The two layers differ
    // here, so no entry may be marked; once both have 4, Screen is.
    screen->SetBlendMode(project::Blend(4));
    multiply->SetBlendMode(project::Blend(9));
    Select(f.model, {{1506, {screen->ID(), multiply->ID()}}});
    {
        // Each preparation has a block of its own, so its result is released before the layers
        // change and the menu is prepared again.
        const auto prepared = actions->PrepareContextMenu(1506, nullptr);
        EXPECT_TRUE(Shown().contains("Blend"));
        EXPECT_EQ(Checked(Submenu("Blend")), QStringList());
        // Text layers are not offered the unrolled form, though both are 2D and that entry is
        // marked.
        EXPECT_FALSE(Entry(Submenu("Dimension"), "3D Unrolled")->isVisible());
        EXPECT_EQ(Checked(Submenu("Dimension")), QStringList{"2D"});
    }
    multiply->SetBlendMode(project::Blend(4));
    {
        const auto prepared = actions->PrepareContextMenu(1506, nullptr);
        EXPECT_EQ(Checked(Submenu("Blend")), QStringList{"Screen"});
    }
    // A layer showing a nested shot, unrolled: no blend, and 3D Unrolled offered and marked.
    const project::CompositionAssetPtr inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
    f.project->Assets().AddAsset(inner);
    const project::AssetLayerPtr nested = project::AssetLayer::Create(inner);
    // Set before the layer is added, so the menu meets a layer that is already unrolled.
    nested->SetDimensions(project::LayerDimensions::Unrolled3D);
    f.AddLayer(nested);
    Select(f.model, {{1500, {nested->ID()}}});
    {
        const auto prepared = actions->PrepareContextMenu(1500, nullptr);
        EXPECT_FALSE(Shown().contains("Blend"));
        EXPECT_TRUE(Entry(Submenu("Dimension"), "3D Unrolled")->isVisible());
        EXPECT_EQ(Checked(Submenu("Dimension")), QStringList{"3D Unrolled"});
    }
    // Choosing an entry sets the layers' mode as one step.
    Select(f.model, {{1506, {screen->ID(), multiply->ID()}}});
    // Two layers change, yet one step is expected, so a single undo would cover both. The entry
    // works from the selection and its own data; no menu is prepared at this point.
    EXPECT_EQ(NewSteps([&] { Entry(Submenu("Blend"), "Hue")->trigger(); }),
              QStringList{"Set Layer Blend Mode(s)"});
    EXPECT_EQ(int(screen->BlendMode()), 16);
    EXPECT_EQ(int(multiply->BlendMode()), 16);
}

TEST_F(CompositionActionsTest, TheParentMenuOffersTheOtherLayersOrAllOfThem) {
    // Writes a star before a checked entry, so the marks and the texts are compared in one list.
    const auto entries = [&] {
        QStringList texts;
        for (QAction* entry : Submenu("Parent")->actions())
            texts << (entry->isChecked() ? QStringLiteral("*") : QString()) + entry->text();
        return texts;
    };
    Select(f.model, {{1500, {f.asset->ID()}}});
    {
        const auto prepared = actions->PrepareContextMenu(1500, nullptr);
        // With one layer selected, that layer itself is missing from its list of parents: Plane is
        // the asset layer's own name. It is back below, where two layers are selected and the full
        // list is offered.
        EXPECT_EQ(entries(), (QStringList{"*None", "Camera", "Grade"}));
    }
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    const auto prepared = actions->PrepareContextMenu(1500, nullptr);
    EXPECT_EQ(entries(), (QStringList{"*None", "Plane", "Camera", "Grade"}));
    // The prepared menu is still held here, so the entry is triggered as it would be from the open
    // menu.
    EXPECT_EQ(NewSteps([&] { Entry(Submenu("Parent"), "Camera")->trigger(); }),
              QStringList{"Set Layer Parent(s)"});
    EXPECT_EQ(f.asset->ParentLayerID(), f.camera->ID());
    EXPECT_EQ(f.grade->ParentLayerID(), f.camera->ID());
    Stack().undo();
    EXPECT_TRUE(f.asset->ParentLayerID().IsNull());
}

TEST_F(CompositionActionsTest, AfterTheMenuEveryEntryIsBackAndTheKeysReachTheirSlots) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    // Nothing is selected, so Reset is shown disabled.
    bool resetEnabled = true;
    // ShowContextMenu does not return until the menu is closed, so the state of Reset has to be
    // read from inside, by a timer that fires in the menu's event loop. Index 18 counts hidden
    // entries and separators too.
    const QStringList shown = ReadPopup([&] {
        QTimer::singleShot(0, [&] { resetEnabled = actions->ContextMenu()->actions()[18]->isEnabled(); });
        actions->ShowContextMenu(2111, f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity),
                                 panel.mapToGlobal(QPoint(10, 10)));
    });
    EXPECT_EQ(shown, (QStringList{"Cut", "Copy", "Paste", "-", "Reset"}));
    EXPECT_FALSE(resetEnabled);
    // The menu uses the same actions as the keys do. One left disabled by the menu would no longer
    // answer to its shortcut, which the Ctrl+R part below relies on.
    for (QAction* entry : actions->ContextMenu()->actions())
        EXPECT_TRUE(entry->isVisible() && entry->isEnabled()) << entry->text().toStdString();

    Select(f.model, {{1500, {f.asset->ID()}}});
    // Without opacity keys to begin with, the reset below would prove nothing.
    ASSERT_FALSE(f.opacity().IsEmpty());
    // Shortcuts need the panel's window to be active. The body reports its result instead of
    // asserting, so that it can be tried again if the window lost the focus.
    ASSERT_TRUE(kittest::WhileActive(panel, [&]() -> testing::AssertionResult {
        Key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
        Key(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier);
        if (!f.opacity().IsEmpty())
            return testing::AssertionFailure() << "Ctrl+R did not reset";
        return testing::AssertionSuccess();
    }));
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Reset Selection");
}

TEST_F(CompositionActionsTest, TheMenuRunsThroughTheProgramsMenuRunnerAndItsChoiceIsDone) {
    const std::size_t layers = f.shot->Layers().Count();
    apptest::ScriptedRunner runner;
    // The runner picks an entry by its text, and Camera lies in the New Layer submenu of the
    // shot's menu.
    runner.choose = QStringLiteral("Camera");
    // As a right click on the shot's empty timeline asks for it.
    actions->ShowContextMenu(1000, f.model->RootItem(), panel.mapToGlobal(QPoint(10, 10)));
    ASSERT_EQ(runner.menus.size(), 1u) << "a menu run by the runner, not by a loop of its own";
    ASSERT_EQ(f.shot->Layers().Count(), layers + 1);
    // New layers go on top, so the camera made by the menu is at index 0, in front of the
    // fixture's own.
    EXPECT_EQ(f.shot->Layers()[0]->Type(), project::LayerType::CameraLayer);
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Insert Layer");
}

TEST_F(CompositionActionsTest, APanelDeletedAfterItsShotHasANewPanelLeavesTheNewPanelsActions) {
    // Both panels belong to one model, and the second puts its actions in place of the first's. On
    // deletion a panel may clear the model's actions only if they are still its own.
    auto* closed = new CompositionPanel(f.model, KtID::Generate());
    auto* reopened = new CompositionPanel(f.model, KtID::Generate());
    // Holding the actions here keeps the object alive, so the comparison after the first deletion
    // is with the object itself and not with a reused address. The name hides the fixture's member
    // on purpose of this test alone.
    const auto actions = f.model->Actions();
    ASSERT_NE(actions, nullptr);
    delete closed;
    EXPECT_EQ(f.model->Actions(), actions) << "the reopened tab keeps its menu and keys";
    delete reopened;
    // The last panel did own the current actions, so this time the model is left with none.
    EXPECT_EQ(f.model->Actions(), nullptr);
}

TEST_F(CompositionActionsTest, ToolAndSnapModesGoToTheModelAndTheShot) {
    actions->ToolModeGroup()->actions()[1]->trigger();
    EXPECT_EQ(f.model->ToolMode(), 1001);
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1404 f5013"));
    // Sync runs the other way: the model's mode is shown by the actions. Selection is followed,
    // while a slice mode coming from the model leaves the mark where it was.
    actions->SyncToolMode(common::CompositionToolSelection);
    EXPECT_TRUE(actions->ToolModeGroup()->actions()[0]->isChecked());
    actions->SyncToolMode(common::CompositionToolSlice);
    EXPECT_TRUE(actions->ToolModeGroup()->actions()[0]->isChecked()) << "only the slice action checks itself";

    // The stack is marked clean first, so that a later change of that state can come from the snap
    // action alone. The recorder is emptied for the same reason, as exactly one notice is
    // expected.
    Stack().setClean();
    f.recorder.Clear();
    const int steps = Stack().count();
    actions->SnapAction()->trigger();
    EXPECT_EQ(f.shot->TimelineSnapMode(), project::SnapMode_On);
    EXPECT_EQ(f.recorder.Lines("data"), QStringList{"data 1404 f2619"});
    EXPECT_EQ(Stack().count(), steps) << "no undo step";
    EXPECT_FALSE(Stack().isClean()) << "but the document is modified";
    actions->SnapAction()->trigger();
    EXPECT_EQ(f.shot->TimelineSnapMode(), project::SnapMode_Off);
    actions->SyncSnapMode(1000);
    EXPECT_TRUE(actions->SnapAction()->isChecked());
    // A value that is neither of the known modes is ignored, and the mark set by 1000 before it
    // stays.
    actions->SyncSnapMode(7);
    EXPECT_TRUE(actions->SnapAction()->isChecked());
}

TEST_F(CompositionActionsTest, AKeyHoldMovesTheLayersAsOneStep) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    const KtPoint3_32f start = Position(f.asset);
    const KtPoint3_32f gradeStart = Position(f.grade);
    // A press and its release make one step, and both selected layers move by 1 in that step.
    ASSERT_TRUE(kittest::WhileActive(panel, [&]() -> testing::AssertionResult {
        const int steps = Stack().index();
        Key(QEvent::KeyPress, Qt::Key_Left);
        Key(QEvent::KeyRelease, Qt::Key_Left);
        if (Stack().index() != steps + 1)
            return testing::AssertionFailure() << "Left made " << Stack().index() - steps << " steps";
        return testing::AssertionSuccess();
    }));
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Move Layer(s)");
    EXPECT_FLOAT_EQ(Position(f.asset).x, start.x - 1.0f);
    EXPECT_FLOAT_EQ(Position(f.grade).x, gradeStart.x - 1.0f);

    ASSERT_TRUE(kittest::WhileActive(panel, [&]() -> testing::AssertionResult {
        // The count and the height are read anew inside the body, because it may run more than
        // once.
        const int steps = Stack().index();
        const float y = Position(f.asset).y;
        Key(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
        // One press and four repeats are five moves, and with Shift each is 10 units, which gives
        // 50. No release comes between them, so they must end up as one step.
        for (int i = 0; i < 4; ++i)
            Key(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier, true);
        Key(QEvent::KeyRelease, Qt::Key_Up, Qt::ShiftModifier);
        if (Stack().index() != steps + 1 || Position(f.asset).y != y + 50.0f) {
            // Taken back, so that another attempt starts from the same place.
            while (Stack().index() > steps)
                Stack().undo();
            return testing::AssertionFailure()
                   << "Shift+Up held made " << Stack().index() - steps << " steps";
        }
        return testing::AssertionSuccess();
    }));
    EXPECT_FLOAT_EQ(Position(f.asset).y, start.y + 50.0f);
    Stack().undo();
    EXPECT_FLOAT_EQ(Position(f.asset).y, start.y);
    // The first undo took back the whole hold, the second takes back the single Left. The redo
    // then leaves the asset 1 to the left of its start, which is where the last part begins.
    Stack().undo();
    EXPECT_FLOAT_EQ(Position(f.asset).x, start.x);
    Stack().redo();
    EXPECT_FLOAT_EQ(Position(f.asset).x, start.x - 1.0f);

    // The panel closing while a key is held commits what moved so far.
    const int steps = Stack().index();
    // Index 23 is the Left action. The slot is called directly and no release follows, so the move
    // is still open when the actions object goes away.
    actions->SlotMoveObject(actions->PanelActions()[23]);
    // The model gives up the actions before the member does, so that the reset drops the last
    // reference and destroys the object. The asset then stands at 1 + 1 = 2 left of its start.
    f.model->SetActions(nullptr);
    actions.reset();
    EXPECT_EQ(Stack().index(), steps + 1);
    EXPECT_FLOAT_EQ(Position(f.asset).x, start.x - 2.0f);
}

TEST_F(CompositionActionsTest, NewLayersGoOnTopAsOneStepEach) {
    // No names are asked for: these four kinds are made at once with a default name.
    const struct {
        const char* action;
        project::LayerType type;
        const wchar_t* name;
    } cases[] = {{"Grade", project::LayerType::GradeLayer, L"New Grade"},
                 {"Point", project::LayerType::PointLayer, L"New Point"},
                 {"Camera", project::LayerType::CameraLayer, L"New Camera"},
                 {"Light", project::LayerType::LightLayer, L"New Light"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const QStringList before = ShotState(f.shot);
        EXPECT_EQ(NewSteps([&] { NewLayer(c.action)->trigger(); }), QStringList{"Insert Layer"});
        const project::LayerPtr top = f.shot->Layers()[0];
        EXPECT_EQ(top->Type(), c.type);
        EXPECT_EQ(top->Name(), c.name);
        EXPECT_EQ(top->EndFrame(), 250);
        Stack().undo();
        EXPECT_EQ(ShotState(f.shot), before);
        Stack().redo();
        // Redo must put back the very same layer object, not a new one with equal content;
        // pointers kept by later steps would otherwise refer to a layer outside the shot.
        EXPECT_EQ(f.shot->Layers()[0], top);
    }
    // The cases end with a redo, so the layers pile up: Light, Camera, Point and Grade from the
    // top down. That puts the first one made at index 3.
    const auto& grade = static_cast<const project::GradeLayer&>(*f.shot->Layers()[3]);
    EXPECT_EQ(grade.Width(), f.shot->Width());
    EXPECT_EQ(prompts.Lines().size(), 0u) << "the shot has a camera: no question";
}

TEST_F(CompositionActionsTest, TheStressTestAddsTenGradesWithFiveMasksAsOneStep) {
    const QStringList before = ShotState(f.shot);
    EXPECT_EQ(NewSteps([&] { actions->SlotStressTest(); }), QStringList{"Stress Test"});
    // The fixture's three layers and ten grades make 13, with the grades on top at 0 to 9.
    ASSERT_EQ(f.shot->Layers().Count(), 13u);
    for (unsigned i = 0; i < 10; ++i) {
        const auto grade = std::dynamic_pointer_cast<project::GradeLayer>(f.shot->Layers()[i]);
        ASSERT_TRUE(grade);
        EXPECT_EQ(grade->Masks().Count(), 5u);
    }
    Stack().undo();
    EXPECT_EQ(ShotState(f.shot), before);
}

TEST_F(CompositionActionsTest, ALightInAShotWithoutCameraAsksForOne) {
    Select(f.model, {{1502, {f.camera->ID()}}});
    prompts.buttons = {QMessageBox::Yes}; // removing the shot's only camera asks first
    actions->SlotRemoveSelection();
    // The rest of the test needs a shot without camera. If the removal did not go through, the
    // first prompt is printed to show what was asked.
    ASSERT_FALSE(f.shot->Is3D()) << (prompts.Lines().empty() ? std::string() : prompts.Lines()[0]);
    // Drops the question about the removal, so that the lines counted below come from the light
    // alone.
    prompts.Clear();
    // The answers are used in order: Cancel for the first attempt, which must leave no step, and
    // Yes for the second.
    prompts.buttons = {QMessageBox::Cancel, QMessageBox::Yes};
    EXPECT_TRUE(NewSteps([&] { NewLayer("Light")->trigger(); }).isEmpty());
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_NE(prompts.Lines()[0].find(
                  "To create this light layer you need to add a camera.\n\nDo you want to add a camera?"),
              std::string::npos);
    // The camera goes in first and the light on top of it, as two steps, so taking both back needs
    // two undos.
    EXPECT_EQ(NewSteps([&] { NewLayer("Light")->trigger(); }), (QStringList{"Insert Layer", "Insert Layer"}));
    EXPECT_EQ(f.shot->Layers()[0]->Type(), project::LayerType::LightLayer);
    EXPECT_EQ(f.shot->Layers()[1]->Type(), project::LayerType::CameraLayer);
}

TEST_F(CompositionActionsTest, PlaneAndTextWindowsMakeTheirLayers) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    // The trigger returns with the window still open, so the fields are filled in from here and
    // the layer appears only after OK.
    NewLayer("Plane")->trigger();
    auto* plane = OpenDialog<common::PlaneSettingsDialog>();
    ASSERT_NE(plane, nullptr);
    plane->NameField()->setText("Bg");
    plane->WidthEdit()->setText("640");
    plane->HeightEdit()->setText("480");
    const int steps = Stack().index();
    plane->OkButton()->click();
    ASSERT_TRUE(kittest::WaitFor([&] { return Stack().index() == steps + 1; }));
    // Unlike the kinds made without a window, the step's text carries the name that was typed.
    EXPECT_EQ(Stack().text(steps), "Insert Layer ('Bg')");
    const auto layer = std::dynamic_pointer_cast<project::AssetLayer>(f.shot->Layers()[0]);
    ASSERT_TRUE(layer);
    // A plane consists of two things, a solid asset in the project and a layer that shows it. Name
    // and size are those of the asset.
    const auto solid =
        std::dynamic_pointer_cast<project::SolidAsset>(f.project->Assets().GetByID(layer->AssetID()));
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->Name(), L"Bg");
    EXPECT_EQ(solid->Width(), 640);
    EXPECT_EQ(solid->Height(), 480);
    Stack().undo();
    // The asset came in with the layer's step and must leave with it; the pointer held here still
    // gives its ID after the undo.
    EXPECT_FALSE(f.project->Assets().GetByID(solid->ID()));
    EXPECT_EQ(f.shot->Layers().Count(), 3u);

    NewLayer("Text")->trigger();
    auto* text = OpenDialog<common::TextSettingsDialog>();
    ASSERT_NE(text, nullptr);
    // Fractions are cut off, not rounded: 639.9 becomes 639 and 360.5 becomes 360.
    text->WidthEdit()->setText("639.9");
    text->HeightEdit()->setText("360.5");
    text->OkButton()->click();
    ASSERT_TRUE(kittest::WaitFor([&] { return f.shot->Layers().Count() == 4u; }));
    const auto made = std::dynamic_pointer_cast<project::TextLayer>(f.shot->Layers()[0]);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name(), L"New Text");
    EXPECT_FLOAT_EQ(made->Width(), 639.0f);
    EXPECT_FLOAT_EQ(made->Height(), 360.0f);
}

TEST(CompositionPanelModes, ThePanelShowsTheModesTheModelReports) {
    ShotFixture f;
    // A real panel is used here instead of the fixture's plain widget, because it is the panel
    // that passes the model's reports on to the actions. It also makes the actions and hands them
    // to the model.
    CompositionPanel panel(f.model, KtID::Generate());
    const std::shared_ptr<CompositionActions> actions = f.model->Actions();
    ASSERT_TRUE(actions);
    f.model->SetToolMode(common::CompositionToolHand);
    EXPECT_TRUE(actions->ToolModeGroup()->actions()[1]->isChecked());
    // Slice from the model leaves the Hand tool marked, in line with what SyncToolMode does when
    // called directly.
    f.model->SetToolMode(common::CompositionToolSlice);
    EXPECT_TRUE(actions->ToolModeGroup()->actions()[1]->isChecked());
    f.shot->SetTimelineSnapMode(project::SnapMode_On);
    // The mode is set on the shot directly, and the notice sent here is the report the panel
    // reacts to.
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionSnapMode, 1, QVariant());
    EXPECT_TRUE(actions->SnapAction()->isChecked());
}

TEST(CompositionActionsNumbers, NearlyEqualIsRelativeAndZeroEqualsOnlyZero) {
    // The allowed difference grows with the values: 10 and 10.00009 differ by 9 parts in a million
    // and count as equal, 10 and 10.0002 differ by 20 and do not. Next to 0 nothing is small
    // enough, so even 1e-30 is unequal.
    const struct {
        float a, b;
        bool equal;
    } cases[] = {{0.0f, 0.0f, true},       {0.0f, 1e-30f, false}, {1000.0f, 1000.001f, true},
                 {1.0f, 1.0001f, false},   {-5.0f, -5.0f, true},  {10.0f, 10.00009f, true},
                 {10.0f, 10.0002f, false}, {-1.0f, 1.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST_F(CompositionActionsTest, PropertiesOpensTheFirstLayersWindowAndCommitsOnlyChanges) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    // With an asset layer and a camera selected, one window opens, and the kind of layer decides
    // which.
    Select(f.model, {{1500, {f.asset->ID()}}, {1502, {f.camera->ID()}}});
    actions->SlotSetProperties();
    auto* media = OpenDialog<common::MediaSettingsDialog>();
    EXPECT_NE(media, nullptr) << "the asset layer comes before the camera";
    EXPECT_EQ(panel.findChild<common::CameraSettingsDialog*>(), nullptr);
    // Closes the window without an answer, so no step comes from it.
    if (media != nullptr)
        media->reject();

    Select(f.model, {{1502, {f.camera->ID()}}});
    actions->SlotSetProperties();
    auto* camera = OpenDialog<common::CameraSettingsDialog>();
    ASSERT_NE(camera, nullptr);
    // The window's answer goes to the camera it was opened for, whatever is selected by then.
    Select(f.model, {});
    camera->NameField()->setText("Lens");
    const int steps = Stack().index();
    camera->OkButton()->click();
    ASSERT_TRUE(kittest::WaitFor([&] { return Stack().index() == steps + 1; }));
    EXPECT_EQ(f.camera->Name(), L"Lens");

    Select(f.model, {{1502, {f.camera->ID()}}});
    // The near clip is off by about 2 parts in a million, which IsNearlyEqual takes as equal. Such
    // differences arise when a number goes through a text field and back, and they must not make
    // an undo step.
    common::CameraLayerInfo same{2, L"Lens", f.camera->NearClip() * (1.0f + 2e-6f), f.camera->FarClip()};
    EXPECT_TRUE(NewSteps([&] { actions->SlotCommitCameraFields(same); }).isEmpty());
    common::CameraLayerInfo renamed = same;
    renamed.name = L"Other";
    // One changed field is enough for a step, while the clips stay as they were.
    EXPECT_EQ(NewSteps([&] { actions->SlotCommitCameraFields(renamed); }).size(), 1);
    EXPECT_EQ(f.camera->Name(), L"Other");
    Stack().undo();
    EXPECT_EQ(f.camera->Name(), L"Lens");
}

TEST_F(CompositionActionsTest, AnEffectFromTheMenuGoesOntoEverySelectedPictureLayer) {
    const project::TextLayerPtr text = AddText(L"Title");
    // The camera is selected along with the three picture layers, so the selection holds a layer
    // of another kind as well.
    Select(
        f.model,
        {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}, {1506, {text->ID()}}, {1502, {f.camera->ID()}}});
    // The menu may list effects directly or in submenus, so either an enabled entry or the first
    // one of a filled submenu will do. The loop does not stop at the first match; the last one
    // found is used.
    QAction* entry = nullptr;
    for (QAction* candidate : Submenu("New Effect")->actions())
        if (candidate->menu() == nullptr && candidate->isEnabled())
            entry = candidate;
        else if (candidate->menu() != nullptr && !candidate->menu()->actions().isEmpty())
            entry = candidate->menu()->actions().first();
    ASSERT_NE(entry, nullptr);
    // The asset layer already has the fixture's effect, so its old count is the index of the new
    // one.
    const std::size_t assetEffects = f.asset->Effects().Count();
    EXPECT_EQ(NewSteps([&] { entry->trigger(); }), QStringList{"Insert Effect(s)"});
    ASSERT_EQ(f.asset->Effects().Count(), assetEffects + 1);
    ASSERT_EQ(f.grade->Effects().Count(), 1u);
    ASSERT_EQ(text->Effects().Count(), 1u);
    // The layers must get separate instances. A shared ID would make a lookup by ID unable to tell
    // one layer's effect from another's.
    const KtID ids[] = {f.asset->Effects()[assetEffects]->ID(), f.grade->Effects()[0]->ID(),
                        text->Effects()[0]->ID()};
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    Stack().undo();
    EXPECT_EQ(f.grade->Effects().Count(), 0u);
    EXPECT_EQ(text->Effects().Count(), 0u);
}

TEST_F(CompositionActionsTest, MakeCompositeShotConvertsTheLayersTheWindowWasOpenedFor) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    const QStringList before = ShotState(f.shot);
    ContextEntry("Make Composite Shot")->trigger();
    auto* dialog = OpenDialog<common::ConvertToCompositionDialog>();
    ASSERT_NE(dialog, nullptr);
    // The project holds one shot so far and two layers are selected, so the proposed number is 2.
    EXPECT_EQ(dialog->NameField()->text(), QStringLiteral("Composite Shot 2"));
    dialog->NameField()->setText("Inner");
    // The selection changes while the window is open. The window has to convert the layers it was
    // opened for, which the two layers inside and the remaining camera confirm below.
    Select(f.model, {{1502, {f.camera->ID()}}});
    const auto hub = f.document->GetSignalSlotController();
    // The spy is connected before the click, as the signal is sent during the conversion. Its
    // first argument is the ID of the new shot.
    QSignalSpy opened(hub.get(), &common::SignalSlotController::SignalOpenComposition);
    const int steps = Stack().index();
    dialog->ConvertButton()->click();
    ASSERT_TRUE(kittest::WaitFor([&] { return Stack().index() == steps + 1; }));
    EXPECT_EQ(Stack().text(steps), "Make Composite Shot");
    ASSERT_EQ(opened.count(), 1);
    const auto inner = std::dynamic_pointer_cast<project::CompositionAsset>(
        f.project->Assets().GetByID(opened.at(0).at(0).value<KtID>()));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Name(), L"Inner");
    EXPECT_EQ(inner->Layers().Count(), 2u);
    EXPECT_NE(f.shot->FindLayerByID(f.camera->ID()), nullptr) << "the camera stayed";
    Stack().undo();
    EXPECT_EQ(ShotState(f.shot), before);
}

// Saves the preset window's choice under the name in its top folder: the effects it hands on.
QList<QVariant> SaveInTopFolder(common::PresetDialog* dialog, const char* name) {
    // Listens before the click, so the signal cannot be missed.
    QSignalSpy finished(dialog, &common::PresetDialog::SignalFinished);
    dialog->NameField()->setText(QString::fromLatin1(name));
    if (dialog->TopFolderItem() == nullptr) {
        ADD_FAILURE() << "no top folder";
        return {};
    }
    // Selects the folder first, since the save goes to the tree's current item.
    dialog->FolderTree()->setCurrentItem(dialog->TopFolderItem());
    dialog->SaveButton()->click();
    if (!kittest::WaitFor([&] { return finished.count() == 1; })) {
        ADD_FAILURE() << "the window did not finish";
        return {};
    }
    // The effects are the third argument of the signal. The failing paths give an empty list, so
    // callers check the size before they take an element.
    return finished.at(0).at(2).value<QList<QVariant>>();
}

TEST_F(CompositionActionsTest, PresetsOpenTheirWindowAndReportTheWrite) {
    ASSERT_TRUE(kittest::ShowExposed(panel));
    actions->SlotCreate3DPreset();
    actions->SlotCreate2DPreset();
    // Gives a window that opens with a delay the chance to appear, so that finding none means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.findChild<common::PresetDialog*>(), nullptr) << "nothing selected, no window";

    ParticleShot first(f);
    ParticleShot second(f);
    // The layers were put into the shot without the model's knowledge, so it is told of them
    // before they are selected by ID.
    f.model->NotifyInserted(common::DataType3DEffectLayer, first.layer->ID(), Hold(first.Layer()));
    f.model->NotifyInserted(common::DataType3DEffectLayer, second.layer->ID(), Hold(second.Layer()));
    // The second layer is named first, against the order in which the two were made. The preset
    // takes one layer, and it must be the one the selection begins with.
    Select(f.model, {{1501, {second.layer->ID(), first.layer->ID()}}});
    actions->SlotCreate3DPreset();
    auto* dialog = OpenDialog<common::PresetDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Is3DPreset());
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "NEW 3D PRESET");
    const QList<QVariant> effects = SaveInTopFolder(dialog, "Sparks");
    ASSERT_EQ(effects.size(), 1);
    EXPECT_EQ(effects[0].value<project::LayerPtr>(), second.Layer()) << "the layer selected first";

    // A folder that is gone: the warning's text, and the browsers reload all the same.
    const auto hub = f.document->GetSignalSlotController();
    // Counts the reload requests, because the browsers are to be refreshed even when nothing could
    // be written.
    QSignalSpy reloads(hub.get(), &common::SignalSlotController::SignalReloadPreset);
    prompts.Clear();
    actions->SlotPresetDialogFinished("|gone", "Nothing", {QVariant::fromValue(f.effect)}, false);
    EXPECT_EQ(reloads.count(), 1);
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_NE(prompts.Lines()[0].find("Unable to retrieve the choosen path, the preset will not be save."),
              std::string::npos);

    // The 2D preset takes visual effects before audio ones, whatever the selection's order.
    const auto audioPlugin = std::make_shared<project::testsupport::FakeAudioPlugin>();
    const project::EffectInstancePtr audio = project::EffectInstance::Create(audioPlugin);
    audio->SetParent(f.asset->ID(), f.shot->ID());
    f.asset->AddEffect(audio);
    f.model->NotifyInserted(common::DataTypeAudioEffect, audio->ID(), Hold(audio));
    // The audio effect is selected before the visual one, yet the saved list further down begins
    // with the visual one.
    Select(f.model, {{1901, {audio->ID()}}, {1900, {f.effect->ID()}}});
    actions->SlotCreate2DPreset();
    auto* flat = OpenDialog<common::PresetDialog>();
    ASSERT_TRUE(kittest::WaitFor([&] {
        // The 3D window may still exist as a child of the panel, so a search by type alone could
        // return it. The pointer is cleared on each try and set only by a window that is not for
        // 3D presets.
        flat = nullptr;
        for (auto* candidate : panel.findChildren<common::PresetDialog*>())
            if (!candidate->Is3DPreset())
                flat = candidate;
        return flat != nullptr;
    }));
    EXPECT_EQ(flat->TitleBar()->TitleLabel()->text(), "NEW PRESET");
    const QList<QVariant> both = SaveInTopFolder(flat, "Mixed");
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].value<project::EffectInstancePtr>(), f.effect);
    EXPECT_EQ(both[1].value<project::EffectInstancePtr>(), audio);
}

} // namespace
} // namespace comptest
