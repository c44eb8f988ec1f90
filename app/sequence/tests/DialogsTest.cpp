// The questions the sequence asks (how to paste over clips, how to make a composite shot) driven
// with keys and clicks in real windows, and the New Effect menu built from a category tree.

#include <WidgetTestSupport.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <kit/Button.h>
#include <kit/CommandLinkButton.h>
#include <kit/FloatingTitleBar.h>
#include <kit/LineEdit.h>
#include <kit/WindowStateButton.h>
#include <propertytree/MenuUtilities.h>
#include <sequence/PasteConflictsDialog.h>

#include <project/AbstractPluginManager.h>
#include <project/PluginCategoryTree.h>
#include <project/testing/FakePlugin.h>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace oxel;
using namespace oxel::ui::common;

// A QPointer turns null when its object is destroyed. The dialogs delete themselves, possibly only
// once events have been processed, so this waits for the pointer to clear instead of testing it
// once.
template <typename Window> bool Gone(const QPointer<Window>& window) {
    return kittest::WaitFor([&] { return window.isNull(); });
}

// --- paste conflicts -----------------------------------------------------------------------------

TEST(PasteConflictsDialog, EachChoiceIsToldOnceBeforeTheDialogGoes) {
    // Each row names a button by a pointer to its accessor and gives the exact number of times
    // each of the three signals must be sent, so a wrong or repeated signal fails too.
    const struct {
        const char* what;
        CommandLinkButton* (PasteConflictsDialog::*button)() const;
        int overlay, insert, create;
    } cases[] = {
        {"Overlay", &PasteConflictsDialog::OverlayButton, 1, 0, 0},
        {"Insert", &PasteConflictsDialog::InsertButton, 0, 1, 0},
        {"Create New Track(s)", &PasteConflictsDialog::CreateButton, 0, 0, 1},
    };
    for (const auto& c : cases) {
        QPointer<PasteConflictsDialog> dialog = new PasteConflictsDialog;
        QSignalSpy overlay(dialog.data(), &PasteConflictsDialog::SignalOverlay);
        QSignalSpy insert(dialog.data(), &PasteConflictsDialog::SignalInsert);
        QSignalSpy create(dialog.data(), &PasteConflictsDialog::SignalCreate);
        bool openWhenTold = false;
        // The slot runs inside the signal, so it records whether the dialog was still visible at
        // that very moment. Only the Insert signal is connected, hence the check further down
        // applies to that row alone. The captured locals outlive the dialog because the loop body
        // waits for it to go.
        QObject::connect(dialog.data(), &PasteConflictsDialog::SignalInsert,
                         [&] { openWhenTold = dialog->isVisible(); });
        // open() returns at once, unlike exec(), which would block here before the test could
        // click anything.
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data())) << c.what;
        CommandLinkButton* button = (dialog.data()->*c.button)();
        EXPECT_EQ(button->width(), 300) << c.what;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(overlay.count(), c.overlay) << c.what;
        EXPECT_EQ(insert.count(), c.insert) << c.what;
        EXPECT_EQ(create.count(), c.create) << c.what;
        if (c.insert) {
            EXPECT_TRUE(openWhenTold);
        }
        EXPECT_TRUE(Gone(dialog)) << c.what;
    }
}

TEST(PasteConflictsDialog, EnterChoosesOverlayAndTheTitleBarChoosesNothing) {
    QPointer<PasteConflictsDialog> dialog = new PasteConflictsDialog;
    QSignalSpy overlay(dialog.data(), &PasteConflictsDialog::SignalOverlay);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    // The key goes to the dialog and not to a button, so this tests the dialog's default choice
    // whichever child has the focus.
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    EXPECT_EQ(overlay.count(), 1);
    EXPECT_TRUE(Gone(dialog));

    // The first dialog has destroyed itself, so closing by the title bar needs a new one with
    // spies of its own.
    QPointer<PasteConflictsDialog> closed = new PasteConflictsDialog;
    QSignalSpy anything(closed.data(), &PasteConflictsDialog::SignalOverlay);
    QSignalSpy insert(closed.data(), &PasteConflictsDialog::SignalInsert);
    QSignalSpy create(closed.data(), &PasteConflictsDialog::SignalCreate);
    closed->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(closed.data()));
    QTest::mouseClick(closed->TitleBar()->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(Gone(closed));
    EXPECT_EQ(anything.count() + insert.count() + create.count(), 0);
}

