// The media bin's tree over the fixture's real model: rows made from the model's announcements,
// type groups, ordering, search, regrouping with the same row widgets, moves and removals, the
// reactions to transactions, and thumbnails arriving from the real worker.

#include "MediaTestFixture.h"

#include "WidgetTestSupport.h"

#include <media/AbstractMediaWidget.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaImport.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <kit/AnimatedThumbnail.h>
#include <model/SignalSlotController.h>

#include <QSignalSpy>

#include <algorithm>

namespace {

using namespace mediatestkit;

// Attaches a real tree widget to the fixture's model before the model announces its contents, so
// asset and folder rows come from insertion notices. The helpers then look rows up by identifier
// and change the panel state by writing metadata and sending a notice. Tests go through model
// calls, commands or bare notices, and afterwards compare the Qt items, the row widgets and the
// log. The tree works partly through deferred deletion and a background worker, so some tests
// flush posted events or wait before they check.
class TreeTest : public MediaFixture {
protected:
    TreeTest() {
        host.window.resize(420, 600);
        tree = new MediaTreeWidget(model, &host.window);
        tree->resize(400, 580);
        // The group rows are made before the tree listens to the model, so they already exist when
        // the first asset is announced.
        tree->CreateTypeGroups();
        // The panel state is in this list beside the bin's own types because SetPanel's notices
        // carry that type.
        tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                               DataTypeCompositionAsset, DataTypeMediaPanelState});
        model->Populate();
        // Populating fills the log with insertions. Clearing it lets a test compare or count only
        // what it caused itself.
        log.clear();
        EXPECT_TRUE(kittest::ShowExposed(host.window));
    }
    ~TreeTest() override {
        // The tree goes while the host window and the base fixture still exist, since both are
        // destroyed after this body. Flushing deferred deletions next disposes of row widgets that
        // were only scheduled to go, before what they refer to is torn down.
        delete tree;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TreeWidgetItem* Row(const KtID& id) const { return tree->ItemByID(id); }
    TreeWidgetItem* Row(const oxel::project::BinFolderPtr& folder) const {
        return tree->ItemByID(folder->ID());
    }
    // Type groups are ordinary rows with identifiers of their own, so the same look-up serves once
    // the type number is turned into its identifier.
    TreeWidgetItem* Group(int type) const { return tree->ItemByID(tree->TypeGroupID(type)); }
    // The panel's way of changing its state: the metadata, then the notice.
    void SetPanel(DataField field, int value) {
        // The notice carries an empty QVariant, so the new value can be found only in the
        // metadata. Sent the other way round, the notice would have the tree read the old value.
        project->Metadata().SetIntegerValue(project->ID(), field, value);
        model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), field, 1, QVariant());
    }
    // Lists the visible rows of one level in display order, without descending. A null parent
    // means the top level.
    std::vector<std::string> Names(QTreeWidgetItem* parent) const {
        std::vector<std::string> out;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            auto* row = static_cast<TreeWidgetItem*>(parent ? parent->child(i) : tree->topLevelItem(i));
            // Hidden rows are left out, so type groups and rows filtered away do not appear in the
            // expected lists.
            if (!row->isHidden())
                out.push_back(row->Name().toStdString());
        }
        return out;
    }
    // Waits until the worker's results for every file row have been applied.
    bool WaitForThumbnails() {
        return kittest::WaitFor(
            [&] {
                // A missing row or a widget of another class gives null here, which counts as not
                // ready yet, so the wait goes on instead of crashing.
                auto* c = dynamic_cast<MediaAssetTreeWidget*>(tree->WidgetByID(clip->ID()));
                auto* s = dynamic_cast<ImageAssetTreeWidget*>(tree->WidgetByID(still->ID()));
                return c && s && !c->IsAwaitingPreview() && !s->IsAwaitingPreview();
            },
            5000);
    }

    kittest::BackgroundWindow host{QSize(420, 600)};
    MediaTreeWidget* tree = nullptr;
};

