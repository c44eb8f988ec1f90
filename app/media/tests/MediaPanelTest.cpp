// The media panel over the fixture's real bin, on the X server: its stored state, the new-folder
// rule, its controls, the item count, the preview following the tree, activation, its shortcuts
// beside another panel's in one window, and its destruction; then the whole road in the real main
// window: a new project, the edit and effects screen, files imported into the media panel,
// previewed, played and trimmed.

#include "PanelTestSupport.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <ToolMedia.h>

#include <docking/AbstractPanel.h>
#include <docking/WindowSystemModel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/MediaPanel.h>
#include <screens/EffectsScreen.h>
#include <window/MainAppWindow.h>
#include <window/ScreenManager.h>

#include <media/AssetPreviewWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaActions.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTreeWidget.h>
#include <media/ToolBoxWidget.h>
#include <media/TreeWidgetItem.h>

#include <common/application/OxelApplication.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/Button.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>
#include <kit/RoundedLabel.h>
#include <kit/SearchLineEdit.h>
#include <kit/ShortcutsController.h>
#include <kit/SplitButton.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <model/ApplicationMessage.h>
#include <model/ScreenType.h>
#include <settings/ApplicationSettings.h>

#include <guardipc/GuardSharedBlock.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectMetadata.h>
#include <vimra/Vimra.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>

