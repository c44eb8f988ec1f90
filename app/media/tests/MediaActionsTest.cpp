// The media panel's actions over the fixture's real bin and a real tree, on the X server: their
// shortcuts, the context menu for each kind of selection, the clipboard (in this process and
// across two), the imports with scripted choosers and their remembered folder, the camera-track
// import, removal with its question and its one undo step, and the other commands of the menu.

#include "ChildTestRun.h"
#include "PanelTestSupport.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <media/AbstractMediaWidget.h>
#include <media/BinFolderTreeWidget.h>
#include <media/MediaActions.h>
#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>
#include <model/MetadataKeys.h>

#include <common/application/ProjectFile.h>
#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/Button.h>
#include <kit/LineEdit.h>
#include <kit/ShortcutsController.h>
#include <media/CameraTrackingDialog.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>

#include <settings/ApplicationSettings.h>

#include <shell/ShowInFileManager.h>

#include <project/AssetLayer.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectMetadata.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

#include <algorithm>

namespace {

using namespace paneltest;

// The environment variable that marks the second process of the clipboard test. Only its presence
// is looked at, not its value.
constexpr char kClipboardChild[] = "LORVEX_CLIPBOARD_CHILD";

class ActionsTest : public PanelFixture {
protected:
    ActionsTest() {
        host.window.resize(440, 640);
        tree = MakeTree(&host.window, QRect(10, 10, 400, 600));
        actions = new MediaActions(model, tree, panel, &host.window);
        // The actions get the viewport's events through this filter, which is how the context menu
        // event sent by Menu reaches them.
        tree->viewport()->installEventFilter(actions);
        EXPECT_TRUE(kittest::ShowExposed(host.window));
        // The folders are opened directly in the project, so the model has to be told for the tree
        // to follow.
        for (const project::BinFolderPtr& folder : {f, g}) {
            folder->SetExpanded(true);
            model->NotifyDataChanged(DataTypeBinFolder, folder->ID(), DataFieldFolderExpanded, 1, QVariant());
        }
        // The other process of the clipboard test reads what the first one left there.
        if (!qEnvironmentVariableIsSet(kClipboardChild))
            QGuiApplication::clipboard()->clear();
        // Forgets the notices raised by the set-up, so that a test sees only its own.
        log.clear();
    }
    // The tree goes first, while the window, the actions and the fixture's document still exist.
    // Objects waiting for a deferred delete are then deleted at once instead of during a later
    // test.
    ~ActionsTest() override {
        delete tree;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* Act(MediaActions::Id id) const { return actions->Action(id); }
    // Replaces the selection. Every ID needs a row in the tree, as the item found for it is used
    // without a check.
    void Select(std::initializer_list<KtID> ids) {
        tree->clearSelection();
        for (const KtID& id : ids)
            tree->ItemByID(id)->setSelected(true);
    }
    // Stores the value and then announces it, since writing the metadata alone tells nobody. For
    // the group mode, 1000 groups by media type and 1001 by folder.
    void SetPanel(DataField field, int value) {
        project->Metadata().SetIntegerValue(project->ID(), field, value);
        model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), field, 1, QVariant());
    }
    // Sends the event to the viewport, where the filter sits. The delivery is synchronous and the
    // runner records the menu, so its entries can be read as soon as the call returns.
    std::vector<std::string> Menu() {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50),
                                tree->viewport()->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(tree->viewport(), &event);
        return runner.menus.empty() ? std::vector<std::string>() : runner.menus.back();
    }
    // The cast relies on every row of this tree being a TreeWidgetItem.
    std::vector<std::string> SelectedNames() const {
        std::vector<std::string> out;
        for (QTreeWidgetItem* item : tree->selectedItems())
            out.push_back(names(static_cast<TreeWidgetItem*>(item)->ID()));
        return out;
    }
    QString RecentFolder() const { return oxel::ui::SettingsString("AddMedia", "RecentFolders"); }

    // Declared first, so it is set up before the window and the tree and outlives them; the
    // remembered folder is thus read and written in the sandbox throughout.
    apptest::SettingsSandbox sandbox;
    kittest::BackgroundWindow host{QSize(440, 640)};
    MediaTreeWidget* tree = nullptr;
    MediaActions* actions = nullptr;
    KtID panel = KtID::Generate();
    // The runner and the prompts are members, so they are already in place when the constructor's
    // body creates the actions.
    apptest::ScriptedRunner runner;
    apptest::ScriptedPrompts prompts;
};