// --- make composite shot -------------------------------------------------------------------------

struct Answer {
    QString name;
    // Zero is none of the codes expected in these tests (1000 and 1001 for the source, 1002 and
    // 1003 for the attributes), so an answer that never arrived cannot pass for a real one.
    int source = 0;
    int attributes = 0;
    // Counts the signals received, which tells a missing answer from an empty one and exposes an
    // answer sent twice.
    int count = 0;
};

// The connection keeps a reference to answer, so the caller's Answer must live for as long as the
// dialog can still send the signal.
void Listen(ConvertToCompositionDialog* dialog, Answer& answer) {
    QObject::connect(dialog, &ConvertToCompositionDialog::SignalConvertLayerToComp,
                     [&answer](const QString& name, int32_t source, int32_t attributes) {
                         // The whole answer is replaced and only the count is carried over. The
                         // new value is built before the assignment, so answer.count is still the
                         // old count when it is read.
                         answer = Answer{name, source, attributes, answer.count + 1};
                     });
}

// Word wrapping is what sets the message labels apart from the other labels. The search covers all
// descendants, and callers compare with a list of one, so a second message would fail as well.
QStringList Messages(QWidget* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->wordWrap())
            texts << label->text();
    return texts;
}

TEST(ConvertToCompositionDialog, AClipOffersTheChoicesWithTheirDefaults) {
    QPointer<ConvertToCompositionDialog> dialog =
        new ConvertToCompositionDialog(QStringLiteral("V Composite Shot"), 0, 1200, false);
    Answer answer;
    Listen(dialog, answer);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    EXPECT_EQ(dialog->width(), 400);
    EXPECT_EQ(dialog->FromObjectButton()->text(), "Selected clip");
    EXPECT_EQ(dialog->FromTimelineButton()->text(), "Editor sequence");
    EXPECT_EQ(dialog->MoveButton()->text(), "Move with clip");
    EXPECT_EQ(Messages(dialog),
              QStringList{"What do you want to do with the effects and transform properties?"});
    // Enter with nothing touched must accept the preset choices: source 1000 for the selected clip
    // and attributes 1003. The next test clicks the other button of each row and gets 1001 and
    // 1002.
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.name, "V Composite Shot");
    EXPECT_EQ(answer.source, 1000);
    EXPECT_EQ(answer.attributes, 1003);
    EXPECT_TRUE(Gone(dialog));
}

TEST(ConvertToCompositionDialog, EachRowIsOneTwoWayChoice) {
    QPointer<ConvertToCompositionDialog> dialog =
        new ConvertToCompositionDialog(QStringLiteral("V Composite Shot"), 0, 1200, false);
    Answer answer;
    Listen(dialog, answer);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    QTest::mouseClick(dialog->FromTimelineButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->MoveButton(), Qt::LeftButton);
    // Only the timeline and move buttons were clicked, so these checks show that choosing one
    // button of a row releases its partner.
    EXPECT_FALSE(dialog->FromObjectButton()->isChecked());
    EXPECT_FALSE(dialog->LeaveButton()->isChecked());
    // An emptied name is the caller's to refuse.
    dialog->NameField()->clear();
    QTest::mouseClick(dialog->ConvertButton(), Qt::LeftButton);
    EXPECT_EQ(answer.count, 1);
    // Qt treats a null and an empty QString as equal, so either passes. A default Answer has an
    // empty name too, which is why the count above has to prove that the signal was sent.
    EXPECT_EQ(answer.name, QString());
    EXPECT_EQ(answer.source, 1001);
    EXPECT_EQ(answer.attributes, 1002);
}