TEST_F(TreeTest, RowsFollowTheBinInFolderGrouping) {
    EXPECT_EQ(Row(g)->parent(), Row(f));
    EXPECT_EQ(Row(still->ID())->parent(), Row(f));
    EXPECT_EQ(Row(plane->ID())->parent(), Row(g));
    // Qt gives a top-level item no parent item, so null here means the clip lies directly in the
    // root.
    EXPECT_EQ(Row(clip->ID())->parent(), nullptr);
    EXPECT_EQ(Names(nullptr), (std::vector<std::string>{"F", "Clip 01", "Shot"}))
        << "folders first; groups hidden";
    for (int type : {1401, 1402, 1403, 1404}) {
        ASSERT_NE(Group(type), nullptr);
        EXPECT_TRUE(Group(type)->IsGroupFolder());
        // The group flag is held by the row and by its widget alike, so both are asked.
        EXPECT_TRUE(
            static_cast<BinFolderTreeWidget*>(tree->WidgetByID(tree->TypeGroupID(type)))->IsGroupFolder());
    }
    EXPECT_EQ(Group(1401)->Name(), "Audio & Video");
    // The tree's own look-up by identifier and Qt's widget for column 0 must name the same object.
    // Later tests rely on this to notice a replaced widget.
    EXPECT_EQ(tree->itemWidget(Row(plane->ID()), 0), tree->WidgetByID(plane->ID()));
}

// Two assets of one kind are needed to tell the sort of kinds from the sort of names. With order 1
// the kinds run plane, Shot, Clip 01, and with order 0 they turn round, yet A plane stands before
// B plane both times and folder F stays in front.
TEST_F(TreeTest, ArrangedByTypeDescendingKindsRunDownNamesStayAscending) {
    InsertAsset(model, nullptr,
                oxel::project::SolidAsset::Create(L"B plane", {0, 0, 1, 1}, 8, 8, oxel::project::PAR_Square),
                0);
    InsertAsset(model, nullptr,
                oxel::project::SolidAsset::Create(L"A plane", {0, 0, 1, 1}, 8, 8, oxel::project::PAR_Square),
                0);
    SetPanel(DataFieldMediaPanelArrangeMode, 1001);
    SetPanel(DataFieldMediaPanelSortOrder, 1);
    EXPECT_EQ(Names(nullptr), (std::vector<std::string>{"F", "A plane", "B plane", "Shot", "Clip 01"}))
        << "plane, composition, avi descending";
    SetPanel(DataFieldMediaPanelSortOrder, 0);
    EXPECT_EQ(Names(nullptr), (std::vector<std::string>{"F", "Clip 01", "Shot", "A plane", "B plane"}));
}

TEST_F(TreeTest, AnInsertionAfterPopulationOpensItsCollapsedFolders) {
    EXPECT_FALSE(Row(f)->isExpanded()) << "opening a project keeps stored collapsed folders";
    // The image goes into G, which lies in F, so making the new row visible means opening two
    // levels and not just the direct parent.
    AddImageAsset(model, g, dir.filePath("still.png"));
    EXPECT_TRUE(f->IsExpanded());
    EXPECT_TRUE(g->IsExpanded());
    EXPECT_TRUE(Row(f)->isExpanded());
    EXPECT_TRUE(Row(g)->isExpanded());
    // The log also holds entries for the insertion, so the two folder notices are counted and not
    // compared with the whole log. One each shows that no folder is opened twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed 1400 G 4800 mode 1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed 1400 F 4800 mode 1"), 1);
}

TEST_F(TreeTest, TransactionsDeferTheResizeAndHideMoves) {
    const int before = tree->columnWidth(0);
    {
        // The inner block matters: the transaction ends with it, so checks inside see the put-off
        // state and checks after it see the result.
        ScopedTransaction transaction("Add New Media");
        for (int i = 0; i < 3; ++i) {
            const auto made = oxel::project::ImageAsset::Create(dir.filePath("still.png").toStdWString());
            // Eighty wide letters make each name broader than the starting column. A resize,
            // whenever it happens, therefore shows up as a larger width.
            made->SetName(std::wstring(80, L'W'));
            InsertAsset(model, nullptr, made, 0);
        }
        EXPECT_EQ(tree->columnWidth(0), before) << "no resize inside the transaction";
        // Takes G out of F and puts it at the top level, which the parent check after the block
        // confirms.
        MoveFolder(model, f, nullptr, g);
        EXPECT_TRUE(tree->isHidden()) << "a move inside a transaction hides the tree";
    }
    // The end of the transaction shows the tree again and does the column resize held back for the
    // three insertions.
    EXPECT_FALSE(tree->isHidden());
    EXPECT_GT(tree->columnWidth(0), before);
    EXPECT_EQ(Row(g)->parent(), nullptr);
}