namespace {

using namespace paneltest;

// Each test calls Make itself instead of the panel being built in a SetUp, so a test can first
// write the state that the panel is to find. The model, project, log and the bin's assets come
// from PanelFixture.
class PanelTest : public PanelFixture {
protected:
    // The panel goes first, while the host window it is a child of and the fixture's model still
    // exist. Sending the deferred deletes then destroys what was queued with deleteLater, instead
    // of leaving it to a later test's event loop. Deleting a null panel does nothing, which the
    // test that destroys its own panel relies on.
    ~PanelTest() override {
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Call it once per test, after any stored state is written. A host that does not show only
    // records a failure here, and the test goes on.
    void Make() {
        panel = new MediaPanelWidget(model, panelId, &host.window);
        panel->resize(320, 760);
        EXPECT_TRUE(kittest::ShowExposed(host.window));
    }
    // Reads the project's metadata directly and not through the panel, so a test can tell what was
    // stored from what the widgets show.
    int Stored(DataField field) const { return project->Metadata().IntegerValue(project->ID(), field); }

    kittest::BackgroundWindow host{QSize(340, 780)};
    MediaPanelWidget* panel = nullptr;
    // Kept by the fixture because the shortcuts are registered under this ID and a test looks them
    // up by it.
    KtID panelId = KtID::Generate();
};

TEST_F(PanelTest, ANewProjectShowsIconsByNameAscendingGroupedByFolder) {
    Make();
    const project::ProjectMetadata& metadata = project->Metadata();
    // The numbers are checked as stored, since they end up in the project. For grouping, 1001 is
    // by folder and 1000 by media; for the view, 1001 is icons and 1000 a list; arranging by name
    // is 1000 and by type 1001; sort order 0 is ascending and 1 descending.
    EXPECT_EQ(Stored(DataFieldMediaPanelGroupMode), 1001);
    EXPECT_EQ(Stored(DataFieldMediaPanelViewMode), 1001);
    EXPECT_EQ(Stored(DataFieldMediaPanelArrangeMode), 1000);
    EXPECT_EQ(Stored(DataFieldMediaPanelSortOrder), 0);
    // Asks only that the searching flag has been stored, not which value it has. The new-folder
    // test checks the value.
    EXPECT_TRUE(metadata.HasBooleanValue(project->ID(), DataFieldMediaPanelSearching));
    EXPECT_TRUE(panel->IconViewButton()->isChecked());
    EXPECT_FALSE(panel->ListViewButton()->isChecked());
    EXPECT_TRUE(panel->ArrangeByActions()[0]->isChecked());
    EXPECT_EQ(panel->ArrangeByButton()->text(), "Arrange By: Name");
    EXPECT_EQ(panel->DirectionButton()->text(), "Ascending");
    EXPECT_TRUE(panel->GroupByActions()[0]->isChecked());
    EXPECT_EQ(panel->GroupByButton()->text(), "Group by Folder");
    EXPECT_TRUE(panel->NewFolderButton()->isEnabled());
    EXPECT_EQ(panel->ItemCountLabel()->text(), "4 items");
    EXPECT_EQ(panel->Tree()->ViewMode(), 1001);
    EXPECT_NE(panel->Tree()->ItemByID(clip->ID()), nullptr) << "the bin is in the tree";
    EXPECT_EQ(panel->Tree()->TypeGroupID(DataTypeMediaAsset).IsNull(), false);
    EXPECT_EQ(panel->Splitter()->objectName(), "CustomSplitter");
    // Upper-casing the title makes the comparison independent of the case the header is written
    // in.
    EXPECT_EQ(panel->ToolBox()->FirstItem()->Header()->TitleLabel()->text().toUpper(), "PROJECT MEDIA");
    EXPECT_EQ(panel->SearchField()->Hint(), "Find in Project Media");
    EXPECT_EQ(panel->NewFolderButton()->objectName(), "MediaPanelNewFolderButton");
    EXPECT_EQ(panel->DeleteButton()->objectName(), "MediaPanelTrashButton");
    EXPECT_EQ(panel->Preview()->Kind(), PreviewKind::None);
}

TEST_F(PanelTest, AStoredStateIsShownAndNotOverwritten) {
    // Has to come before Make: the panel is to read these values when it is built. Both differ
    // from what a new project gets (list instead of icons, descending instead of ascending), so a
    // panel that wrote its defaults over them would fail below.
    project->Metadata().SetIntegerValue(project->ID(), DataFieldMediaPanelViewMode,
                                        oxel::ui::common::ViewAsList);
    project->Metadata().SetIntegerValue(project->ID(), DataFieldMediaPanelSortOrder, 1);
    Make();
    EXPECT_EQ(Stored(DataFieldMediaPanelViewMode), 1000);
    EXPECT_EQ(Stored(DataFieldMediaPanelSortOrder), 1);
    EXPECT_TRUE(panel->ListViewButton()->isChecked());
    EXPECT_FALSE(panel->IconViewButton()->isChecked());
    EXPECT_EQ(panel->DirectionButton()->text(), "Descending");
    EXPECT_EQ(panel->Tree()->ViewMode(), 1000);
    EXPECT_EQ(panel->Tree()->SortOrder(), 1);
}

TEST_F(PanelTest, TheNewFolderButtonNeedsFolderGroupingAndNoSearch) {
    Make();
    // One row of the walk: what to type, which grouping to choose, and whether the button should
    // then be enabled. The name appears in a failure's message.
    struct Step {
        std::string name;
        QString search;
        int groupAction; // 0 folder, 1 media
        bool enabled;
    };
    // The steps run on one panel and each starts from the state the last one left, so their order
    // matters. From "grouped by media and searching", going back to folders alone is not enough:
    // "Sti" is still in the field and the button stays off until the next step empties it.
    const std::vector<Step> steps = {
        {"a search", "Sti", 0, false},
        {"the search cleared", "", 0, true},
        {"grouped by media", "", 1, false},
        {"grouped by media and searching", "Sti", 1, false},
        {"back to folders, still searching", "Sti", 0, false},
        {"back to folders", "", 0, true},
    };
    for (const Step& step : steps) {
        panel->SearchField()->setText(step.search);
        QAction* group = panel->GroupByActions()[step.groupAction];
        // Triggers the action only when the grouping really changes. In a step that keeps its
        // grouping, the search text is then the only thing that can move the button.
        if (!group->isChecked())
            group->trigger();
        EXPECT_EQ(panel->NewFolderButton()->isEnabled(), step.enabled) << step.name;
        // The stored flag follows the text alone: "Sti" gives true and an empty field false,
        // whichever grouping is on.
        EXPECT_EQ(project->Metadata().BooleanValue(project->ID(), DataFieldMediaPanelSearching),
                  !step.search.isEmpty())
            << step.name;
        EXPECT_EQ(Stored(DataFieldMediaPanelGroupMode), step.groupAction == 0 ? 1001 : 1000) << step.name;
        EXPECT_EQ(panel->GroupByButton()->text(),
                  step.groupAction == 0 ? "Group by Folder" : "Group by Media");
    }
}

TEST_F(PanelTest, TheControlsStoreTheirChoiceAndTheTreeFollows) {
    Make();
    // Drops what building the panel logged, so the counts at the end cover only the clicks in this
    // test.
    log.clear();
    panel->DirectionButton()->click();
    EXPECT_EQ(Stored(DataFieldMediaPanelSortOrder), 1);
    EXPECT_EQ(panel->DirectionButton()->text(), "Descending");
    EXPECT_EQ(panel->Tree()->SortOrder(), 1);
    // The second click goes back to ascending, which shows that the button toggles and does not
    // merely set descending.
    panel->DirectionButton()->click();
    EXPECT_EQ(Stored(DataFieldMediaPanelSortOrder), 0);
    EXPECT_EQ(panel->DirectionButton()->text(), "Ascending");
    panel->ListViewButton()->click();
    EXPECT_EQ(Stored(DataFieldMediaPanelViewMode), 1000);
    EXPECT_EQ(panel->Tree()->ViewMode(), 1000);
    panel->IconViewButton()->click();
    EXPECT_EQ(Stored(DataFieldMediaPanelViewMode), 1001);
    panel->ArrangeByActions()[1]->trigger();
    EXPECT_EQ(Stored(DataFieldMediaPanelArrangeMode), 1001);
    EXPECT_EQ(panel->ArrangeByButton()->text(), "Arrange By: Type");
    EXPECT_EQ(panel->Tree()->ArrangeMode(), 1001);
    // The start of the log line the fixture's observer writes for a change on this project, which
    // is named by the first eight characters of its ID.
    const std::string announced = "changed 2203 #" + project->ID().ToStdString().substr(0, 8);
    // The test makes two direction clicks, two view clicks and one arrange choice, so the lines
    // have to number exactly 2, 2 and 1. A control that announced one choice twice would raise its
    // count, and one that stored silently would lower it.
    EXPECT_EQ(std::count(log.begin(), log.end(), announced + " 4603 mode 1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), announced + " 4600 mode 1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), announced + " 4601 mode 1"), 1);
}

TEST_F(PanelTest, TheItemCountSaysItemsExceptForOne) {
    Make();
    for (const auto& [count, text] :
         std::vector<std::pair<size_t, QString>>{{0, "0 items"}, {1, "1 item"}, {2, "2 items"}}) {
        // Calls the slot directly, so the label is checked against the number passed in and not
        // against the bin, which still holds four items.
        panel->SlotAssetCountChanged(count);
        EXPECT_EQ(panel->ItemCountLabel()->text(), text);
    }
    // The tree tells it as the bin changes.
    panel->Tree()->SelectItem(still->ID());
    // The asset removed is the selected one, so the panel loses its selection and a row together.
    // Nobody calls the slot here: the label has to go from 4 to 3 through the tree, before the
    // call returns.
    model->RemoveAsset(still->ID());
    EXPECT_EQ(panel->ItemCountLabel()->text(), "3 items");
}

TEST_F(PanelTest, TheTreesSelectionIsWhatThePreviewShows) {
    Make();
    panel->Tree()->SelectItem(clip->ID());
    EXPECT_EQ(panel->Preview()->AssetID(), clip->ID());
    EXPECT_EQ(panel->Preview()->Kind(), PreviewKind::Video);
    // A selected asset does not always have a picture: this one leaves the preview with no kind,
    // though the clip before it gave video.
    panel->Tree()->SelectItem(plane->ID());
    EXPECT_EQ(panel->Preview()->Kind(), PreviewKind::None);
    // Selects the clip again so that clearing the selection has a shown asset to take away.
    // Without this the last check would start from a preview of no kind.
    panel->Tree()->SelectItem(clip->ID());
    panel->Tree()->clearSelection();
    EXPECT_TRUE(panel->Preview()->AssetID().IsNull());
    // Runs the event loop briefly while the panel still exists, so that events queued by the quick
    // changes of selection are delivered before the destructor deletes it.
    QTest::qWait(100);
}

TEST_F(PanelTest, ActivationReachesTheRowsAndChecksPasteOnlyWhenActive) {
    Make();
    MediaActions& actions = *panel->GetMediaActions();
    QAction* paste = actions.Action(MediaActions::Paste);
    panel->Tree()->SelectItem(plane->ID());
    // Puts something on the clipboard that can be pasted. Paste is enabled some time after the
    // copy, hence the wait and not a plain check.
    actions.SlotCopyAction();
    ASSERT_TRUE(kittest::WaitFor([&] { return paste->isEnabled(); }));
    // Turned off by hand to make the check visible. The clipboard still holds the asset, so a
    // check would turn Paste on again: staying off after SetActive(false) means none ran, and
    // coming on after SetActive(true) means one did.
    paste->setEnabled(false);
    panel->SetActive(false);
    EXPECT_FALSE(paste->isEnabled()) << "no check when the panel goes inactive";
    EXPECT_FALSE(panel->Tree()->WidgetByID(clip->ID())->IsPanelActive());
    EXPECT_EQ(actions.MediaAction()->shortcut(), QKeySequence("Ctrl+Shift+O")) << "the import keys stay on";
    panel->SetActive(true);
    // Expected at once, without a wait: on activation the check is done by the time SetActive
    // returns.
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(panel->Tree()->WidgetByID(clip->ID())->IsPanelActive());
    EXPECT_TRUE(panel->IsActive());
}

TEST_F(PanelTest, ThePreviewActionsCarryTheirKeysAndDriveThePreview) {
    Make();
    const QList<QAction*> preview = panel->PreviewActions();
    // The loop below indexes eight entries in both lists, so a different size has to end the test
    // here.
    ASSERT_EQ(preview.size(), 8);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Set In point", "I"},
        {"Set Out point", "O"},
        {"Move scrubber to left", "Left"},
        {"Move scrubber to right", "Right"},
        {"Jump scrubber to left", "Shift+Left"},
        {"Jump scrubber to right", "Shift+Right"},
        {"Move scrubber to first frame", "Home"},
        {"Move scrubber to last frame", "End"},
    };
    const auto shortcuts = document->GetShortcutsController();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(preview[i]->text().toStdString(), expected[i].first);
        EXPECT_EQ(preview[i]->shortcut().toString().toStdString(), expected[i].second);
        // The shortcut numbers run on from 4005 in the order of this list, up to 4012 for the
        // last. Moving an action within the list without moving its number breaks the pairing.
        EXPECT_TRUE(shortcuts->IsRegistered(panelId, 4005 + i, preview[i]));
    }
    const QList<QAction*> all = panel->Actions();
    // The preview's eight actions come first and the tree's follow in the tree's own order. Code
    // that takes actions by index depends on this.
    EXPECT_EQ(all.mid(0, 8), preview);
    EXPECT_EQ(all.mid(8), panel->Tree()->actions());
    panel->Tree()->SelectItem(clip->ID());
    // "Move scrubber to last frame" lands on 9, as positions count from 0. "Jump scrubber to left"
    // then takes five off, 9 to 4, where a plain move would give 8.
    preview[7]->trigger();
    EXPECT_EQ(panel->Preview()->Trimmer()->Position(), 9);
    preview[4]->trigger();
    EXPECT_EQ(panel->Preview()->Trimmer()->Position(), 4);
    QTest::qWait(100);
}