TEST_F(ActionsTest, TheActionsCarryTheirShortcutsAndTheTreeHoldsThoseWithKeys) {
    struct Case {
        MediaActions::Id id;
        std::string text;
        // A zero stands for an action without a registered shortcut, and the loop skips the
        // registration check for it.
        int shortcut;
        std::string key;
        // Kept apart from the key because the two don't always go together: Collapse All has no
        // key but still belongs to the tree.
        bool onTree;
    };
    const std::vector<Case> cases = {
        {MediaActions::Media, "Media", 52, "Ctrl+Shift+O", true},
        {MediaActions::CompositeShot, "Composite Shot", 50, "Ctrl+Shift+N", true},
        {MediaActions::Plane, "Plane", 51, "Ctrl+Shift+A", true},
        {MediaActions::ImageSequence, "Image Sequence", 0, "", false},
        {MediaActions::CameraTracking, "3D Camera Tracking Data", 0, "", false},
        {MediaActions::Cut, "Cut", 11, "Ctrl+X", true},
        {MediaActions::Copy, "Copy", 12, "Ctrl+C", true},
        {MediaActions::Paste, "Paste", 13, "Ctrl+V", true},
        {MediaActions::Duplicate, "Duplicate", 14, "Ctrl+D", true},
        {MediaActions::Rename, "Rename", 10, "F2", true},
        {MediaActions::Reload, "Reload", 0, "", false},
        {MediaActions::OpenFileLocation, "Open File Location...", 0, "", false},
        {MediaActions::Relink, "Relink...", 0, "", false},
        {MediaActions::Remove, "Remove", 9, "Del", true},
        {MediaActions::SelectAll, "Select All", 15, "Ctrl+A", true},
        {MediaActions::CollapseAll, "Collapse All", 0, "", true},
    };
    const auto shortcuts = document->GetShortcutsController();
    for (const Case& c : cases) {
        QAction* action = Act(c.id);
        EXPECT_EQ(action->text().toStdString(), c.text);
        EXPECT_EQ(action->shortcut().toString().toStdString(), c.key) << c.text;
        if (c.shortcut != 0) {
            EXPECT_TRUE(shortcuts->IsRegistered(panel, c.shortcut, action)) << c.text;
        }
        EXPECT_EQ(tree->actions().contains(action), c.onTree) << c.text;
    }
    // Only the three actions that make or import an asset are listed here, in this order, although
    // others have keys as well.
    EXPECT_EQ(actions->ShortcutActions(),
              (QList<QAction*>{Act(MediaActions::Media), Act(MediaActions::CompositeShot),
                               Act(MediaActions::Plane)}));
    EXPECT_EQ(Act(MediaActions::Media)->icon().availableSizes().size(), 2);
}

TEST_F(ActionsTest, TheContextMenuShowsWhatAppliesToTheSelection) {
    // No file of this name is ever written, which makes the clip an offline one.
    const project::MediaAssetPtr gone = ImportClip(dir.filePath("gone.avi"));
    // In these lists "New>" opens a submenu and "<" closes it, "-" is a separator and "(off)"
    // marks a greyed entry.
    const std::vector<std::string> head = {"New>",
                                           "Composite Shot...",
                                           "Plane...",
                                           "-",
                                           "Folder",
                                           "<",
                                           "Import...",
                                           "Import Image Sequence...",
                                           "Import 3D Camera Tracking Data...",
                                           "-"};
    // Differs from the list above by the Folder entry and the separator before it: type groups
    // can't take new folders.
    const std::vector<std::string> headByMedia = {"New>",
                                                  "Composite Shot...",
                                                  "Plane...",
                                                  "<",
                                                  "Import...",
                                                  "Import Image Sequence...",
                                                  "Import 3D Camera Tracking Data...",
                                                  "-"};
    // Paste is off in every case because the constructor emptied the clipboard and no case copies
    // anything.
    const std::vector<std::string> edit = {"Cut", "Copy", "Paste (off)", "Duplicate", "-", "Remove"};
    // Takes the first list by value, so the shared lists stay unchanged from case to case.
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string name;
        std::vector<KtID> rows;
        int group;
        std::vector<std::string> entries;
    };
    // The rows differ by what the selection allows. An offline clip gets Relink in place of the
    // file location and can't become a shot; a plane has no file to show; two rows lose Rename and
    // Properties.
    const std::vector<Case> cases = {
        {"nothing", {}, 1001, join(head, {"Paste (off)", "-", "Collapse All"})},
        {"nothing grouped by media", {}, 1000, join(headByMedia, {"Paste (off)", "-", "Collapse All"})},
        {"a folder", {f->ID()}, 1001, join(join(head, edit), {"Rename", "Reload", "-", "Collapse All"})},
        {"a clip",
         {clip->ID()},
         1001,
         join(join(head, edit),
              {"Rename", "Reload", "Open File Location...", "Make Composite Shot", "-", "Properties"})},
        {"an offline clip",
         {gone->ID()},
         1001,
         join(join(head, edit), {"Rename", "Reload", "Relink...", "-", "Properties"})},
        {"a still",
         {still->ID()},
         1001,
         join(join(head, edit),
              {"Rename", "Reload", "Open File Location...", "Make Composite Shot", "-", "Properties"})},
        {"a plane",
         {plane->ID()},
         1001,
         join(join(head, edit), {"Rename", "Reload", "Make Composite Shot", "-", "Properties"})},
        {"two rows", {clip->ID(), shot->ID()}, 1001, join(join(head, edit), {"Reload"})},
        {"a type group",
         {tree->TypeGroupID(DataTypeImageAsset)},
         1000,
         join(join(headByMedia, edit), {"Reload", "-", "Collapse All"})},
        {"a clip grouped by media",
         {clip->ID()},
         1000,
         join(join(headByMedia, edit),
              {"Rename", "Reload", "Open File Location...", "Make Composite Shot", "-", "Properties"})},
    };
    for (const Case& c : cases) {
        SetPanel(DataFieldMediaPanelGroupMode, c.group);
        tree->clearSelection();
        for (const KtID& id : c.rows)
            tree->ItemByID(id)->setSelected(true);
        // Runs the whole menu once per case, so a text or a visibility left over from one case
        // would also show up in the next.
        EXPECT_EQ(Menu(), c.entries) << c.name;
        // Closed, every entry is back for its shortcut, with the buttons' texts.
        for (QAction* action : actions->ContextMenu()->actions())
            EXPECT_TRUE(action->isVisible()) << c.name << ": " << action->text().toStdString();
        // While the menu is open these actions read "Import...", "Composite Shot..." and "Import
        // 3D Camera Tracking Data..."; the short texts must return because buttons show the same
        // actions.
        EXPECT_EQ(Act(MediaActions::Media)->text(), "Media");
        EXPECT_EQ(Act(MediaActions::CompositeShot)->text(), "Composite Shot");
        EXPECT_EQ(Act(MediaActions::CameraTracking)->text(), "3D Camera Tracking Data");
    }
    // The menu has to open at the global position of the event, not at the viewport's own
    // coordinates.
    EXPECT_EQ(runner.positions.back(), tree->viewport()->mapToGlobal(QPoint(50, 50)));
}

