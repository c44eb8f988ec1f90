// The shortcut store over the built-in table and user files in an empty working folder: the keys
// of identifiers, actions registered, replaced, destroyed and switched with their panels, and the
// keys reaching an action of an active window.

#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <kit/ShortcutsController.h>

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace oxel::ui::common;

namespace {

// Joins the keys of one identifier in their stored order, giving an empty text when it has none.
// The portable form does not change with the platform or the language, so the tests can compare it
// with fixed strings.
QString Keys(const ShortcutsController& shortcuts, int id) {
    QStringList texts;
    for (const QKeySequence& key : shortcuts.Sequences(id))
        texts << key.toString(QKeySequence::PortableText);
    return texts.join(" | ");
}

// The working folder is set up before the store is built, here and in the other tests, because the
// store takes its table on construction. Several keys are written as one text: identifier 1100 has
// the comma and Ctrl+Left. An empty text stands for an identifier without keys.
TEST(Shortcuts, TheBuiltInTableAppliesWithoutAUserFile) {
    const apptest::WorkingFolder working;
    const ShortcutsController shortcuts;
    struct Case {
        int id;
        const char* keys;
    };
    for (const Case& c : {Case{1, "Ctrl+Z"}, Case{6000, "Ctrl+1"}, Case{6, "Ctrl+Alt+S"}, Case{7, "Alt+F4"},
                          Case{9, "Del"}, Case{1105, "PgDown"}, Case{1108, "Ctrl++"}, Case{1109, "Ctrl+-"},
                          Case{1100, ", | Ctrl+Left"}, Case{1103, "Shift+. | Ctrl+Shift+Right"},
                          Case{5024, "Ctrl+Alt+Shift+L"}, Case{1107, ""}, Case{3013, ""}, Case{8, ""}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Keys(shortcuts, c.id), c.keys);
    }
    EXPECT_EQ(shortcuts.ShortcutText(ShortcutPreviousFrame), ",") << "the first key only";
    EXPECT_EQ(shortcuts.ShortcutText(ShortcutInOutToView), "");
}

TEST(Shortcuts, AUserFileReplacesTheWholeTable) {
    struct Case {
        const char* name;
        // Key texts are normalised on reading, so Ctrl+q is reported as Ctrl+Q. An identifier must
        // be a bare number: " 1" with its blank does not count as 1, yet the elements after it are
        // still read.
        QByteArray file;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"one shortcut", "<shortcuts><shortcut id=\"1\"><sequence>Ctrl+q</sequence></shortcut></shortcuts>",
         "Ctrl+Q", ""},
        {"not well-formed", "<shortcuts><shortcut id=\"1\">", "", ""},
        {"an identifier that is no number",
         "<shortcuts><shortcut id=\"x\"><sequence>Ctrl+w</sequence></shortcut>"
         "<shortcut id=\" 1\"><sequence>Ctrl+w</sequence></shortcut>"
         "<shortcut id=\"2\"><sequence>Ctrl+e</sequence></shortcut></shortcuts>",
         "", "Ctrl+E"},
        {"a later element wins",
         "<shortcuts><shortcut id=\"2\"><sequence>Ctrl+1</sequence></shortcut>"
         "<shortcut id=\"2\"><sequence>Ctrl+2</sequence></shortcut></shortcuts>",
         "", "Ctrl+2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::WorkingFolder working;
        // Written before the store is constructed, as nothing afterwards tells it to load. A file
        // that is not well-formed leaves both identifiers without keys and does not bring the
        // built-in table back.
        ASSERT_TRUE(working.Write("shortcutsXml.xml", c.file));
        const ShortcutsController shortcuts;
        EXPECT_EQ(Keys(shortcuts, 1), c.first);
        EXPECT_EQ(Keys(shortcuts, 2), c.second);
        EXPECT_EQ(Keys(shortcuts, 6000), "") << "no merging with the built-in table";
    }
}

TEST(Shortcuts, ActionsAreRegisteredReplacedAndForgotten) {
    const apptest::WorkingFolder working;
    ShortcutsController shortcuts;
    const kcore::KtID panel = kcore::KtID::Generate();
    auto undo = std::make_unique<QAction>("Undo");
    // The null identifier is an owner like any other and stands for actions that belong to no
    // panel. Registering sets the action's keys and adds the first of them to its tool tip, in
    // brackets.
    shortcuts.RegisterAction(1, undo.get(), kcore::KtID());
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(undo->toolTip(), "Undo (Ctrl+Z)");
    QAction fit("Fit");
    shortcuts.RegisterAction(ShortcutInOutToView, &fit, panel);
    EXPECT_TRUE(fit.shortcuts().isEmpty());
    EXPECT_EQ(fit.toolTip(), "Fit");
    QAction back("Back");
    shortcuts.RegisterAction(ShortcutPreviousFrame, &back, panel);
    // Both keys work, but the tool tip names only the comma.
    EXPECT_EQ(back.shortcuts().size(), 2);
    EXPECT_EQ(back.toolTip(), "Back (,)");

    // A replaced action keeps its keys, and its destruction leaves its successor registered.
    auto first = std::make_unique<QAction>("Select");
    QAction second("Select");
    shortcuts.RegisterAction(ShortcutSequenceSelectionTool, first.get(), panel);
    shortcuts.RegisterAction(ShortcutSequenceSelectionTool, &second, panel);
    EXPECT_EQ(first->shortcut(), QKeySequence("V"));
    // The store has to notice that the destroyed action is no longer the registered one. Removing
    // the entry by identifier alone would drop second.
    first.reset();
    EXPECT_TRUE(shortcuts.IsRegistered(panel, 2005, &second));

    // The last destroyed action of an owner takes the owner with it.
    const kcore::KtID other = kcore::KtID::Generate();
    auto only = std::make_unique<QAction>("Only");
    shortcuts.RegisterAction(ShortcutViewerSelectionTool, only.get(), other);
    // The three owners are the null identifier with undo, panel with fit, back and second, and
    // other with only. Destroying only leaves two, and destroying undo leaves panel alone.
    EXPECT_EQ(shortcuts.OwnerCount(), 3);
    only.reset();
    EXPECT_EQ(shortcuts.OwnerCount(), 2);
    undo.reset();
    EXPECT_EQ(shortcuts.OwnerCount(), 1);
}

TEST(Shortcuts, APanelsKeysFollowItsActivationAndRegistrations) {
    const apptest::WorkingFolder working;
    ShortcutsController shortcuts;
    const kcore::KtID panel = kcore::KtID::Generate();
    QAction select("Select"), unregistered("Other"), save("Save");
    unregistered.setShortcut(QKeySequence("Ctrl+K"));
    shortcuts.RegisterAction(ShortcutSequenceSelectionTool, &select, panel);
    shortcuts.RegisterAction(5, &save, kcore::KtID());

    // Disabling strips the keys of every action passed in, registered or not. Enabling takes them
    // from the registration, so the Ctrl+K set by hand does not return.
    shortcuts.EnableShortcuts({&select, &unregistered}, false, panel);
    EXPECT_TRUE(select.shortcuts().isEmpty());
    EXPECT_TRUE(unregistered.shortcuts().isEmpty());
    shortcuts.EnableShortcuts({&select, &unregistered}, true, panel);
    EXPECT_EQ(select.shortcut(), QKeySequence("V"));
    EXPECT_TRUE(unregistered.shortcuts().isEmpty()) << "only registered actions get keys back";
    // select is not registered under the null owner, so this call changes nothing and the panel's
    // key stays.
    shortcuts.EnableShortcut(&select, true, kcore::KtID());
    EXPECT_EQ(select.shortcut(), QKeySequence("V"));

    // Drops the panels' registrations and keeps those of the null owner. Switching an action off
    // and on again makes this visible, since its keys return only from a registration.
    shortcuts.ClearPanelActions();
    shortcuts.EnableShortcut(&select, false, panel);
    shortcuts.EnableShortcut(&select, true, panel);
    EXPECT_TRUE(select.shortcuts().isEmpty()) << "no registration left after a project change";
    EXPECT_TRUE(shortcuts.IsRegistered(kcore::KtID(), 5, &save));
    shortcuts.EnableShortcut(&save, false, kcore::KtID());
    shortcuts.EnableShortcut(&save, true, kcore::KtID());
    EXPECT_EQ(save.shortcut(), QKeySequence("Ctrl+S"));

    shortcuts.RegisterAction(ShortcutSequenceSelectionTool, &select, panel);
    shortcuts.UnregisterActions(panel);
    EXPECT_FALSE(shortcuts.IsRegistered(panel, 2005, &select));
    EXPECT_EQ(select.shortcut(), QKeySequence("V")) << "keys stay with an unregistered action";
    // By now only save is registered, so the refresh runs over a store from which a panel has
    // gone.
    shortcuts.Refresh();
}

TEST(Shortcuts, AKeyReachesTheActionOfTheActiveWindow) {
    const apptest::WorkingFolder working;
    ShortcutsController shortcuts;
    QWidget window;
    window.resize(200, 100);
    window.move(60, 60);
    QAction newProject("New", &window);
    // Being the action's parent is not enough: Qt delivers a shortcut only through a widget the
    // action was added to.
    window.addAction(&newProject);
    shortcuts.RegisterAction(3, &newProject, kcore::KtID());
    QSignalSpy triggered(&newProject, &QAction::triggered);
    ASSERT_TRUE(kittest::ShowExposed(window));
    EXPECT_TRUE(kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        // Cleared at the start so that the count belongs to this run of the lambda alone, however
        // often it is called.
        triggered.clear();
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        if (triggered.count() != 1)
            return ::testing::AssertionFailure() << "Ctrl+N triggered " << triggered.count() << " times";
        return ::testing::AssertionSuccess();
    }));
}

} // namespace