TEST_F(PanelTest, DestroyingThePanelLeavesTheOtherObserversOfTheModel) {
    Make();
    panel->Tree()->SelectItem(clip->ID());
    delete panel;
    // The fixture's destructor deletes this pointer too, so it must be null from here on.
    panel = nullptr;
    // Cleared after the deletion, so that neither the selection nor the panel's own end counts
    // among the three lines expected below.
    log.clear();
    InsertAsset(model, nullptr,
                project::SolidAsset::Create(L"After", {1, 1, 1, 1}, 8, 8, project::PAR_Square), 0);
    // These two notices concern things the panel followed: the clip it was previewing and its own
    // stored state. Had it stayed registered with the model, they would be delivered to a
    // destroyed object.
    model->NotifyDataChanged(DataTypeMediaAsset, clip->ID(), DataFieldMediaTrimmerIn, 1, QVariant());
    model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), DataFieldMediaPanelViewMode, 1,
                             QVariant());
    // One line for the insertion and one for each of the two notices. It is an ASSERT because the
    // next line reads log[0].
    ASSERT_EQ(log.size(), 3u) << "the fixture's own observer still hears everything";
    // A result of 0 from rfind with start 0 means that the line begins with this text.
    EXPECT_EQ(log[0].rfind("inserted 1403", 0), 0u);
}