TEST_F(ActionsTest, PasteFollowsTheClipboardAndTheMenuGivesBackWhatItGreyedOut) {
    EXPECT_FALSE(Act(MediaActions::Paste)->isEnabled());
    Select({f->ID()});
    Act(MediaActions::Copy)->trigger();
    // The clipboard reports its change through the event loop, so Paste may turn on a little after
    // the copy.
    ASSERT_TRUE(kittest::WaitFor([&] { return Act(MediaActions::Paste)->isEnabled(); }));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The copied data itself tells that it holds folders, which is what decides below whether type
    // groups can take it.
    EXPECT_TRUE(MediaTransfer::HasFolders(data->data(MediaTreeMimeType())));

    // Folders cannot be pasted into type groups: the menu greys Paste out while it shows.
    SetPanel(DataFieldMediaPanelGroupMode, 1000);
    tree->clearSelection();
    // Starts as true, so the check below fails if the menu never opens and nothing is looked at.
    bool enabledWhileShown = true;
    // The state has to be read while the menu is up, because it is given back as soon as the menu
    // closes.
    runner.inspect = [&](QMenu&) { enabledWhileShown = Act(MediaActions::Paste)->isEnabled(); };
    Menu();
    EXPECT_FALSE(enabledWhileShown);
    EXPECT_TRUE(Act(MediaActions::Paste)->isEnabled()) << "its shortcut works again after the menu";
    const std::size_t count = project->Assets().All().Count();
    // The action is enabled again here, so the refusal has to come from the paste itself and not
    // from the greyed entry.
    Act(MediaActions::Paste)->trigger();
    EXPECT_EQ(project->Assets().All().Count(), count) << "still nothing pasted into type groups";

    // In folder grouping the copy lands in the target with fresh identifiers, selected.
    SetPanel(DataFieldMediaPanelGroupMode, 1001);
    // G lies inside F, so F is pasted into its own sub-folder. This can end because the copy comes
    // from the clipboard's data and not from the folder as it grows.
    Select({g->ID()});
    Act(MediaActions::Paste)->trigger();
    ASSERT_EQ(g->Folders().Count(), 1u);
    const project::BinFolderPtr pasted = g->Folders()[0];
    EXPECT_NE(pasted->ID(), f->ID());
    EXPECT_EQ(Narrow(pasted->Name()), "F");
    // Copying F takes G along, so two assets are added although only one folder was selected.
    EXPECT_EQ(project->Assets().All().Count(), count + 2) << "F's still and G's plane";
    EXPECT_NE(std::find(SelectedNames().begin(), SelectedNames().end(), names(pasted->ID())),
              SelectedNames().end());
}