TEST(ConvertToCompositionDialog, LayersOtherThanOneAssetLayerGetANotice) {
    // A single layer of kind 0 is offered the choices, as the block after the loop shows. The rows
    // here leave that case in two ways: by another kind (6), or by several layers although the
    // kind is 0.
    const struct {
        const char* what;
        int layerKind;
        bool several;
        QString message;
    } cases[] = {
        {"one text layer", 6, false,
         "The composite shot properties will be taken from the current timeline and the layer will be moved "
         "inside the new composite shot."},
        {"three layers", 0, true,
         "The composite shot properties will be taken from the current timeline and the selected layers will "
         "be "
         "moved into the new composite shot."},
    };
    for (const auto& c : cases) {
        QPointer<ConvertToCompositionDialog> dialog =
            new ConvertToCompositionDialog(QStringLiteral("Composite Shot 4"), c.layerKind, 1404, c.several);
        Answer answer;
        Listen(dialog, answer);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data())) << c.what;
        // The choice buttons are not hidden but absent. The answer is then fixed to 1001 and 1002,
        // the same codes as choosing the timeline and the move by hand.
        EXPECT_EQ(dialog->FromObjectButton(), nullptr) << c.what;
        EXPECT_EQ(Messages(dialog), QStringList{c.message}) << c.what;
        QTest::mouseClick(dialog->ConvertButton(), Qt::LeftButton);
        EXPECT_EQ(answer.source, 1001) << c.what;
        EXPECT_EQ(answer.attributes, 1002) << c.what;
        EXPECT_EQ(answer.name, "Composite Shot 4") << c.what;
    }
    // Cancel tells nothing.
    QPointer<ConvertToCompositionDialog> dialog =
        new ConvertToCompositionDialog(QStringLiteral("X"), 0, 1404, false);
    Answer answer;
    Listen(dialog, answer);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    // With kind 0 and a single object in both tests, the third constructor argument decides the
    // wording: 1200 gave "Selected clip" and 1404 gives "Selected layer".
    EXPECT_EQ(dialog->FromObjectButton()->text(), "Selected layer");
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(Gone(dialog));
    // Read after the dialog has gone, so a signal sent while it was closing would be counted as
    // well.
    EXPECT_EQ(answer.count, 0);
}

// --- the New Effect menu -------------------------------------------------------------------------

// A manager over a category tree built by hand, as the plug-in host may nest categories.
class TreeManager : public project::AbstractPluginManager {
public:
    project::ProjectPtr CurrentProject() const override { return nullptr; }
    void SetCurrentProject(const project::ProjectPtr&) override {}
    const kcore::KtList<project::AbstractPluginPtr>& Plugins() const override { return plugins; }
    // No lookup by ID succeeds here, so the menu has to take its plug-ins from what the manager
    // hands out directly.
    project::AbstractPluginPtr PluginByID(const kcore::KtID&) const override { return nullptr; }
    project::PluginTreeNodePtr PluginCategoryTree() const override { return root; }

    kcore::KtList<project::AbstractPluginPtr> plugins;
    // Every new manager starts with a root without children, which is all that the test of the
    // empty menu needs.
    project::PluginTreeNodePtr root = project::PluginTreeCategoryNode::CreateRootNode();
};

// Returns the concrete fake type rather than the interface, so each fixture member keeps its own
// class.
template <typename Plugin> std::shared_ptr<Plugin> Named(const std::wstring& name) {
    auto plugin = std::make_shared<Plugin>();
    plugin->name = name;
    return plugin;
}