// A panel of another kind whose action takes Right too, as the sequence editor's nudge does.
class OtherPanel : public oxel::ui::AbstractPanel {
public:
    // The action is added to the panel so that its shortcut belongs to this widget. The hosted
    // field accepts focus by click and by Tab, which gives the panel something that can hold the
    // focus.
    explicit OtherPanel(QWidget* parent)
        : AbstractPanel(KtID::Generate(), PanelTypeSequenceTimeline, parent) {
        nudge = new QAction("Nudge right", this);
        addAction(nudge);
        auto* field = new QWidget(this);
        field->setFocusPolicy(Qt::StrongFocus);
        HostWidget(field);
    }
    // Public so that the test can register it with the shortcuts controller and count its
    // triggers. The panel is its parent and deletes it.
    QAction* nudge;
};

// Works on the application's own document instead of the fixture's: the fixture's project is lent
// to it and a second model is built on top, so that the panel, its assets and the shortcuts
// controller all belong to the same document.
class ShortcutClashTest : public PanelFixture {
protected:
    void SetUp() override {
        appDocument = OxelApplication::Instance()->GetDocument();
        // The application's document is there before and after this test, so the project it held
        // is kept and handed back in TearDown.
        earlier = appDocument->GetProject();
        appDocument->SetProject(project);
        appModel = std::make_shared<MediaModel>(appDocument);
    }
    void TearDown() override {
        // Done before the fixture's own TearDown, so the application's document has let go of the
        // test's project by the time the fixture takes it apart.
        appDocument->SetProject(earlier);
        PanelFixture::TearDown();
    }
    std::shared_ptr<OxelDocument> appDocument;
    project::ProjectPtr earlier;
    MediaModelPtr appModel;
};