TEST_F(ActionsTest, RemovingWhatATimelineUsesAsksFirstAndUndoBringsEverythingBack) {
    const std::string before = Snapshot();
    // The still is used nowhere: no question.
    Select({still->ID()});
    // The result is true when the removal went ahead and false when the user declined.
    EXPECT_TRUE(actions->SlotRemoveAction());
    EXPECT_TRUE(prompts.asked.empty());
    Processor().Undo();

    // A folder whose sub-folder's plane is on the sequence asks once.
    Select({f->ID()});
    // Scripted answers are set before the call, as the question is answered from them while the
    // removal runs.
    prompts.buttons = {QMessageBox::No};
    EXPECT_FALSE(actions->SlotRemoveAction());
    // The still asked nothing, so a single entry means that F's nested content led to one question
    // and not to one per asset.
    ASSERT_EQ(prompts.asked.size(), 1u);
    const auto& box = prompts.asked[0].box;
    EXPECT_EQ(box.text, "Your selection is used on at least one timeline. Are you sure you want to remove it "
                        "from your project?");
    EXPECT_EQ(box.title, PromptTitle());
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter by habit removes nothing.
    EXPECT_EQ(box.defaultButton, QMessageBox::No);

    // Cut answered No leaves the project and the clipboard as they were.
    auto* earlier = new QMimeData;
    // The clipboard takes ownership of the object, so it is not deleted here.
    earlier->setText("kept");
    QGuiApplication::clipboard()->setMimeData(earlier);
    Select({clip->ID()});
    prompts.buttons = {QMessageBox::No};
    Act(MediaActions::Cut)->trigger();
    // Cut has to ask before it copies: if it copied first, the refusal would already have cost the
    // user the earlier text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(MediaTreeMimeType()));

    // Yes: one step, and its undo brings back the assets, the folders, the clips with their link
    // and transition, and the layers.
    Select({clip->ID(), f->ID()});
    prompts.buttons = {QMessageBox::Yes};
    // The index before the push is also the place of the new command. With index 0, the command
    // lands at 0 and the index becomes 1, so the text is read at the old value.
    const int steps = Stack().index();
    EXPECT_TRUE(actions->SlotRemoveAction());
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), "Remove Selected Asset(s)");
    // Of the four assets the clip is removed by itself, and F takes the still and, through G, the
    // plane.
    EXPECT_EQ(project->Assets().All().Count(), 1u) << "only the shot is left";
    EXPECT_EQ(sequence->VideoTracks()[0]->Objects().Count(), 0u);
    EXPECT_EQ(shot->Layers().Count(), 0u);
    Processor().Undo();
    // Sorts the single characters of the text, which makes the comparison independent of order.
    // Links and places are therefore checked one by one below.
    const auto sorted = [](std::string text) {
        std::sort(text.begin(), text.end());
        return text;
    };
    // Undo puts what it took back at the ends of its lists: the same document, in another order.
    EXPECT_EQ(sorted(Snapshot()), sorted(before));
    // The link, the transition and the instances are held by ID or by list, so they have to come
    // back with the same identities as before the removal.
    EXPECT_EQ(v->LinkedObjectID(), a->ID());
    EXPECT_EQ(transition->FromObject(), v->ID());
    EXPECT_EQ(clip->Instances().Count(), 3u);
    EXPECT_EQ(tree->ItemByID(plane->ID())->parent(), tree->ItemByID(g->ID()));
}

TEST_F(ActionsTest, MediaFilesAreImportedInTheChoosersOrderAsOneStepFromTheRememberedFolder) {
    QDir(dir.path()).mkdir("in");
    const QString in = dir.filePath("in");
    // The suffixes are in mixed case on purpose. The format is given to the save call explicitly,
    // so the files are written whatever their suffix looks like.
    for (const char* name : {"PHOTO.JPG", "photo.Tiff"})
        QImage(8, 8, QImage::Format_RGB32)
            .save(in + "/" + name, QString(name).endsWith("JPG") ? "JPG" : "TIFF");
    // The same movie under another suffix, in capitals, which has to be taken as media.
    QFile::copy(dir.filePath("clip.avi"), in + "/clip.MOV");
    const QStringList files = {in + "/PHOTO.JPG", in + "/photo.Tiff", in + "/clip.MOV"};

    // Cancelled: nothing, not even the folder.
    Act(MediaActions::Media)->trigger();
    // No file was scripted, which counts as a cancelled chooser.
    ASSERT_EQ(prompts.asked.size(), 1u);
    const oxel::ui::common::FileChooserRequest& request = prompts.asked[0].file;
    EXPECT_EQ(request.kind, oxel::ui::common::FileChooserRequest::OpenFiles);
    EXPECT_EQ(request.caption, "Import");
    // With nothing remembered yet, the chooser starts at the desktop or home folder.
    EXPECT_EQ(request.folder, oxel::ui::common::DesktopOrHomeFolder());
    EXPECT_EQ(request.filter, MediaImportFilter());
    EXPECT_EQ(request.selectedFilter, GetSupportedMediaFilesFilter());
    EXPECT_TRUE(request.options & QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(RecentFolder().isEmpty());

    // Into the selected folder, in order, as images or media by the suffix whatever its case.
    Select({still->ID()});
    prompts.fileLists = {files};
    const int steps = Stack().index();
    // Goes through the tree's own request instead of the action, and must run the same import.
    emit tree->SignalAddMedia();
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), "Add New Media");
    // The still was selected, so the files go into its folder: one asset before, four after.
    ASSERT_EQ(f->Assets().Count(), 4u);
    EXPECT_EQ(f->Assets()[1].lock()->Type(), project::AssetType::ImageAsset);
    EXPECT_EQ(f->Assets()[2].lock()->Type(), project::AssetType::ImageAsset);
    EXPECT_EQ(f->Assets()[3].lock()->Type(), project::AssetType::MediaAsset);
    EXPECT_EQ(Narrow(f->Assets()[1].lock()->Name()), "PHOTO.JPG");
    // Only the first of the imported files ends up selected.
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{names(f->Assets()[1].lock()->ID())});
    EXPECT_EQ(RecentFolder(), in);
    Processor().Undo();
    EXPECT_EQ(f->Assets().Count(), 1u) << "one step takes all three away";

    // The next chooser of any kind opens where the last import came from.
    Act(MediaActions::ImageSequence)->trigger();
    // The folder was remembered by the media import but is used here by the sequence import: the
    // choosers share one setting. It also outlives the undo, as it is no part of the project.
    EXPECT_EQ(prompts.asked.back().file.folder, in);
    EXPECT_EQ(prompts.asked.back().file.kind, oxel::ui::common::FileChooserRequest::ExistingFolder);
}