class NewEffectMenu : public ::testing::Test {
protected:
    // The members declared below have initialisers that run before this body, so the manager and
    // the four plug-ins already exist when the tree is filled.
    NewEffectMenu() {
        // Root: "Blur & Sharpen" [Blur], "Audio" ["Delay" [Echo]], "Empty" ["Nothing" []],
        //       "Dissolves" [Cross Dissolve], and the loose effect "Glow & Bloom".
        auto category = [](const project::PluginTreeNodePtr& parent, const std::wstring& name) {
            auto node = project::PluginTreeCategoryNode::Create(name);
            parent->ChildNodes().Append(node);
            return node;
        };
        auto leaf = [this](const project::PluginTreeNodePtr& parent,
                           const project::AbstractPluginPtr& plugin) {
            parent->ChildNodes().Append(project::PluginTreePluginNode::Create(plugin));
            // The plug-in also goes into the flat list, so the list and the tree of the manager
            // agree.
            manager->plugins.Append(plugin);
        };
        leaf(category(manager->root, L"Blur & Sharpen"), blur);
        // category() returns the node it made, so calls nest. Echo ends up two levels down and
        // "Audio" has no plug-in directly in it, only through "Delay".
        leaf(category(category(manager->root, L"Audio"), L"Delay"), echo);
        // A category whose only child is an empty category: leaving it out takes a search through
        // the levels below, not just a look at whether it has children.
        category(category(manager->root, L"Empty"), L"Nothing");
        leaf(category(manager->root, L"Dissolves"), dissolve);
        leaf(manager->root, glow);
    }
    // Every entry by its path, with its enabled state.
    static std::map<std::string, bool> Entries(QMenu* menu, const std::string& path = "") {
        // The recursion lengthens the path at each submenu, so Echo is found as
        // "Audio/Delay/Echo". The map sorts its keys and therefore says nothing about the order of
        // the entries in the menu.
        std::map<std::string, bool> entries;
        for (QAction* action : menu->actions()) {
            const std::string name = path + action->text().toStdString();
            entries[name] = action->isEnabled();
            if (action->menu())
                for (const auto& entry : Entries(action->menu(), name + "/"))
                    entries.insert(entry);
        }
        return entries;
    }

    std::shared_ptr<TreeManager> manager = std::make_shared<TreeManager>();
    std::shared_ptr<project::testsupport::FakePlugin> blur = Named<project::testsupport::FakePlugin>(L"Blur");
    std::shared_ptr<project::testsupport::FakeAudioPlugin> echo =
        Named<project::testsupport::FakeAudioPlugin>(L"Echo");
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> dissolve =
        Named<project::testsupport::FakeVideoTransitionPlugin>(L"Cross Dissolve");
    std::shared_ptr<project::testsupport::FakePlugin> glow =
        Named<project::testsupport::FakePlugin>(L"Glow & Bloom");
};

TEST_F(NewEffectMenu, MirrorsTheCategoriesOfTheKindsAskedFor) {
    // The second argument is a set of bits: 1 brings in Blur and Glow, 2 brings in Echo, and 4,
    // used further down, the transition. The menu has no parent, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> effects(MenuUtilities::CreateNewEffectMenu(manager, 1 | 2));
    EXPECT_EQ(effects->title(), "New Effect");
    // Ampersands show as themselves; a category is judged by the first plug-in below it; one with
    // no plug-in at all is left out; transitions are not effects.
    EXPECT_EQ(Entries(effects.get()), (std::map<std::string, bool>{{"Blur && Sharpen", true},
                                                                   {"Blur && Sharpen/Blur", true},
                                                                   {"Audio", true},
                                                                   {"Audio/Delay", true},
                                                                   {"Audio/Delay/Echo", true},
                                                                   {"Glow && Bloom", true}}));
    std::unique_ptr<QMenu> transitions(MenuUtilities::CreateNewEffectMenu(manager, 4));
    EXPECT_EQ(Entries(transitions.get()),
              (std::map<std::string, bool>{{"Dissolves", true}, {"Dissolves/Cross Dissolve", true}}));

    // Each entry names its plug-in and shows its kind.
    const auto icon = [](const QIcon& i) { return i.pixmap(16, 16).toImage(); };
    const QList<QAction*> top = effects->actions();
    // Stops the test before top is indexed. The three entries are the two categories that have
    // effects and the loose effect after them.
    ASSERT_EQ(top.size(), 3);
    // QIcon has no equality operator, so both icons are drawn at 16 by 16 and their pixels are
    // compared.
    EXPECT_EQ(icon(top[0]->icon()), icon(QIcon(QStringLiteral(":/Icons/16/folder_open.png"))));
    const QAction* blurEntry = top[0]->menu()->actions().front();
    EXPECT_EQ(icon(blurEntry->icon()), icon(QIcon(QStringLiteral(":/Icons/16/2d_effect.png"))));
    const auto data = blurEntry->data().value<MenuUtilities::ActionData>();
    EXPECT_EQ(data.kind, 0);
    EXPECT_EQ(data.pluginId, blur->ID());
    // A lookup by name finds only registered types, so this checks that ActionData is registered
    // under its full name.
    EXPECT_EQ(QMetaType::fromName("oxel::ui::common::MenuUtilities::ActionData"),
              QMetaType::fromType<MenuUtilities::ActionData>());
    const QAction* echoEntry = top[1]->menu()->actions().front()->menu()->actions().front();
    EXPECT_EQ(icon(echoEntry->icon()), icon(QIcon(QStringLiteral(":/Icons/16/audio_effect.png"))));
    const QAction* dissolveEntry = transitions->actions().front()->menu()->actions().front();
    EXPECT_EQ(icon(dissolveEntry->icon()), icon(QIcon(QStringLiteral(":/Icons/16/transition.png"))));
}