TEST_F(ShortcutClashTest, RightGoesToTheActivePanelAloneNeverToBoth) {
    kittest::BackgroundWindow host(QSize(700, 700));
    // Both panels are children of the host window and are deleted at the end of the test, before
    // the host goes out of scope.
    auto* media = new oxel::ui::MediaPanel(appModel, &host.window);
    media->setGeometry(10, 10, 320, 660);
    auto* other = new OtherPanel(&host.window);
    other->setGeometry(350, 10, 320, 660);
    const auto shortcuts = appDocument->GetShortcutsController();
    // Registered under the other panel's ID, so the controller has two actions for the Right key,
    // each tied to its own panel. That is the clash under test.
    shortcuts->RegisterAction(oxel::ui::common::ShortcutNudgeRight, other->nudge, other->GetPanelID());
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    media->Widget()->Tree()->SelectItem(clip->ID());
    QSignalSpy nudged(other->nudge, &QAction::triggered);
    std::vector<std::string> warnings;
    // A Qt message handler is a plain function pointer, so its lambda can capture nothing and
    // reaches the vector through this static. It is set anew on each run, because the vector is
    // local to the test.
    static std::vector<std::string>* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            sink->push_back(text.toStdString());
        });
    // As a container switches its panels: the one taking the focus on, the other off.
    const auto activate = [&](oxel::ui::AbstractPanel* on, oxel::ui::AbstractPanel* off) {
        // The panel being left is switched off before the other is switched on. In the opposite
        // order both actions would have Right enabled for a moment. The second argument of
        // SetActive is the newly active panel in both rounds.
        for (auto [panel, active] : {std::pair{off, false}, std::pair{on, true}}) {
            panel->SetActivePanel(active);
            panel->ActivateShortcuts(active);
            panel->SetActive(active, on);
        }
    };
    const auto pressRight = [&] {
        // Qt matches shortcuts only in an active window, so the key is pressed while the host is
        // active. It is sent to the window and not to a widget inside a panel, which leaves the
        // choice to the shortcuts alone.
        return kittest::WhileActive(host.window, [&] {
            QTest::keyClick(&host.window, Qt::Key_Right);
            return ::testing::AssertionSuccess();
        });
    };
    activate(media, other);
    EXPECT_TRUE(pressRight());
    // The scrubber goes from 0 to 1 and the nudge stays silent.
    EXPECT_EQ(media->Widget()->Preview()->Trimmer()->Position(), 1);
    EXPECT_EQ(nudged.count(), 0);
    activate(other, media);
    EXPECT_TRUE(pressRight());
    // The second press gives the nudge its first trigger and leaves the scrubber at 1. A 2 there
    // would mean that the media panel still had the key.
    EXPECT_EQ(nudged.count(), 1);
    EXPECT_EQ(media->Widget()->Preview()->Trimmer()->Position(), 1);
    // Put back before the vector goes out of scope, since the handler writes into it.
    qInstallMessageHandler(previous);
    // When two enabled actions share a key, Qt triggers neither and warns of an ambiguous
    // shortcut. The counts alone would show only that nothing happened; the warning tells why.
    for (const std::string& warning : warnings)
        EXPECT_EQ(warning.find("Ambiguous"), std::string::npos) << warning;
    delete media;
    delete other;
    QTest::qWait(50);
}