TEST_F(ActionsTest, AnImageSequenceIsAStepOfItsOwn) {
    const QString frames = dir.filePath("frames");
    mediatest::WriteImageSequence(frames.toStdString(), 3, 8, 8);
    prompts.files = {frames};
    // With nothing selected the sequence has no folder to go into but the root.
    tree->clearSelection();
    const int steps = Stack().index();
    Act(MediaActions::ImageSequence)->trigger();
    ASSERT_EQ(Stack().index(), steps + 1);
    const project::AssetPtr made = project->Assets().All().Back();
    // The step carries the text of a plain insertion, unlike the media import, which names its
    // step after the whole batch.
    EXPECT_EQ(Stack().text(steps), QString("Insert Asset ('%1')").arg(QString::fromStdWString(made->Name())));
    // The three pictures become one media asset, not three image assets.
    EXPECT_EQ(made->Type(), project::AssetType::MediaAsset);
    EXPECT_EQ(prompts.asked.back().file.caption, "Import Image Sequence");
    EXPECT_TRUE(prompts.asked.back().file.options & QFileDialog::ShowDirsOnly);
    // The chosen folder itself is remembered here, whereas for a chosen file it is the folder
    // around the file.
    EXPECT_EQ(RecentFolder(), frames);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{names(made->ID())});
}

TEST_F(ActionsTest, ACameraTrackWithFootageIsOneStepWithTheFootageInFrontAndOpens) {
    // Just the head of a scene and no camera, which is enough for the dialog to open with a
    // proposed name. The double suffix shows where the name is cut: at the first dot, giving
    // "orbit" and not "orbit.shot".
    const QString scene =
        WriteTextFile("orbit.shot.ma", "//Maya ASCII 2018 scene\nrequires maya \"2018\";\n");
    prompts.files = {scene};
    Select({g->ID()});
    Act(MediaActions::CameraTracking)->trigger();
    EXPECT_EQ(prompts.asked.back().file.caption, "Import 3D Camera Tracking Data");
    EXPECT_EQ(prompts.asked.back().file.filter, "3D Scene Files (*.ma);;");
    EXPECT_EQ(RecentFolder(), dir.path());
    // The dialog is opened without blocking, so the trigger has returned and the dialog can be
    // looked up among the tree's children.
    auto* dialog = tree->findChild<oxel::ui::common::CameraTrackingDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->NameField()->text(), "orbit") << "the scene's base name";

    // The dialog's record with footage, as the scene reader fills it.
    oxel::ui::common::CameraTrackingFactory::FileInfo info("Orbit", 25.0, 0, 6000, dir.filePath("clip.avi"));
    info.filePath = scene;
    // The spy has to be connected before the import, as it records only signals sent after that.
    QSignalSpy opened(document->GetSignalSlotController().get(),
                      &SignalSlotController::SignalOpenComposition);
    const int steps = Stack().index();
    // The record is handed over directly, so this part doesn't depend on the open dialog or on
    // reading the scene.
    actions->SlotImportCameraTrackingFromDialog(info);
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), "Add New 3D Camera Tracking Data");
    // The footage comes before the shot, whose front layer refers to it by ID.
    ASSERT_EQ(g->Assets().Count(), 3u) << "the plane, the footage, the shot";
    const auto footage = std::dynamic_pointer_cast<project::MediaAsset>(g->Assets()[1].lock());
    const auto made = std::dynamic_pointer_cast<project::CompositionAsset>(g->Assets()[2].lock());
    ASSERT_TRUE(footage && made);
    EXPECT_EQ(Narrow(made->Name()), "Orbit");
    ASSERT_GE(made->Layers().Count(), 1u);
    // Layer 0 is the front one, so the footage lies before whatever else the import puts into the
    // shot.
    const auto front = std::dynamic_pointer_cast<project::AssetLayer>(made->Layers()[0]);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->AssetID(), footage->ID());
    // The layer's end is the footage's length counted at the shot's rate. The fixed 10 below
    // guards against both sides of this comparison being wrong in the same way.
    EXPECT_EQ(front->EndFrame(), footage->VideoStream()->FrameCount(made->Settings().FrameRate()));
    EXPECT_EQ(front->EndFrame(), 10);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<KtID>(), made->ID());
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{names(made->ID())});
    delete dialog;
}

