// The user's work with the media tree over the fixture's real bin, on the X server: the selection
// and what it tells the preview, the rubber band from the rows' margins, drags out of the tree,
// drops on the tree and on the panel's two buttons, the property windows and their results.

#include "PanelTestSupport.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "WidgetTestSupport.h"

#include <media/AbstractMediaWidget.h>
#include <media/AssetTreeWidgets.h>
#include <media/BinFolderTreeWidget.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/Button.h>
#include <kit/LineEdit.h>
#include <model/AssetQueries.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>

#include <QDomDocument>
#include <QMimeData>
#include <QPushButton>
#include <QRubberBand>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>

namespace {

using namespace paneltest;

// Gives the test the view's own drag start.
class Tree : public MediaTreeWidget {
public:
    using MediaTreeWidget::MediaTreeWidget;
    // Offers both actions, so the drag test can check that both arrive as the supported ones and
    // that moving is the default.
    void StartDrag() { startDrag(Qt::CopyAction | Qt::MoveAction); }
};

// Puts the tree and the panel's two buttons into one window. The helpers build drag events and
// send them straight to a widget, so no real drag runs; tests then read the outcome from the
// selection, the undo stack, the log or a signal spy.
class TreeInteractionTest : public PanelFixture {
protected:
    TreeInteractionTest() {
        host.window.resize(440, 640);
        tree = MakeTree<Tree>(&host.window, QRect(10, 10, 400, 500));
        // The buttons have no drop code of their own here: accepting drops makes Qt deliver the
        // drag events, and the event filter lets the tree answer them.
        for (QPushButton** button : {&trash, &newFolder}) {
            *button = new QPushButton(&host.window);
            (*button)->setAcceptDrops(true);
            (*button)->installEventFilter(tree);
        }
        trash->setObjectName("MediaPanelTrashButton");
        newFolder->setObjectName("MediaPanelNewFolderButton");
        trash->setGeometry(10, 560, 80, 25);
        newFolder->setGeometry(100, 560, 80, 25);
        // EXPECT_TRUE is used because the ASSERT macros cannot return from a constructor.
        EXPECT_TRUE(kittest::ShowExposed(host.window));
        QCoreApplication::processEvents();
        // Building and showing the tree may already have logged notices. Clearing comes after the
        // events are processed, so that a test reads what it caused itself.
        log.clear();
    }
    ~TreeInteractionTest() override {
        // The tree goes first, while the base fixture with the model is still alive, since base
        // classes are destroyed after this body has run.
        delete tree;
        // Objects given to deleteLater wait for an event loop, and none runs between tests, so
        // their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TreeWidgetItem* Row(const KtID& id) const { return tree->ItemByID(id); }
    QRect RectOf(const KtID& id) const { return tree->visualItemRect(Row(id)); }
    // Content and Margin are two points at the same height in one row: its centre, and a point 10
    // pixels from the viewport's left edge. The tree treats a press, a double click or a drag of
    // items differently at the two.
    QPoint Content(const KtID& id) const { return RectOf(id).center(); }
    QPoint Margin(const KtID& id) const { return QPoint(10, RectOf(id).center().y()); }
    // 10 pixels above the viewport's lower edge. It is empty space as long as the rows end above
    // it, so a test that adds many rows would have to look again.
    QPoint Empty() const { return QPoint(200, tree->viewport()->height() - 10); }
    // The value is stored first and the notice sent by hand afterwards, so whoever reacts to the
    // notice reads the new value.
    void SetPanel(DataField field, int value) {
        project->Metadata().SetIntegerValue(project->ID(), field, value);
        model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), field, 1, QVariant());
    }
    void Select(std::initializer_list<KtID> ids) {
        tree->clearSelection();
        for (const KtID& id : ids)
            Row(id)->setSelected(true);
    }
    // Sorted, so expected lists are written in alphabetical order and do not depend on the order
    // of selecting. Rows the fixture has no name for come out as # and the start of their
    // identifier.
    std::vector<std::string> Selected() const {
        std::vector<std::string> out;
        for (QTreeWidgetItem* item : tree->selectedItems())
            out.push_back(names(static_cast<TreeWidgetItem*>(item)->ID()));
        std::sort(out.begin(), out.end());
        return out;
    }
    QWidget* Viewport() const { return tree->viewport(); }
    // Both copying and moving are offered, so the action read back through the pointer is the one
    // the target chose. It is filled in whether or not the drag is accepted.
    bool Enter(QWidget* target, const QMimeData& data, const QPoint& at, Qt::DropAction* action = nullptr) {
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        if (action != nullptr)
            *action = event.dropAction();
        return event.isAccepted();
    }
    // Moves and drops reach the widget that took the drag's entry, as in a real drag.
    bool Move(QWidget* target, const QMimeData& data, const QPoint& at, Qt::DropAction* action = nullptr) {
        // The result of the entry is ignored on purpose: a target that refuses it still gets the
        // move, and the answer returned is the one to the move.
        Enter(target, data, at);
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        if (action != nullptr)
            *action = event.dropAction();
        return event.isAccepted();
    }
    bool Drop(QWidget* target, const QMimeData& data, const QPoint& at, Qt::DropAction action) {
        Enter(target, data, at);
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Stands for the user's choice between moving and copying; without it the event would
        // carry the action Qt derives from the offered ones.
        event.setDropAction(action);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    std::unique_ptr<QMimeData> TreeData(const QList<project::BinFolderPtr>& folders,
                                        const QList<project::AssetPtr>& assets) const {
        auto data = std::make_unique<QMimeData>();
        data->setData(MediaTreeMimeType(), MediaTransfer::CreateDragData(folders, assets));
        return data;
    }
    // Only turns the paths into URLs and creates nothing on disk, so a test that needs a readable
    // file has to write it first.
    std::unique_ptr<QMimeData> Files(const QStringList& paths) const {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }
    std::vector<std::string> PreviewNotices() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match at the start of a line only, so this is a
        // test for the prefix.
        for (const std::string& line : log)
            if (line.rfind("changed 2203 ", 0) == 0)
                out.push_back(line);
        return out;
    }