// The road a user takes in the running program: File, New; the edit and effects screen; the
// media panel's Import button; the imported rows with their thumbnails; a row selected and its
// preview; play; a trim; the context menu.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = OxelApplication::Instance();
        document = app->GetDocument();
        // Messages are collected instead of shown, so no box waits for a click, and each test can
        // end by checking that none came.
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
        std::string error;
        document->SetVimra(oxel::vimra::Vimra::Create(GetMediaCacheDB().toStdWString(),
                                                      GetMediaCacheFiles().toStdWString(), &error));
        // The next line uses the engine, so a failure has to stop SetUp. GoogleTest then skips the
        // test's body but still runs TearDown, which is why TearDown checks the engine for null.
        ASSERT_NE(document->GetVimra(), nullptr) << error;
        // As the program does at its start: the engine on the audio device (SDL's dummy here).
        ASSERT_EQ(document->GetVimra()->InitializePlaybackEngine(nullptr), 0);
        // The document gets the address of a fixture member, so TearDown has to take it away
        // before the fixture is gone.
        document->SetGuardBlock(&block);
    }
    void TearDown() override {
        // The undo stack outlives the window, as the program's does; a step left on it would make
        // the next case's File, New ask to save a project that is gone.
        document->GetCommandProcessor().GetUndoStack()->clear();
        // The GL context is made current first, so that it is at hand while the cache, the project
        // and the engine are let go.
        document->GetRenderContext()->MakeCurrent();
        if (document->GetVimra())
            document->GetVimra()->ShutdownCache();
        // The project goes before the engine, so nothing in it is left to ask for frames once the
        // engine has been dropped.
        document->SetProject(nullptr);
        document->SetGlaro(nullptr);
        document->SetVimra(nullptr);
        document->SetGuardBlock(nullptr);
        // The window is a local of the test's body, so the application must not keep its address
        // for the next test.
        app->SetMainWindow(nullptr);
        // The handler captured this fixture, so it must not stay installed after it.
        SetApplicationMessageHandler({});
    }

    // The main window with a new project (File, New) on the edit and effects screen; its media panel.
    MediaPanelWidget* OpenMediaPanel(oxel::ui::MainAppWindow& window) {
        // The application has to know the window before the menu is used. The menu's first item is
        // then clicked with the mouse as a user would, so the new project comes through the menu's
        // own connections.
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
        EXPECT_TRUE(kittest::ShowExposed(window));
        FileMenuWidget* menu = app->GetFileMenuWidget();
        menu->UpdateRecentProjects();
        menu->show();
        QTest::mouseClick(menu->Items().at(0), Qt::LeftButton);
        EXPECT_NE(document->GetProject(), nullptr) << "File, New";
        // Setting the screen on the model is only half of the switch: the notice makes the window
        // show it, and the events are processed before the panel is looked for.
        window.Model()->SetCurrentScreen(ScreenTypeEffects);
        window.Model()->NotifyWindow(oxel::ui::FieldShowCurrentScreen);
        QCoreApplication::processEvents();
        auto* panel = window.findChild<MediaPanelWidget*>();
        EXPECT_NE(panel, nullptr) << "the media panel of the edit and effects screen";
        // A missing panel passes here, as the line above has already reported it, and the wait
        // never touches a null pointer. ASSERT cannot be used in a function that returns a value,
        // so callers check the result themselves.
        EXPECT_TRUE(panel == nullptr || kittest::WaitFor([&] { return panel->isVisible(); }));
        return panel;
    }

    // As a member it is in place before SetUp asks for the cache's paths, and it lasts until
    // TearDown is over.
    apptest::SettingsSandbox sandbox;
    OxelApplication* app = nullptr;
    std::shared_ptr<OxelDocument> document;
    guardipc::GuardSharedBlock block{};
    std::vector<std::string> messages;
    // Holds the files a test makes, and is removed with them when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ProgramTest, FilesImportedInTheMediaPanelArePreviewedPlayedAndTrimmed) {
    const QString sound = dir.filePath("tone.wav");
    // 24000 frames at 48000 a second make the half second of sound that is played to its end
    // below.
    mediatest::WriteWav(sound.toStdString(), 48000, 2, 24000);
    // The upper-case extension is part of the test: the import has to take it like a lower-case
    // one. The format is named when saving, so the file's content does not depend on it.
    const QString picture = dir.filePath("Gradient.PNG");
    QImage gradient(64, 40, QImage::Format_RGB32);
    // Red grows with x and green with y, up to 252 and 234, so the colour found at a point also
    // tells whether the picture is placed and scaled rightly. The middle, (32, 20), is (128, 120,
    // 128).
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixelColor(x, y, QColor(x * 4, y * 6, 128));
    ASSERT_TRUE(gradient.save(picture, "PNG"));

    oxel::ui::MainAppWindow window;
    MediaPanelWidget* panel = OpenMediaPanel(window);
    ASSERT_TRUE(panel != nullptr && panel->isVisible() && document->GetProject());

    // Must exist before the click: it answers the file dialog with the list given here, so no real
    // dialog opens.
    apptest::ScriptedPrompts prompts;
    prompts.fileLists = {{sound, picture}};
    panel->ImportButton()->MainButton()->click();
    MediaTreeWidget* tree = panel->Tree();
    const oxel::project::ProjectPtr project = document->GetProject();
    ASSERT_EQ(project->Assets().All().Count(), 2u);
    EXPECT_EQ(panel->ItemCountLabel()->text(), "2 items");
    // The assets stand in the order of the list handed to the dialog: the sound first, then the
    // picture.
    const auto tone = std::dynamic_pointer_cast<project::MediaAsset>(project->Assets().All()[0]);
    const KtID still = project->Assets().All()[1]->ID();
    ASSERT_TRUE(tone);
    EXPECT_EQ(tree->selectedItems().size(), 1) << "the first import is selected";
    auto* stillRow = dynamic_cast<ImageAssetTreeWidget*>(tree->WidgetByID(still));
    ASSERT_NE(stillRow, nullptr);
    EXPECT_TRUE(kittest::WaitFor([&] { return !stillRow->IsAwaitingPreview(); }, 5000)) << "its thumbnail";

    // The still in the preview.
    tree->SelectItem(still);
    AssetPreviewWidget* preview = panel->Preview();
    EXPECT_EQ(preview->Kind(), PreviewKind::Image);
    // A grab taken too early would show an empty preview, so both the frame and a scale above 0
    // are awaited.
    ASSERT_TRUE(kittest::WaitFor([&] { return !preview->IsFramePending() && preview->Scale() > 0; }, 5000));
    const QImage shot = kittest::Grab(*preview);
    // The middle of the picture area within the preview widget. The 5 shifts it to the right,
    // because the area does not begin at the widget's left edge.
    const QPoint centre(5 + preview->AreaSize().width() / 2, preview->AreaSize().height() / 2);
    EXPECT_TRUE(kittest::PixelIs(shot, centre, gradient.pixelColor(32, 20), 12, "program-still"));

    // The sound: converted by the playback library, then played and trimmed.
    tree->SelectItem(tone->ID());
    EXPECT_EQ(preview->Kind(), PreviewKind::Audio);
    ASSERT_TRUE(kittest::WaitFor([&] { return tone->AudioStream()->ReadyToPreview(); }, 10000));
    QTest::qWait(600);
    preview->PlayButton()->click();
    // The button shows the stop square while the sound plays. Its return to the play icon is the
    // sign that playback reached the end by itself.
    EXPECT_TRUE(IconIs(*preview->PlayButton(), ":/Icons/16/control-stop-square.png"));
    EXPECT_TRUE(kittest::WaitFor([&] { return IconIs(*preview->PlayButton(), ":/Icons/16/play.png"); }, 5000))
        << "half a second of sound plays to its end";
    // Taken just before the trim, so that the check below counts only what the trim adds: exactly
    // one step to undo.
    const int steps = document->GetCommandProcessor().GetUndoStack()->index();
    preview->Trimmer()->SetPosition(4);
    // The first preview action, "Set In point", takes the scrubber's position, so the 4 set above
    // becomes the in point.
    panel->PreviewActions()[0]->trigger();
    EXPECT_EQ(tone->TrimmerInPoint(), 4);
    EXPECT_EQ(document->GetCommandProcessor().GetUndoStack()->index(), steps + 1);

    // The context menu of the sound's row.
    apptest::ScriptedRunner runner;
    // Sent straight to the viewport, as a right click would arrive. The scripted runner records
    // the menu's entries, so no open menu blocks the test.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40),
                            tree->viewport()->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(tree->viewport(), &event);
    ASSERT_EQ(runner.menus.size(), 1u);
    EXPECT_NE(std::find(runner.menus[0].begin(), runner.menus[0].end(), "Open File Location..."),
              runner.menus[0].end());
    // The front message is read only when the expectation fails, and then there is at least one.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A camcorder file (H.264 and AC-3 in a transport stream, as Debian's ffmpeg writes it) imported