TEST_F(TreeTest, RegroupingKeepsTheSameRowWidgetsAndHiddenStates) {
    // The widget addresses are noted before any regrouping, since the test is about identity and
    // not about equal contents.
    std::map<KtID, AbstractMediaWidget*> widgets;
    for (const KtID& id : {clip->ID(), still->ID(), plane->ID(), shot->ID(), f->ID(), g->ID()})
        widgets[id] = tree->WidgetByID(id);
    // Hidden by hand, not by grouping or search. Both regroupings have to carry this state along
    // instead of showing every row afresh.
    Row(shot->ID())->setHidden(true);
    // Mode 1000 arranges the rows under type groups and hides the real folders; mode 1001 further
    // down brings back the folders and hides the groups.
    SetPanel(DataFieldMediaPanelGroupMode, 1000);
    EXPECT_EQ(tree->GroupMode(), 1000);
    EXPECT_TRUE(Row(f)->isHidden());
    EXPECT_EQ(Row(clip->ID())->parent(), Group(1401));
    EXPECT_EQ(Row(plane->ID())->parent(), Group(1403));
    // The item's parent is now the type group while ParentID still answers G. The two must not be
    // mixed up: one is the place on screen, the other the place in the bin.
    EXPECT_EQ(Row(plane->ID())->ParentID(), g->ID()) << "role 2 keeps the folder";
    EXPECT_FALSE(Group(1402)->isHidden());
    EXPECT_TRUE(Row(shot->ID())->isHidden());
    SetPanel(DataFieldMediaPanelGroupMode, 1001);
    EXPECT_EQ(Row(plane->ID())->parent(), Row(g));
    EXPECT_TRUE(Group(1401)->isHidden());
    EXPECT_FALSE(Row(f)->isHidden());
    EXPECT_TRUE(Row(shot->ID())->isHidden());
    for (const auto& [id, widget] : widgets) {
        EXPECT_EQ(tree->WidgetByID(id), widget);
        EXPECT_EQ(tree->itemWidget(Row(id), 0), widget) << "the same widget is on the row";
    }
    // Qt disposes of item widgets by deferred deletion, so a widget wrongly given up while rows
    // moved would still pass the checks above. Running the pending deletions brings such a loss to
    // light.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->itemWidget(Row(clip->ID()), 0), widgets[clip->ID()]) << "and was not deleted later";
}

TEST_F(TreeTest, MovesKeepWidgetsAndStayInTheirTypeGroup) {
    AbstractMediaWidget* widget = tree->WidgetByID(clip->ID());
    MoveAsset(model, nullptr, g, clip);
    EXPECT_EQ(Row(clip->ID())->parent(), Row(g));
    EXPECT_EQ(tree->itemWidget(Row(clip->ID()), 0), widget);
    SetPanel(DataFieldMediaPanelGroupMode, 1000);
    // The undo puts the clip back at the root while the types are shown. It has to change the
    // recorded folder, null for the root, without pulling the row out of its group.
    Processor().Undo();
    EXPECT_EQ(Row(clip->ID())->parent(), Group(1401)) << "a moved asset stays visible in its group";
    EXPECT_TRUE(Row(clip->ID())->ParentID().IsNull());
    // Going back to folders places the row by the recorded folder, so a ParentID left at G by the
    // undo would show here.
    SetPanel(DataFieldMediaPanelGroupMode, 1001);
    EXPECT_EQ(Row(clip->ID())->parent(), nullptr);
    EXPECT_EQ(tree->itemWidget(Row(clip->ID()), 0), widget);
}