    // As a member it is built before the constructor's body uses it and destroyed after the
    // destructor's body has deleted the tree. The two buttons are children of its window and go
    // with it.
    kittest::BackgroundWindow host{QSize(440, 640)};
    Tree* tree = nullptr;
    QPushButton* trash = nullptr;
    QPushButton* newFolder = nullptr;
};

TEST_F(TreeInteractionTest, ASingleMediaFileOrStillTellsThePreviewToShowItAnythingElseToShowNothing) {
    struct Case {
        std::string name;
        std::vector<KtID> rows;
        std::string shown; // the asset's name for 1600, empty for 1602
    };
    // Changing the folder alone does not go through the model, so the notices that follow tell the
    // tree about the new state.
    f->SetExpanded(true);
    g->SetExpanded(true);
    model->NotifyDataChanged(DataTypeBinFolder, f->ID(), DataFieldFolderExpanded, 1, QVariant());
    model->NotifyDataChanged(DataTypeBinFolder, g->ID(), DataFieldFolderExpanded, 1, QVariant());
    const std::vector<Case> cases = {
        {"a clip", {clip->ID()}, "Clip"}, {"a still", {still->ID()}, "Still"},
        {"a plane", {plane->ID()}, ""},   {"a composite shot", {shot->ID()}, ""},
        {"a folder", {f->ID()}, ""},      {"two files", {clip->ID(), still->ID()}, ""},
    };
    for (const Case& c : cases) {
        tree->clearSelection();
        // Cleared after the selection is emptied, so the notice for the empty selection cannot
        // pass for the result of the case.
        log.clear();
        for (const KtID& id : c.rows)
            Row(id)->setSelected(true);
        const std::vector<std::string> notices = PreviewNotices();
        ASSERT_FALSE(notices.empty()) << c.name;
        // Rows are selected one by one, so several notices can arrive. For the two files the clip
        // alone may be announced first; what counts is the state after the last row.
        const std::string& last = notices.back();
        if (c.shown.empty()) {
            EXPECT_NE(last.find(" 1602 mode 1"), std::string::npos) << c.name << ": " << last;
            // The log prints an identifier it has no name for with a #, so the notice to show
            // nothing must not carry that of the plane, shot or folder just selected.
            EXPECT_NE(last.find(" #"), std::string::npos) << "an identifier that names nothing: " << last;
        } else {
            EXPECT_EQ(last, "changed 2203 " + c.shown + " 1600 mode 1") << c.name;
        }
        for (const KtID& id : c.rows)
            EXPECT_TRUE(tree->WidgetByID(id)->IsSelected()) << c.name;
        // The shot's row serves as the control: it must not look selected except in the case that
        // selects it.
        EXPECT_FALSE(tree->WidgetByID(shot->ID())->IsSelected() && c.rows.front() != shot->ID()) << c.name;
    }
}