TEST_F(ActionsTest, ANonSceneFileStillOpensTheDialogAndOnlyItsEndSaysSo) {
    // The suffix passes the chooser's filter, but the text has no scene head.
    const QString scene = WriteTextFile("notes.ma", "hello\n");
    prompts.files = {scene};
    Act(MediaActions::CameraTracking)->trigger();
    auto* dialog = tree->findChild<oxel::ui::common::CameraTrackingDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The one entry is the file chooser itself, so the warning checked later is the second.
    EXPECT_EQ(prompts.asked.size(), 1u) << "nothing said yet";
    const std::size_t count = project->Assets().All().Count();
    const int steps = Stack().index();
    // The content is judged only when the user confirms; the refusal then leaves neither an asset
    // nor an undo step.
    dialog->CreateButton()->click();
    ASSERT_EQ(prompts.Lines().size(), 2u);
    EXPECT_EQ(prompts.Lines()[1],
              "warning|" + PromptTitle().toStdString() + "|The file is not a 3D scene file in text form.");
    EXPECT_EQ(project->Assets().All().Count(), count);
    EXPECT_EQ(Stack().index(), steps);
}

TEST_F(ActionsTest, OpenFileLocationHandsTheFileManagerThePathAsItIs) {
    // A space and a semicolon would break a path that is put unquoted into a command line, so the
    // name shows whether it is passed on untouched.
    const QString odd = dir.filePath("a b;c.avi");
    ASSERT_TRUE(QFile::copy(dir.filePath("clip.avi"), odd));
    const project::MediaAssetPtr asset = ImportClip(odd);
    std::vector<QString> shown;
    // The replacement holds a reference to a local list and would apply to later callers too. It
    // is therefore taken back right after the loop, with no assertion between that could leave the
    // test early.
    shell::ReplaceShowInFileManager([&](const QString& path) { shown.push_back(path); });
    for (const KtID& id : {asset->ID(), still->ID(), plane->ID()}) {
        Select({id});
        Act(MediaActions::OpenFileLocation)->trigger();
    }
    shell::ReplaceShowInFileManager({});
    EXPECT_EQ(shown, (std::vector<QString>{odd, dir.filePath("still.png")})) << "nothing for a plane";
}

TEST_F(ActionsTest, NewFoldersOnlyInFolderGroupingAndTypeGroupsKeepTheirNames) {
    Select({still->ID()});
    const int steps = Stack().index();
    Act(MediaActions::Folder)->trigger();
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), "Insert Folder ('New Folder')");
    // G and the new folder: the selected still stands for its folder F, which becomes the target.
    ASSERT_EQ(f->Folders().Count(), 2u);
    const project::BinFolderPtr made = f->Folders()[1];
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{names(made->ID())});
    auto* row = static_cast<BinFolderTreeWidget*>(tree->WidgetByID(made->ID()));
    EXPECT_FALSE(row->NameEditor()->isReadOnly()) << "named in place";

    SetPanel(DataFieldMediaPanelGroupMode, 1000);
    Act(MediaActions::Folder)->trigger();
    // The count of steps is compared with the one after the first folder, so a refused command
    // leaves no trace on the stack.
    EXPECT_EQ(Stack().index(), steps + 1) << "no folders among type groups";
    const KtID group = tree->TypeGroupID(DataTypeImageAsset);
    Select({group});
    Act(MediaActions::Rename)->trigger();
    // The rename action may be triggered on a type group, but its name field has to stay locked,
    // unlike that of the new folder above.
    EXPECT_TRUE(static_cast<BinFolderTreeWidget*>(tree->WidgetByID(group))->NameEditor()->isReadOnly());
}