TEST_F(TreeTest, ARealFolderMadeWhileGroupedByTypeIsHidden) {
    SetPanel(DataFieldMediaPanelGroupMode, 1000);
    // Regrouping hid only the folders that existed at that moment. One that arrives later needs
    // the same treatment on insertion.
    const auto made = NewFolder(model, nullptr, "Late");
    EXPECT_TRUE(Row(made->ID())->isHidden());
}

TEST_F(TreeTest, RemovingAFolderRowDropsItsDescendantsFromTheLookUps) {
    // A QPointer turns null when its widget is deleted, so it can be asked afterwards where a
    // plain pointer would dangle.
    QPointer<QWidget> planeWidget(tree->WidgetByID(plane->ID()));
    // Only F is announced as removed. The plane sits two levels down, F to G to plane, and still
    // has to leave both look-ups, or they would hand out pointers to deleted rows.
    model->NotifyRemoved(DataTypeBinFolder, f->ID(), QVariant::fromValue(f));
    EXPECT_EQ(Row(f), nullptr);
    EXPECT_EQ(Row(g), nullptr);
    EXPECT_EQ(Row(plane->ID()), nullptr);
    EXPECT_EQ(tree->WidgetByID(still->ID()), nullptr);
    // The widgets go by deferred deletion, so the pointer turns null only after this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(planeWidget.isNull());
}

TEST_F(TreeTest, SearchingGroupsByTypeAndClearingGoesBackToFolders) {
    QSignalSpy counts(tree, SIGNAL(SignalAssetCountChanged(size_t)));
    tree->SetSearchText("clip");
    EXPECT_TRUE(tree->ShowsTypeGroups());
    // Searching borrows the type groups for display without touching the stored mode. That is why
    // an empty search text can lead back to the folders.
    EXPECT_EQ(tree->GroupMode(), 1001) << "the stored mode stays";
    // The flag is also written to the project's metadata, where code outside the tree can read it;
    // the tool box header depends on it when it judges a drag.
    EXPECT_TRUE(project->Metadata().BooleanValue(project->ID(), DataFieldMediaPanelSearching));
    EXPECT_FALSE(Row(clip->ID())->isHidden());
    EXPECT_TRUE(Row(still->ID())->isHidden()) << "neither still.png nor its name holds clip";
    EXPECT_TRUE(Group(1402)->isHidden());
    EXPECT_TRUE(Group(1403)->isHidden()) << "a group whose rows are all filtered out";
    EXPECT_TRUE(Group(1401)->isExpanded());
    // An empty text ends the search. Rows return to their folders, filtered ones such as the plane
    // reappear, and the groups hide again.
    tree->SetSearchText("");
    EXPECT_FALSE(tree->ShowsTypeGroups());
    EXPECT_EQ(Row(clip->ID())->parent(), nullptr);
    EXPECT_EQ(Row(still->ID())->parent(), Row(f));
    EXPECT_FALSE(Row(plane->ID())->isHidden());
    EXPECT_TRUE(Group(1401)->isHidden());
    EXPECT_FALSE(project->Metadata().BooleanValue(project->ID(), DataFieldMediaPanelSearching));
}

TEST_F(TreeTest, CompositeShotsTellTheirPanelsOfRenamesAndRemovals) {
    // With the SIGNAL macro the signature is matched as text at run time, so the argument type has
    // to be spelled as declared, namespace included. A wrong spelling would compile and record
    // nothing.
    QSignalSpy renamed(tree, SIGNAL(SignalRenameCompositionPanel(kcore::KtID)));
    // The two messages take different routes: a rename is the tree's own signal, while closing a
    // panel goes through the document's controller.
    QSignalSpy closed(document->GetSignalSlotController().get(),
                      SIGNAL(SignalCloseCompositionPanel(kcore::KtID)));
    QSignalSpy counts(tree, SIGNAL(SignalAssetCountChanged(size_t)));
    shot->SetName(L"Renamed");
    // The name is set directly on the shot, so the notice is sent by hand to make the tree read
    // it.
    model->NotifyDataChanged(DataTypeCompositionAsset, shot->ID(), DataFieldCompositionName, 1, QVariant());
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(Row(shot->ID())->Name(), "Renamed");
    model->RemoveAsset(shot->ID());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<KtID>(), shot->ID());
    EXPECT_EQ(Row(shot->ID()), nullptr);
    ASSERT_GE(counts.count(), 1);
    // The bin began with four assets, clip, still, plane and shot, so three remain; folders are
    // not counted. The last emission is read because several may arrive, and the check before it
    // rules out an empty list.
    EXPECT_EQ(counts.last().at(0).value<size_t>(), 3u);
}