TEST_F(TreeInteractionTest, ARubberBandStartsInARowsMarginAndKeepsCtrlSelectionsOnlyWithCtrl) {
    // While it lives, drags the tree starts are recorded in its list, which lets the test show
    // that a press in the margin started none.
    apptest::ScriptedRunner runner;
    Select({shot->ID()});
    // A press in the clip row's margin: no drag, the old selection cleared, the row disabled until
    // the first move.
    Mouse(Viewport(), QEvent::MouseButtonPress, Margin(clip->ID()), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(Row(clip->ID())->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(tree->RubberBand()->isVisible());
    // The band now reaches from the clip's margin to the middle of the shot's row and picks up
    // just these two.
    const QPoint below(200, RectOf(shot->ID()).center().y());
    Mouse(Viewport(), QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(Row(clip->ID())->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Clip", "Shot"}));
    // Back up: the shot leaves the band and its selection.
    Mouse(Viewport(), QEvent::MouseMove, QPoint(200, RectOf(clip->ID()).center().y()), Qt::NoButton,
          Qt::LeftButton);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Clip"}));
    Mouse(Viewport(), QEvent::MouseButtonRelease, QPoint(200, RectOf(clip->ID()).center().y()),
          Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(tree->RubberBand()->isVisible());
    EXPECT_TRUE(runner.drags.empty());

    // With Ctrl the earlier selection stays, and rows swept out of the band stay selected.
    Select({shot->ID()});
    // The same press without Ctrl emptied the selection above; with Ctrl the shot stays selected.
    Mouse(Viewport(), QEvent::MouseButtonPress, Margin(f->ID()), Qt::LeftButton, Qt::LeftButton,
          Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Shot"}));
    Mouse(Viewport(), QEvent::MouseMove, QPoint(200, RectOf(clip->ID()).center().y()), Qt::NoButton,
          Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Clip", "F", "Shot"}));
    // The clip is outside the band again. Without Ctrl the shot lost its selection in the same
    // situation, but here the clip keeps it.
    Mouse(Viewport(), QEvent::MouseMove, QPoint(200, RectOf(f->ID()).center().y()), Qt::NoButton,
          Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Clip", "F", "Shot"}));
    Mouse(Viewport(), QEvent::MouseButtonRelease, QPoint(200, RectOf(f->ID()).center().y()), Qt::LeftButton,
          Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(Row(f->ID())->flags() & Qt::ItemIsEnabled);

    // A press on a row's content selects it and draws no band.
    Mouse(Viewport(), QEvent::MouseButtonPress, Content(clip->ID()), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(tree->RubberBand()->isVisible());
    Mouse(Viewport(), QEvent::MouseButtonRelease, Content(clip->ID()), Qt::LeftButton, Qt::NoButton);
    // The press had no Ctrl, so it also replaced the three rows left selected by the band.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Clip"}));
}

TEST_F(TreeInteractionTest, DoubleClickingEmptySpaceOrAMarginAsksForMedia) {
    QSignalSpy asked(tree, &MediaTreeWidget::SignalAddMedia);
    // Each point gets press, release, double click and release, the order in which Qt reports a
    // real double click. Of the three points the empty space and the margin ask for media and the
    // row's content does not, which gives 2.
    for (const QPoint& at : {Empty(), Margin(clip->ID()), Content(clip->ID())}) {
        Mouse(Viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(Viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        Mouse(Viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(Viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_EQ(asked.count(), 2);
}

TEST_F(TreeInteractionTest, ASelectionIsCollectedOnceWhateverCoversItTwice) {
    struct Case {
        std::string name;
        std::vector<KtID> rows;
        bool byType;
        std::vector<std::string> folders, assets;
    };
    // A selected folder stands for all that lies below it, at any depth, so its contents are not
    // listed again. A type group is no folder: it adds its assets to the list, and one that is
    // also selected by itself still appears once.
    const std::vector<Case> cases = {
        {"a folder and its still", {f->ID(), still->ID()}, false, {"F"}, {}},
        {"a folder and its sub-folder's plane", {f->ID(), plane->ID()}, false, {"F"}, {}},
        {"a folder and its sub-folder", {f->ID(), g->ID()}, false, {"F"}, {}},
        {"a sub-folder and an asset elsewhere", {g->ID(), clip->ID()}, false, {"G"}, {"Clip"}},
        {"assets only", {still->ID(), shot->ID()}, false, {}, {"Still", "Shot"}},
        {"a type group and its still",
         {tree->TypeGroupID(DataTypeImageAsset), still->ID()},
         true,
         {},
         {"Still"}},
        {"a type group and another asset",
         {tree->TypeGroupID(DataTypeSolidAsset), clip->ID()},
         true,
         {},
         {"Plane", "Clip"}},
    };
    for (const Case& c : cases) {
        // The grouping is switched before the rows are looked up, since a group's row belongs to
        // the grouping by type and the folders' rows to the other.
        SetPanel(DataFieldMediaPanelGroupMode, c.byType ? 1000 : 1001);
        tree->clearSelection();
        for (const KtID& id : c.rows)
            Row(id)->setSelected(true);
        QList<project::BinFolderPtr> folders;
        QList<project::AssetPtr> assets;
        tree->CollectSelection(folders, assets);
        std::vector<std::string> folderNames, assetNames;
        for (const auto& folder : folders)
            folderNames.push_back(names(folder->ID()));
        for (const auto& asset : assets)
            assetNames.push_back(names(asset->ID()));
        // The order of the assets is left open by sorting both sides. The folder lists hold one
        // name at most and need no sorting.
        std::sort(assetNames.begin(), assetNames.end());
        std::vector<std::string> expected = c.assets;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folderNames, c.folders) << c.name;
        EXPECT_EQ(assetNames, expected) << c.name;
    }
}

TEST_F(TreeInteractionTest, ADragOutCarriesTheCollectedItemsAndNothingWithTheRightButtonHeld) {
    // The recorded drag takes the place of a real one, which would wait for the user to let go.
    apptest::ScriptedRunner runner;
    QSignalSpy ended(document->GetSignalSlotController().get(),
                     &SignalSlotController::SignalExternalDragComplete);
    // Buttons an earlier test left held in the application's state are let go first.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (QGuiApplication::mouseButtons() & button)
            QTest::mouseRelease(host.window.windowHandle(), button, Qt::NoModifier, QPoint(5, 600));
    // The tree looks at the application's own button state when it starts a drag, so a button
    // still held would spoil both halves of this test.
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    // The still lies in F and is selected as well, so the payload must carry it inside F and not a
    // second time beside the clip.
    Select({f->ID(), still->ID(), clip->ID()});
    tree->StartDrag();
    ASSERT_EQ(runner.drags.size(), 1u);
    const auto& drag = runner.drags.front();
    EXPECT_EQ(drag.supported, Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(drag.defaultAction, Qt::MoveAction);
    ASSERT_EQ(drag.data.count(MediaTreeMimeType()), 1u);
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(drag.data.at(MediaTreeMimeType())));
    const QDomElement folders = xml.documentElement().firstChildElement("Folders");
    const QDomElement top = folders.firstChildElement("BinFolder");
    EXPECT_EQ(top.attribute("ID").toStdString(), f->ID().ToStdString());
    EXPECT_TRUE(top.nextSiblingElement("BinFolder").isNull()) << "F once, with G inside it";
    // This takes the Assets element directly under the root. The still is listed in the one inside
    // F's element and so does not count here.
    const QDomNodeList assets = xml.documentElement().firstChildElement("Assets").elementsByTagName("Asset");
    ASSERT_EQ(assets.size(), 1) << "the still goes with F";
    EXPECT_EQ(assets.at(0).toElement().attribute("ID").toStdString(), clip->ID().ToStdString());
    EXPECT_EQ(ended.count(), 1) << "whatever the outcome";

    // The right button held: no drag at all.
    QTest::mousePress(host.window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(5, 600));
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::RightButton);
    tree->StartDrag();
    QTest::mouseRelease(host.window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(5, 600));
    EXPECT_EQ(runner.drags.size(), 1u);
    // The signal belongs to a drag that took place; one that was not started does not announce an
    // end.
    EXPECT_EQ(ended.count(), 1);

    // Nothing selected: nothing to drag.
    tree->clearSelection();
    tree->StartDrag();
    EXPECT_EQ(runner.drags.size(), 1u);
}

TEST_F(TreeInteractionTest, NewAssetsGoIntoTheFolderThatIsOrHoldsTheWholeSelection) {
    struct Case {
        std::string name;
        std::vector<KtID> rows;
        int group;
        QString search;
        std::string target;
    };
    // The target is the one folder that is, or directly holds, everything selected. The still in F
    // and the plane in G give the root although G lies inside F, because no common ancestor is
    // looked for. Grouping by media and searching give the root too.
    const std::vector<Case> cases = {
        {"nothing", {}, 1001, "", "-"},
        {"a folder", {g->ID()}, 1001, "", "G"},
        {"an asset of F", {still->ID()}, 1001, "", "F"},
        {"F and its still", {f->ID(), still->ID()}, 1001, "", "F"},
        {"assets of F and G", {still->ID(), plane->ID()}, 1001, "", "-"},
        {"a root asset and one of F", {clip->ID(), still->ID()}, 1001, "", "-"},
        {"grouped by media", {still->ID()}, 1000, "", "-"},
        {"while searching", {still->ID()}, 1001, "Sti", "-"},
    };
    for (const Case& c : cases) {
        SetPanel(DataFieldMediaPanelGroupMode, c.group);
        tree->SetSearchText(c.search);
        // The selection is made last, after the grouping and the search text, since both can
        // change which rows there are.
        Select({});
        for (const KtID& id : c.rows)
            Row(id)->setSelected(true);
        const project::BinFolderPtr target = tree->TargetFolder();
        // A null target means the root. It is turned into a null identifier, which is written as a
        // dash in the table.
        EXPECT_EQ(names(target ? target->ID() : KtID()), c.target) << c.name;
    }
}

TEST_F(TreeInteractionTest, TheViewportTakesBinItemsOnlyOverEmptySpaceInFolderGroupingAndFilesAlways) {
    const auto items = TreeData({}, {still});
    const auto files = Files({dir.filePath("x.txt"), dir.filePath("b.MP4")});
    const auto text = Files({dir.filePath("x.txt")});
    QMimeData words;
    words.setText("clip");
    Qt::DropAction action = Qt::IgnoreAction;
    EXPECT_TRUE(Enter(Viewport(), *items, Empty()));
    EXPECT_TRUE(Enter(Viewport(), *files, Empty(), &action));
    // The event offers moving as well, but files from outside are copied in, so the tree settles
    // on copying.
    EXPECT_EQ(action, Qt::CopyAction);
    // A drag of local files is taken whatever their kinds: its drop says why it leaves those not read.
    EXPECT_TRUE(Enter(Viewport(), *text, Empty())) << "no importable file, but one to tell of";
    EXPECT_FALSE(Enter(Viewport(), words, Empty()));

    struct Case {
        std::string name;
        const QMimeData* data;
        QPoint at;
        QString search;
        bool accepted;
    };
    // For bin items a margin counts as empty space while a row's content does not, and a search
    // refuses them altogether. Files are taken in each of these places.
    const std::vector<Case> cases = {
        {"items over empty space", items.get(), Empty(), "", true},
        {"items over a margin", items.get(), Margin(clip->ID()), "", true},
        {"items over a row", items.get(), Content(clip->ID()), "", false},
        {"items while searching", items.get(), Empty(), "i", false},
        {"files over a row", files.get(), Content(clip->ID()), "", true},
        {"files while searching", files.get(), Empty(), "i", true},
        {"text", &words, Empty(), "", false},
    };
    for (const Case& c : cases) {
        tree->SetSearchText(c.search);
        // The points in the table were measured before any search. A search can change the rows,
        // so its cases measure the empty point again.
        const QPoint at = c.search.isEmpty() ? c.at : Empty();
        Qt::DropAction moved = Qt::IgnoreAction;
        EXPECT_EQ(Move(Viewport(), *c.data, at, &moved), c.accepted) << c.name;
        // The overlay has to follow the latest answer: a refused move must also hide what an
        // accepted one before it has shown.
        EXPECT_EQ(tree->IsOverlayShown(), c.accepted) << c.name;
        if (c.accepted && c.data == files.get()) {
            EXPECT_EQ(moved, Qt::CopyAction) << c.name;
        }
    }
    tree->SetSearchText("");
    QDragLeaveEvent leave;
    QApplication::sendEvent(Viewport(), &leave);
    EXPECT_FALSE(tree->IsOverlayShown());
}

TEST_F(TreeInteractionTest, DroppingOnEmptySpaceMovesOrCopiesToTheRootAndImportsFiles) {
    const int steps = Stack().index();
    EXPECT_TRUE(Drop(Viewport(), *TreeData({}, {still}), Empty(), Qt::MoveAction));
    EXPECT_TRUE(still->ParentFolderID().IsNull());
    EXPECT_EQ(Stack().index(), steps + 1);
    // The fixture has four assets: the clip, the still, the plane and the shot. Moving the still
    // left that number alone, so the copy of the clip makes five.
    EXPECT_TRUE(Drop(Viewport(), *TreeData({}, {clip}), Empty(), Qt::CopyAction));
    EXPECT_EQ(project->Assets().All().Count(), 5u) << "a copy of the clip";
    EXPECT_EQ(Selected().size(), 1u) << "the copy is selected";
    EXPECT_NE(static_cast<TreeWidgetItem*>(tree->selectedItems().front())->ID(), clip->ID());

    // Really written to disk, since it is the one file of the drop that is to be imported.
    const QString tone = WriteWavFile("tone.wav");
    // Must exist before the drop: it collects the warning as a line of text, where a real message
    // box would wait for an answer.
    apptest::ScriptedPrompts prompts;
    EXPECT_TRUE(
        Drop(Viewport(),
             *Files({dir.filePath("film.mkv"), tone, dir.filePath("notes.txt"), dir.filePath("song.FLAC")}),
             Empty(), Qt::MoveAction));
    ASSERT_EQ(project->Assets().All().Count(), 6u) << "the sound only, whatever the drop action";
    EXPECT_EQ(
        prompts.Lines(),
        std::vector<std::string>{"warning|" + PromptTitle().toStdString() + "|" +
                                 KindsNotReadMessage({"film.mkv", "notes.txt", "song.FLAC"}).toStdString()})
        << "the files left are named, once";
    EXPECT_TRUE(KindsNotReadMessage({"/a/film.mkv"})
                    .startsWith("These files were not imported: files of their "
                                "kinds are not read."));
    // The message shows bare file names without their folders, one to a line after an empty line.
    EXPECT_TRUE(KindsNotReadMessage({"/a/film.mkv", "/b/song.FLAC"}).endsWith("\n\nfilm.mkv\nsong.FLAC"));
    const project::AssetPtr imported = project->Assets().All().Back();
    EXPECT_EQ(Narrow(imported->Name()), "tone.wav");
    EXPECT_TRUE(imported->ParentFolderID().IsNull());
    // The import replaces the selection, so the copy of the clip chosen above is no longer part of
    // it.
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(static_cast<TreeWidgetItem*>(tree->selectedItems().front())->ID(), imported->ID());
}

TEST_F(TreeInteractionTest, TheTrashTakesTreeItemsOnlyAndTheNewFolderButtonFilesToo) {
    // The trash does not delete by itself as far as this test goes: the drop is turned into a
    // request, and the spy counts it.
    QSignalSpy remove(tree, &MediaTreeWidget::SignalRemoveSelection);
    const auto items = TreeData({}, {still});
    const QString tone = WriteWavFile("tone.wav");
    const auto files = Files({tone});
    Qt::DropAction action = Qt::IgnoreAction;
    EXPECT_TRUE(Enter(trash, *items, QPoint(5, 5), &action));
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_FALSE(Enter(trash, *files, QPoint(5, 5))) << "the trash takes nothing from the desktop";
    EXPECT_TRUE(Drop(trash, *items, QPoint(5, 5), Qt::MoveAction));
    EXPECT_EQ(remove.count(), 1);

    EXPECT_TRUE(Enter(newFolder, *files, QPoint(5, 5)));
    EXPECT_TRUE(Move(newFolder, *files, QPoint(5, 5), &action));
    EXPECT_EQ(action, Qt::CopyAction);
    const std::size_t folders = Root().Folders().Count();
    EXPECT_TRUE(Drop(newFolder, *files, QPoint(5, 5), Qt::CopyAction));
    ASSERT_EQ(Root().Folders().Count(), folders + 1);
    const project::BinFolderPtr made = Root().Folders().Back();
    // The expanded state is kept in the folder and shown by the row; both are checked, as one
    // could change without the other.
    EXPECT_TRUE(made->IsExpanded());
    EXPECT_TRUE(Row(made->ID())->isExpanded());
    ASSERT_EQ(made->Assets().Count(), 1u);
    const KtID sound = made->Assets()[0].lock()->ID();
    std::vector<KtID> selected;
    for (QTreeWidgetItem* item : tree->selectedItems())
        selected.push_back(static_cast<TreeWidgetItem*>(item)->ID());
    // The new folder and the sound inside it are both selected. The row can only be seen because
    // the folder was opened.
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_NE(std::find(selected.begin(), selected.end(), made->ID()), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), sound), selected.end());
    auto* folderRow = static_cast<BinFolderTreeWidget*>(tree->WidgetByID(made->ID()));
    EXPECT_FALSE(folderRow->NameEditor()->isReadOnly()) << "the new folder is being named";
    // Asking the window for its focus widget works even if the window is not the active one, which
    // a test run cannot count on.
    EXPECT_EQ(host.window.focusWidget(), folderRow->NameEditor())
        << "the selection did not take the focus away";
}

TEST_F(TreeInteractionTest, PropertyWindowsOpenWindowModalAndTheirResultIsOneEdit) {
    struct Case {
        std::string name;
        KtID id;
        std::string command;
    };
    const std::vector<Case> cases = {
        {"plane", plane->ID(), "Edit Plane Asset ('Renamed')"},
        {"composite shot", shot->ID(), "Edit Composite Shot ('Renamed')"},
        {"clip", clip->ID(), "Edit Media Asset ('Renamed')"},
        {"still", still->ID(), "Edit Image Asset ('Renamed')"},
    };
    f->SetExpanded(true);
    g->SetExpanded(true);
    model->NotifyDataChanged(DataTypeBinFolder, f->ID(), DataFieldFolderExpanded, 1, QVariant());
    model->NotifyDataChanged(DataTypeBinFolder, g->ID(), DataFieldFolderExpanded, 1, QVariant());
    for (const Case& c : cases) {
        // Two other rows are chosen first, so the check after the call shows that opening the
        // properties replaces the selection with the one asset.
        Select({clip->ID(), shot->ID()});
        tree->SlotShowAssetProperties(c.id);
        EXPECT_EQ(Selected(), std::vector<std::string>{names(c.id)}) << c.name;
        // The search takes the first window it finds below the tree, so the window of the previous
        // case has to be gone. That is why the loop deletes it at its end.
        auto* window = tree->findChild<FloatingWindow*>();
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(window->windowModality(), Qt::WindowModal) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name;
        LineEdit* name = nullptr;
        Button* ok = nullptr;
        // The dialogs are told apart by their class, and each hands over its own name field and
        // button. A window of another class leaves the name null and stops the test at the check
        // below.
        if (auto* w = qobject_cast<CompositionSettingsDialog*>(window)) {
            EXPECT_EQ(w->NameField()->text(), QString::fromStdWString(shot->Name()))
                << "editing shows its name";
            name = w->NameField(), ok = w->OkButton();
        } else if (auto* w = qobject_cast<MediaSettingsDialog*>(window)) {
            name = w->NameField(), ok = w->OkButton();
        } else if (auto* w = qobject_cast<ImageSettingsDialog*>(window)) {
            name = w->NameField(), ok = w->OkButton();
        } else if (auto* w = qobject_cast<PlaneSettingsDialog*>(window)) {
            name = w->NameField(), ok = w->OkButton();
        }
        ASSERT_NE(name, nullptr) << c.name;
        // The index is the number of steps done, so after one more edit the new step's text is
        // found at this same position.
        const int steps = Stack().index();
        name->setText("Renamed");
        ok->click();
        ASSERT_EQ(Stack().index(), steps + 1) << c.name;
        EXPECT_EQ(Stack().text(steps).toStdString(), c.command);
        EXPECT_EQ(Narrow(model->GetAsset(c.id)->Name()), "Renamed") << c.name;
        delete window;
    }

    // The plane row's properties button reaches the same window.
    auto* row = dynamic_cast<SolidAssetTreeWidget*>(tree->WidgetByID(plane->ID()));
    ASSERT_NE(row, nullptr);
    // Sent from the row itself, this tests the connection from the row to the tree without having
    // to find and click the button.
    emit row->SignalShowProperties(plane->ID());
    auto* window = tree->findChild<PlaneSettingsDialog*>();
    ASSERT_NE(window, nullptr);
    const int steps = Stack().index();
    window->reject();
    EXPECT_EQ(Stack().index(), steps) << "cancelled: nothing";
    delete window;
}

TEST_F(TreeInteractionTest, CompositeShotsAndPlanesFromTheirWindowsLandInTheTargetAndShotsOpen) {
    QSignalSpy opened(document->GetSignalSlotController().get(),
                      &SignalSlotController::SignalOpenComposition);
    f->SetExpanded(true);
    model->NotifyDataChanged(DataTypeBinFolder, f->ID(), DataFieldFolderExpanded, 1, QVariant());
    // The still lies in F, so F becomes the target for the new shot.
    Select({still->ID()});
    CompositionAssetInfo info;
    info.name = L"From dialog";
    info.width = 320;
    info.height = 240;
    info.frameRate = 25.0;
    info.duration = 50;
    tree->SlotInsertCompositionAssetFromDialog(KtID::Generate(), info);
    ASSERT_EQ(opened.count(), 1);
    // The new shot's identifier is taken from the signal's first argument, so the check also
    // proves that the shot opened is the one made.
    const KtID made = opened.at(0).at(0).value<KtID>();
    EXPECT_EQ(model->GetAsset(made)->ParentFolderID(), f->ID());
    // The fixture has no name for the new shot, so it appears as # and the first eight characters
    // of its identifier.
    EXPECT_EQ(Selected(), std::vector<std::string>{"#" + made.ToStdString().substr(0, 8)});

    // The clip lies in the root, so this shot lands there and not in F like the one before.
    Select({clip->ID()});
    info.name = L"Of the clip";
    const int steps = Stack().index();
    tree->SlotMakeCompositeFromAsset(clip->ID(), info);
    ASSERT_EQ(opened.count(), 2);
    const auto madeShot = std::dynamic_pointer_cast<project::CompositionAsset>(
        model->GetAsset(opened.at(1).at(0).value<KtID>()));
    ASSERT_TRUE(madeShot);
    EXPECT_TRUE(madeShot->ParentFolderID().IsNull());
    ASSERT_EQ(madeShot->Layers().Count(), 1u);
    // The shot and its one layer with the clip come from a single edit, so one undo would take
    // both away.
    EXPECT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps).toStdString(), "Make Composite Shot");

    Select({g->ID()});
    SolidAssetInfo planeInfo;
    planeInfo.name = L"Backdrop";
    planeInfo.width = 64;
    planeInfo.height = 64;
    tree->SlotInsertSolidAssetFromDialog(KtID(), planeInfo);
    // No signal reports a new plane, so it is found through the selection, which must consist of
    // it alone.
    ASSERT_EQ(tree->selectedItems().size(), 1);
    const KtID planeId = static_cast<TreeWidgetItem*>(tree->selectedItems().front())->ID();
    EXPECT_EQ(Narrow(model->GetAsset(planeId)->Name()), "Backdrop");
    EXPECT_EQ(model->GetAsset(planeId)->ParentFolderID(), g->ID());
    EXPECT_EQ(opened.count(), 2) << "planes do not open";
}

} // namespace