TEST_F(ActionsTest, FoldersStopAtTheDeepestLevelAProjectFileHoldsAndTheUserIsTold) {
    // Each New Folder goes into the folder made before, which it selects; G lies at level 2.
    Select({g->ID()});
    project::BinFolderPtr parent, deepest = g;
    // Starts at 3 because the first folder made inside G is one level below it. Each round depends
    // on the selection left by the round before, which is why that selection is asserted.
    for (int level = 3; level <= kMaxBinFolderLevel; ++level) {
        Act(MediaActions::Folder)->trigger();
        ASSERT_EQ(deepest->Folders().Count(), 1u) << "at level " << level;
        // Remembers the folder one level up, which is needed again after the undo at the end.
        parent = deepest;
        deepest = deepest->Folders()[0];
        ASSERT_EQ(SelectedNames(), std::vector<std::string>{names(deepest->ID())});
    }
    ASSERT_EQ(FolderLevel(model, deepest), kMaxBinFolderLevel);
    // The deepest allowed level itself is reached without a warning; only the next one is refused.
    ASSERT_TRUE(prompts.asked.empty());
    const std::string refused = "warning|" + PromptTitle().toStdString() + "|The folder cannot go there.";

    const int steps = Stack().index();
    Act(MediaActions::Folder)->trigger();
    EXPECT_EQ(deepest->Folders().Count(), 0u);
    EXPECT_EQ(Stack().index(), steps);
    ASSERT_EQ(prompts.Lines(), std::vector<std::string>{refused});
    // The message names the limit, so the user learns how deep folders may go.
    EXPECT_TRUE(prompts.asked[0].box.informativeText.contains(QString::number(kMaxBinFolderLevel)));

    // A pasted folder and folders dropped on the deepest row are refused the same way.
    Select({f->ID()});
    Act(MediaActions::Copy)->trigger();
    ASSERT_TRUE(kittest::WaitFor([&] { return Act(MediaActions::Paste)->isEnabled(); }));
    Select({deepest->ID()});
    Act(MediaActions::Paste)->trigger();
    // The drop event keeps only a pointer to this data, so it has to live until the handler has
    // returned.
    QMimeData dragged;
    dragged.setData(MediaTreeMimeType(), MediaTransfer::CreateDragData({f}, {}));
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    // Calls the handler directly with a made-up event, which spares the test a real drag with the
    // mouse.
    tree->SlotFolderDropEvent(&drop, deepest->ID());
    EXPECT_EQ(deepest->Folders().Count(), 0u);
    EXPECT_EQ(Stack().index(), steps);
    // One warning each for the new folder, the paste and the drop, all with the same words.
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>(3, refused));

    // Undo takes the deepest folder away; in its parent there is room for one again.
    Processor().Undo();
    // The level is -1 once the folder is out of the project; the pointer held here still keeps the
    // object itself alive.
    ASSERT_EQ(FolderLevel(model, deepest), -1);
    Select({parent->ID()});
    Act(MediaActions::Folder)->trigger();
    EXPECT_EQ(parent->Folders().Count(), 1u);
    EXPECT_EQ(FolderLevel(model, parent->Folders()[0]), kMaxBinFolderLevel);
    // Still the three earlier warnings: the last folder was accepted in silence.
    EXPECT_EQ(prompts.Lines().size(), 3u);
}

TEST_F(ActionsTest, DuplicateCopiesBesideTheOriginalsAndReloadShowsTheTimelineAgain) {
    // The two lie in different folders, G in F and the clip in the root, so a copy put into one
    // common target would show in the counts.
    Select({g->ID(), clip->ID()});
    const int steps = Stack().index();
    Act(MediaActions::Duplicate)->trigger();
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), "Duplicate items");
    EXPECT_EQ(f->Folders().Count(), 2u) << "G's copy beside G";
    EXPECT_EQ(Root().Assets().Count(), 3u) << "the clip's copy beside it";
    EXPECT_EQ(tree->selectedItems().size(), 3) << "the folder copy, its plane, the clip copy";

    // Says that the timeline currently shows a sequence, and so which screen Reload has to
    // refresh.
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                        oxel::ui::common::DataTypeSequence);
    Select({clip->ID()});
    // Removes the lines of the duplication, so that what follows comes from Reload.
    window.lines.clear();
    Act(MediaActions::Reload)->trigger();
    EXPECT_EQ(Stack().index(), steps + 1) << "no undo step";
    ASSERT_FALSE(window.lines.empty());
    EXPECT_EQ(window.lines.back(), "sequence 1200 Sequence field 1203");
}