TEST_F(TreeTest, ThumbnailsArriveFromTheWorkerAndAreShownOnlyWhileActive) {
    // The first results have to be in before the program counts as inactive, or a late one could
    // be taken for the answer to the request made below.
    ASSERT_TRUE(WaitForThumbnails());
    auto* clipRow = static_cast<MediaAssetTreeWidget*>(tree->WidgetByID(clip->ID()));
    EXPECT_EQ(clipRow->PreviewStatus(), 0);
    EXPECT_EQ(clipRow->PreviewKind(), 0);
    EXPECT_FALSE(clipRow->Thumbnail()->IsAnimating());
    EXPECT_EQ(Row(clip->ID())->isHidden(), false);

    // A result while another program is active is kept back and the asset marked.
    tree->SlotCheckOfflineAssets(false);
    // A new pixel aspect asks for a new picture. With the tree told that it is inactive, the dirty
    // flag is the sign that the result has arrived.
    model->NotifyDataChanged(DataTypeImageAsset, still->ID(), DataFieldImagePixelAspectRatio, 1, QVariant());
    ASSERT_TRUE(kittest::WaitFor([&] { return still->IsDirty(); }, 5000));
    // Back again: the file went missing meanwhile; the single selected row tells the preview.
    QFile::remove(dir.filePath("still.png"));
    Row(still->ID())->setSelected(true);
    // Cleared after the selection, so that whatever selecting logs stays out of the exact
    // comparison below.
    log.clear();
    tree->SlotCheckOfflineAssets(true);
    auto* stillRow = static_cast<ImageAssetTreeWidget*>(tree->WidgetByID(still->ID()));
    EXPECT_EQ(stillRow->FileStatus(), 9);
    // The whole log is compared: returning tells of the missing still exactly once and says
    // nothing of the clip, whose file is still there.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 2203 Still 1600 mode 1"}));
}

// A reloaded file or a new pixel aspect makes the row's picture stale: the tree asks the worker again.
// While another program is active the result only marks the asset, which is what is watched here.
TEST_F(TreeTest, AReloadOrANewPixelAspectAsksTheWorkerForANewThumbnail) {
    ASSERT_TRUE(WaitForThumbnails());
    tree->SlotCheckOfflineAssets(false);
    struct Case {
        const char* name;
        DataType type;
        DataField field;
    };
    const Case cases[] = {
        {"clip reloaded", DataTypeMediaAsset, DataFieldAssetReloaded},
        {"clip pixel aspect", DataTypeMediaAsset, DataFieldMediaPixelAspectRatio},
        {"still reloaded", DataTypeImageAsset, DataFieldAssetReloaded},
        {"still pixel aspect", DataTypeImageAsset, DataFieldImagePixelAspectRatio},
    };
    for (const Case& c : cases) {
        const bool isClip = c.type == DataTypeMediaAsset;
        // The lambda holds references to this round's variables, so it must not outlive the round;
        // the wait below uses it at once.
        const auto dirty = [&] { return isClip ? clip->IsDirty() : still->IsDirty(); };
        // Both flags are cleared each time, or the mark left by one case would let the next pass
        // without a new request.
        clip->SetDirty(false);
        still->SetDirty(false);
        model->NotifyDataChanged(c.type, isClip ? clip->ID() : still->ID(), c.field, 1, QVariant());
        // An expectation and not an assertion, so one failing case still lets the others run, and
        // its name says which it was.
        EXPECT_TRUE(kittest::WaitFor(dirty, 5000)) << c.name;
    }
}

} // namespace