// through the panel's Import button shows its picture size and length and a thumbnail, not the
// error picture.
TEST_F(ProgramTest, ACamcorderFileImportedInTheMediaPanelShowsItsSizeAndDuration) {
    if (!mediatest::FfmpegToolAvailable())
        GTEST_SKIP() << "Debian's ffmpeg is not installed (scripts/packages.txt lists it): no camcorder file";
    const QString camcorder = dir.filePath("avchd.mts");
    std::string errors;
    // Neither generated source ends by itself, so "-t 2" sets the length. The sine source gives
    // mono at 44100 Hz unless told otherwise, which is where the sound part of the row's text
    // comes from.
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25", "-f", "lavfi",
                                          "-i", "sine", "-t", "2", "-c:v", "libx264", "-c:a", "ac3", "-f",
                                          "mpegts", camcorder.toStdString()},
                                         &errors))
        << errors;

    oxel::ui::MainAppWindow window;
    MediaPanelWidget* panel = OpenMediaPanel(window);
    ASSERT_TRUE(panel != nullptr && panel->isVisible() && document->GetProject());
    apptest::ScriptedPrompts prompts;
    prompts.fileLists = {{camcorder}};
    panel->ImportButton()->MainButton()->click();
    const oxel::project::ProjectPtr project = document->GetProject();
    ASSERT_EQ(project->Assets().All().Count(), 1u);
    const auto clip = std::dynamic_pointer_cast<project::MediaAsset>(project->Assets().All()[0]);
    ASSERT_TRUE(clip);
    auto* row = dynamic_cast<MediaAssetTreeWidget*>(panel->Tree()->WidgetByID(clip->ID()));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(kittest::WaitFor([&] { return !row->IsAwaitingPreview(); }, 10000)) << "its thumbnail";
    EXPECT_EQ(row->FileStatus(), 0);
    EXPECT_EQ(row->PreviewStatus(), 0) << "a frame was read for the thumbnail";
    EXPECT_TRUE(row->Parts().offlineLabel->isHidden());
    // The last field of the time counts frames: 50 frames at 25 a second are two seconds and no
    // frames over.
    EXPECT_EQ(row->Parts().infoLabel->text(), "1920 x 1080 pixels\n00:00:02:00 @ 25fps, Mono @ 44100Hz");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A movie replaced on disk by a shorter one: Reload shows the new length on its row, and the asset