TEST_F(ActionsTest, TheNewItemWindowsMakeTheirAssetInTheTarget) {
    QSignalSpy opened(document->GetSignalSlotController().get(),
                      &SignalSlotController::SignalOpenComposition);
    Select({g->ID()});
    Act(MediaActions::Plane)->trigger();
    auto* planeWindow = tree->findChild<oxel::ui::common::PlaneSettingsDialog*>();
    ASSERT_NE(planeWindow, nullptr);
    EXPECT_EQ(planeWindow->windowModality(), Qt::WindowModal);
    // The window is only shown and not waited for, so the plane is made by this click.
    planeWindow->OkButton()->click();
    EXPECT_EQ(g->Assets().Count(), 2u);
    delete planeWindow;

    Select({clip->ID()});
    // The shot is made from the selected clip, and the window has to be confirmed before anything
    // is added.
    Act(MediaActions::MakeCompositeShot)->trigger();
    auto* shotWindow = tree->findChild<oxel::ui::common::CompositionSettingsDialog*>();
    ASSERT_NE(shotWindow, nullptr);
    EXPECT_EQ(shotWindow->NameField()->text(), "Composite Shot 2")
        << "a made shot proposes its own name, numbered after the project's one shot";
    // Taken with the window already open, so the step found at this index is the one its OK button
    // pushed.
    const int steps = Stack().index();
    shotWindow->OkButton()->click();
    EXPECT_EQ(Stack().text(steps), "Make Composite Shot");
    ASSERT_EQ(opened.count(), 1);
    // The window has to be gone before the next lookup, which searches by type and could otherwise
    // return this one again.
    delete shotWindow;

    Act(MediaActions::CompositeShot)->trigger();
    shotWindow = tree->findChild<oxel::ui::common::CompositionSettingsDialog*>();
    ASSERT_NE(shotWindow, nullptr);
    shotWindow->OkButton()->click();
    // A new shot opens in the same way as one made from a clip, so the signal count rises from 1
    // to 2.
    EXPECT_EQ(opened.count(), 2);
    delete shotWindow;
}

TEST_F(ActionsTest, RelinkAsksOnlyForAMissingFile) {
    const project::MediaAssetPtr gone = ImportClip(dir.filePath("gone.avi"));
    // The clip's file exists, so the action does nothing even when it is triggered without the
    // menu, which doesn't offer it here.
    Select({clip->ID()});
    Act(MediaActions::Relink)->trigger();
    EXPECT_TRUE(prompts.asked.empty());
    Select({gone->ID()});
    Act(MediaActions::Relink)->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, apptest::ScriptedPrompts::Asked::File);
}

TEST_F(ActionsTest, SelectAllAndCollapseAll) {
    Act(MediaActions::SelectAll)->trigger();
    // The tree keeps rows for the type groups in folder grouping too, and selecting all must pass
    // over them.
    EXPECT_EQ(tree->selectedItems().size(), 6) << "F, G and the four assets; not the hidden type groups";
    Act(MediaActions::CollapseAll)->trigger();
    // Read from the project and not from the rows: collapsing has to reach the folders' stored
    // state, which the constructor had set to open.
    EXPECT_FALSE(f->IsExpanded());
    EXPECT_FALSE(g->IsExpanded());
}

// The clipboard of the display carries a copy from this process to another.
TEST_F(ActionsTest, AnotherProcessPastesWhatThisOneCopied) {
    // The other process builds the same fixture with its own plane, so only a changed name proves
    // that the pasted one came from here.
    plane->SetName(L"Copied plane");
    Select({plane->ID()});
    Act(MediaActions::Copy)->trigger();
    QTemporaryDir output;
    // Starts this same program again with a filter for the one disabled test, and sets the
    // variable that keeps that run's constructor from emptying the shared clipboard.
    apptest::ChildProgram child(QCoreApplication::applicationFilePath().toStdString(),
                                {"--gtest_filter=ActionsTest.DISABLED_PastesWhatAnotherProcessCopied",
                                 "--gtest_also_run_disabled_tests"},
                                {{kClipboardChild, "1"}}, output.path().toStdString());
    std::optional<int> code;
    // The copy is served from this process's event loop while the other one asks for it.
    for (int i = 0; i < 600 && !code; ++i) {
        // Waits in steps of 50 ms while handling events, 600 times at most, which is about 30
        // seconds. A blocking wait would stop this process from serving the data the other one
        // asks for.
        QTest::qWait(50);
        // Asks without waiting whether the child has ended, so the pause stays with the event
        // loop.
        code = child.Wait(0);
    }
    ASSERT_TRUE(code) << "the other process never ended";
    // The child's own output is added to the message, as its failed checks would not be seen here
    // otherwise.
    EXPECT_EQ(*code, 0) << child.Output() << child.Errors();
}

// The prefix keeps this test out of ordinary runs, where no other process has left a copy; the
// test above starts it by name.
TEST_F(ActionsTest, DISABLED_PastesWhatAnotherProcessCopied) {
    // Polls for up to 10 seconds, which lies within the time the parent is ready to serve the
    // data. The format is checked too, so other content on the clipboard doesn't end the wait.
    ASSERT_TRUE(kittest::WaitFor(
        [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data != nullptr && data->hasFormat(MediaTreeMimeType());
        },
        10000));
    EXPECT_TRUE(Act(MediaActions::Paste)->isEnabled());
    tree->clearSelection();
    Act(MediaActions::Paste)->trigger();
    // A paste appends to the project's list, so the last asset is the pasted one.
    const project::AssetPtr pasted = project->Assets().All().Back();
    EXPECT_EQ(Narrow(pasted->Name()), "Copied plane");
    EXPECT_EQ(pasted->Type(), project::AssetType::SolidAsset);
}

} // namespace