TEST_F(NewEffectMenu, EnablingFollowsTheKindOfTheObjectAtHand) {
    std::unique_ptr<QMenu> menu(MenuUtilities::CreateNewEffectMenu(manager, 1 | 2));
    MenuUtilities::EnableEffectActions(menu.get(), 1);
    auto entries = Entries(menu.get());
    EXPECT_TRUE(entries["Blur && Sharpen/Blur"]);
    EXPECT_FALSE(entries["Audio/Delay/Echo"]);
    // Categories stay enabled even when all they contain is disabled. Indexing the map yields
    // false for an absent path, so these checks also prove that the entries are still there.
    EXPECT_TRUE(entries["Audio"]);
    EXPECT_TRUE(entries["Audio/Delay"]);
    // The same menu is used again, so this call has to switch Echo back on as well as switch the
    // others off. Glow shows that an entry outside any category is handled too.
    MenuUtilities::EnableEffectActions(menu.get(), 2);
    entries = Entries(menu.get());
    EXPECT_FALSE(entries["Blur && Sharpen/Blur"]);
    EXPECT_FALSE(entries["Glow && Bloom"]);
    EXPECT_TRUE(entries["Audio/Delay/Echo"]);

    // Without plug-ins there is nothing to choose, and enabling keeps it so.
    std::unique_ptr<QMenu> none(MenuUtilities::CreateNewEffectMenu(std::make_shared<TreeManager>(), 3));
    EXPECT_EQ(Entries(none.get()), (std::map<std::string, bool>{{"<None>", false}}));
    MenuUtilities::EnableEffectActions(none.get(), 3);
    EXPECT_EQ(Entries(none.get()), (std::map<std::string, bool>{{"<None>", false}}));
}

TEST_F(NewEffectMenu, APlugInThatIsGoneIsNeitherAnEntryNorACategorysWitness) {
    auto lost = project::PluginTreeCategoryNode::Create(L"Lost");
    {
        // This is deliberately not added to manager->plugins: the local variable is the only owner
        // the test keeps, so the plug-in can go at the end of the block while its node stays in
        // the tree.
        auto gone = Named<project::testsupport::FakePlugin>(L"Gone");
        lost->ChildNodes().Append(project::PluginTreePluginNode::Create(gone));
    }
    manager->root->ChildNodes().Append(lost);
    std::unique_ptr<QMenu> menu(MenuUtilities::CreateNewEffectMenu(manager, 1 | 2));
    // The dead node is the only one in "Lost", so the category must be dropped just like one that
    // never had a plug-in.
    EXPECT_EQ(Entries(menu.get()).count("Lost"), 0u);
}

} // namespace