// answers it too (clips over it then know where its frames end).
TEST_F(ProgramTest, AMovieReplacedByAShorterOneShowsItsNewLengthAfterReload) {
    if (!mediatest::FfmpegToolAvailable())
        GTEST_SKIP() << "Debian's ffmpeg is not installed (scripts/packages.txt lists it): no movie";
    const QString movie = dir.filePath("take.mp4");
    // Writes the same path each time; "-y" lets ffmpeg replace the file that is already there. The
    // length is the only thing that differs between the two calls.
    const auto write = [&](const char* seconds) {
        std::string errors;
        EXPECT_TRUE(
            mediatest::RunFfmpegTool({"-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=25", "-t", seconds,
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", movie.toStdString()},
                                     &errors))
            << errors;
    };
    write("4");

    oxel::ui::MainAppWindow window;
    MediaPanelWidget* panel = OpenMediaPanel(window);
    ASSERT_TRUE(panel != nullptr && panel->isVisible() && document->GetProject());
    apptest::ScriptedPrompts prompts;
    prompts.fileLists = {{movie}};
    panel->ImportButton()->MainButton()->click();
    const oxel::project::ProjectPtr project = document->GetProject();
    ASSERT_EQ(project->Assets().All().Count(), 1u);
    const auto clip = std::dynamic_pointer_cast<project::MediaAsset>(project->Assets().All()[0]);
    ASSERT_TRUE(clip);
    auto* row = dynamic_cast<MediaAssetTreeWidget*>(panel->Tree()->WidgetByID(clip->ID()));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(kittest::WaitFor([&] { return !row->IsAwaitingPreview(); }, 10000)) << "its thumbnail";
    // Fixes the starting point: with four seconds on the row first, the one second seen later can
    // only come from the reload.
    ASSERT_EQ(row->Parts().infoLabel->text(), "320 x 180 pixels\n00:00:04:00 @ 25fps");

    write("1");
    // Reload works on the selection, so it is reduced to this one row.
    panel->Tree()->clearSelection();
    panel->Tree()->ItemByID(clip->ID())->setSelected(true);
    panel->GetMediaActions()->Action(MediaActions::Reload)->trigger();
    // One second at 25 frames a second; it was 100 frames before. The asset has to answer this as
    // soon as the action returns, while the row's text may follow later.
    EXPECT_EQ(clip->VideoStream()->FrameCount(), 25);
    // The row found before the reload is still the one asked, so a reload has to update the row's
    // widget in place.
    EXPECT_TRUE(kittest::WaitFor(
        [&] { return row->Parts().infoLabel->text() == "320 x 180 pixels\n00:00:01:00 @ 25fps"; }, 10000))
        << "the row says " << row->Parts().infoLabel->text().toStdString();
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Files Debian's tools write that the importer once refused or refused without a word: a transport
// stream under the ".ts" name, a 24-bit WAV in the extensible form (what recorders write by
// default) and a WAV renamed ".mp4" are read; bytes that are no media under ".ts" say why, as a
// damaged movie does; a valid Matroska movie and a FLAC sound, kinds that are not read, say so.
TEST_F(ProgramTest, ImportedFilesAreReadOrSayWhyNot) {
    if (!mediatest::FfmpegToolAvailable())
        GTEST_SKIP() << "Debian's ffmpeg is not installed (scripts/packages.txt lists it): no fixtures";
    const QString stream = dir.filePath("broadcast.ts");
    const QString deep = dir.filePath("deep.wav");
    const QString renamed = dir.filePath("renamed.mp4");
    const QString junk = dir.filePath("junk.ts");
    const QString matroska = dir.filePath("film.mkv");
    const QString flac = dir.filePath("song.flac");
    std::string errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25", "-t", "1", "-c:v",
                                          "mpeg4", "-f", "matroska", matroska.toStdString()},
                                         &errors))
        << errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "flac", flac.toStdString()}, &errors))
        << errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25", "-f", "lavfi", "-i",
                                          "sine", "-t", "2", "-c:v", "libx264", "-c:a", "mp2", "-f", "mpegts",
                                          stream.toStdString()},
                                         &errors))
        << errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "pcm_s24le", deep.toStdString()},
        &errors))
        << errors;
    // The same bytes under another extension, so this file has to give the same text as the WAV:
    // the content decides, not the name.
    ASSERT_TRUE(QFile::copy(deep, renamed));
    {
        // The inner block closes the file at its end, so all 4000 bytes are on disk before the
        // import.
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4000, 'x'));
    }

    oxel::ui::MainAppWindow window;
    MediaPanelWidget* panel = OpenMediaPanel(window);
    ASSERT_TRUE(panel != nullptr && panel->isVisible() && document->GetProject());
    apptest::ScriptedPrompts prompts;
    prompts.fileLists = {{stream, deep, renamed, junk, matroska, flac}};
    panel->ImportButton()->MainButton()->click();
    const oxel::project::ProjectPtr project = document->GetProject();
    // Files that cannot be read become assets too, each with a row that gives the reason, so all
    // six are counted.
    ASSERT_EQ(project->Assets().All().Count(), 6u);

    // A file status of 0 is compared exactly, while -1 here stands for any status other than 0.
    // Sounds give their length in milliseconds, movies in frames.
    const struct {
        QString path;
        int fileStatus;
        const char* info;
    } cases[] = {
        {stream, 0, "320 x 240 pixels\n00:00:02:00 @ 25fps, Mono @ 44100Hz"},
        {deep, 0, "00:00:01.000, Mono @ 44100Hz"},
        {renamed, 0, "00:00:01.000, Mono @ 44100Hz"},
        {junk, -1, "Damaged or not a media file"},
        {matroska, -1, "A kind of file not read"},
        {flac, -1, "A kind of file not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::shared_ptr<project::MediaAsset> clip;
        // Finds the asset by its path and not by its place in the list, so the cases do not depend
        // on the import order. If no asset has the path, the pointer stays null and the ASSERT
        // ends the test.
        for (const auto& asset : project->Assets().All())
            if (auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
                media && QString::fromStdWString(media->Filename()) == c.path)
                clip = media;
        ASSERT_TRUE(clip);
        auto* row = dynamic_cast<MediaAssetTreeWidget*>(panel->Tree()->WidgetByID(clip->ID()));
        ASSERT_NE(row, nullptr);
        // Only files that were read have a preview to wait for. For the others the reason has to
        // be on the row already.
        if (c.fileStatus == 0) {
            ASSERT_TRUE(kittest::WaitFor([&] { return !row->IsAwaitingPreview(); }, 10000)) << "its preview";
            EXPECT_EQ(row->FileStatus(), 0);
            EXPECT_TRUE(row->Parts().offlineLabel->isHidden());
        } else {
            EXPECT_NE(row->FileStatus(), 0);
        }
        EXPECT_EQ(row->Parts().infoLabel->text(), c.info);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
