// The insertion and bin commands of the media bin, pushed, undone and redone with the document
// compared exactly, their texts before and after the first run, and every construction that must be
// refused before the command joins the open transaction.

#include "MediaTestFixture.h"

#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>

#include <project/testing/ThrownMessage.h>

using namespace mediatestkit;
using oxel::project::ThrownMessage;

namespace {

// Adds to the shared media fixture a maker of unfiled planes and a second log. Names given through
// Name() are labels for an ID: the logs and snapshots print those, not the names the assets carry.
class MediaCommandsTest : public MediaFixture {
protected:
    // Gives an 8 by 8 plane that no folder, project list or model holds yet, so a test can insert
    // it, or leave it out on purpose. The label is registered here, because a log line is compared
    // by label.
    project::SolidAssetPtr NewPlane(const std::string& name) {
        auto made = project::SolidAsset::Create(QString::fromStdString(name).toStdWString(), {0, 1, 0, 1}, 8,
                                                8, project::PAR_Square);
        Name(made->ID(), name);
        return made;
    }
    // Filled by an observer on the composite shot's own model. It is kept apart from log, so a
    // test can show which of the two models announced a change.
    std::vector<std::string> shotLog;
};

// Writes down, at each layer removal, whether the layer still named its composite shot.
class ParentAtRemoval : public CommonModel::Observer {
public:
    explicit ParentAtRemoval(project::LayerPtr layer) : m_layer(std::move(layer)) {}
    // An observer made inside a loop goes before the shot's model does, so it has to detach itself
    // here.
    ~ParentAtRemoval() override { SetModel(nullptr); }
    // The notification is not looked at: a later removal overwrites an earlier one, so attach this
    // just before the single removal of interest.
    void OnRemoved(const CommonModel::Notification&) override {
        parentAtRemoval = m_layer->ParentCompositionID();
    }
    // Keeps its default value until a removal arrives, so comparing it with the shot's ID also
    // fails when nothing was announced.
    KtID parentAtRemoval;

private:
    project::LayerPtr m_layer;
};

} // namespace

TEST_F(MediaCommandsTest, AnAssetInsertedIntoTheRootComesAndGoesWithOneNotificationEachWay) {
    const auto extra = NewPlane("Extra");
    extra->SetName(L"Extra plane");
    // The command text takes the asset's own name, "Extra plane", while the log below shows the
    // label "Extra".
    auto* command = new InsertAssetCmd(model, nullptr, extra, 0);
    EXPECT_EQ(command->text(), "Insert Asset ('Extra plane')");
    CheckUndoRedo(command);
    // CheckUndoRedo runs the command five times: push, undo, redo, undo, redo. It therefore ends
    // with the command done, and the checks after it look at the inserted state.
    EXPECT_EQ(log,
              (std::vector<std::string>{"inserted 1403 Extra", "removed 1403 Extra", "inserted 1403 Extra",
                                        "removed 1403 Extra", "inserted 1403 Extra"}));
    EXPECT_EQ(project->Assets().All().Back(), extra);
    // A folder refers to its assets weakly, hence the lock(); the project's own list is compared
    // directly above.
    EXPECT_EQ(Root().Assets().Back().lock(), extra);
    EXPECT_EQ(model->GetAsset(extra->ID()), extra);

    // Into a folder: the asset records it, and undo leaves that record alone.
    const auto filed = NewPlane("Filed");
    Processor().Push(new InsertAssetCmd(model, g, filed, 0));
    EXPECT_EQ(filed->ParentFolderID(), g->ID());
    Processor().Undo();
    EXPECT_EQ(filed->ParentFolderID(), g->ID());
    EXPECT_TRUE(model->FindAsset(filed->ID()) == nullptr);
}

// The shot is built by hand with one layer on the fixture's plane, then inserted once with its
// layers connected and once without. The order of notifications must be the same for both flags,
// and undo must mirror it.
TEST_F(MediaCommandsTest, ACompositeShotsModelIsAnnouncedBeforeItAndWithdrawnAfterIt) {
    for (const int flags : {0, kInsertKeepLayersUnconnected}) {
        SCOPED_TRACE(flags);
        const auto nested =
            project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 50);
        Name(nested->ID(), "Nested");
        const auto layer = project::AssetLayer::Create(plane);
        // Both directions are set: the layer names its shot here, and the shot lists the layer in
        // the next line.
        layer->SetParentComposition(nested);
        nested->AddLayer(layer);
        Name(layer->ID(), "Nested/Plane");
        log.clear();
        auto* command = new InsertAssetCmd(model, f, nested, flags);
        EXPECT_EQ(command->childCount(), 1);
        // Taken after construction and before the push, so it is the state that undo has to
        // restore, including the uses of the plane.
        const std::string uses = Snapshot();
        Processor().Push(command);
        // The plane starts with two instances. A connected insertion adds the nested layer as the
        // third; with the flag set the count stays at two.
        const bool connected = plane->Instances().Count() == 3;
        EXPECT_EQ(connected, flags == 0);
        Processor().Undo();
        EXPECT_EQ(log, (std::vector<std::string>{"inserted 2301 Nested", "inserted 1404 Nested",
                                                 "removed 1404 Nested", "removed 2301 Nested"}));
        EXPECT_EQ(Snapshot(), uses);
        EXPECT_TRUE(model->FindCompositionModel(nested->ID()) == nullptr);
        // Destroys the undone command, so the next flag starts with an empty stack.
        Stack().clear();
    }
}

TEST_F(MediaCommandsTest, PastedAssetsAreOneStepNamedByTheirCount) {
    const std::vector<project::AssetPtr> one = {NewPlane("P1")};
    auto* single = new InsertMultipleAssetsCmd(model, nullptr, one);
    EXPECT_EQ(single->text(), "Paste 1 Asset");
    // This command was never pushed, so no stack owns it and the test has to delete it.
    delete single;
    const std::vector<project::AssetPtr> three = {NewPlane("P1"), NewPlane("P2"), NewPlane("P3")};
    auto* command = new InsertMultipleAssetsCmd(model, g, three);
    EXPECT_EQ(command->text(), "Paste 3 Assets");
    EXPECT_EQ(command->childCount(), 3);
    CheckUndoRedo(command);
    EXPECT_EQ(Stack().count(), 1);
    // Entries 0 to 2 are the three insertions of the push; entries 3 to 5 are the first undo,
    // which takes the assets out in reverse order, P3 first.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.begin() + 6),
              (std::vector<std::string>{"removed 1403 P3", "removed 1403 P2", "removed 1403 P1"}));
}

// Checks both ends of the valid index range, then attaches a second observer to catch the moment
// of removal. The layer must still name its shot while observers are told, since they could not
// tell where it came from otherwise.
TEST_F(MediaCommandsTest, ALayerGoesInAtItsIndexAndLeavesItsShotOnlyAfterTheRemovalIsAnnounced) {
    const CompositionModelPtr shotModel = model->GetCompositionModel(shot->ID());
    RecordingObserver shotObserver(names, shotLog);
    InitializeCompositionModel(shotModel);
    shotObserver.SetModel(AsCommonModel(shotModel));
    struct Case {
        int index;
        int expectedPosition;
    };
    // The shot holds two layers, so 0 puts the new one in front and 2 appends it. Index 3 is
    // refused, as the refusal test shows.
    for (const Case c : {Case{0, 0}, Case{2, 2}}) {
        const auto layer = project::AssetLayer::Create(still);
        Name(layer->ID(), "New");
        auto* command = new InsertLayerCmd(model, layer, shot->ID(), c.index);
        EXPECT_EQ(command->text(),
                  QString("Insert Layer ('%1')").arg(QString::fromStdWString(layer->Name())));
        CheckUndoRedo(command);
        std::size_t position = 99;
        ASSERT_TRUE(shot->Layers().IndexOf(layer, position));
        EXPECT_EQ(position, static_cast<std::size_t>(c.expectedPosition));
        EXPECT_EQ(layer->ParentCompositionID(), shot->ID());
        // Nothing else uses the still: its count is 1 while the layer is in and 0 again after the
        // undo.
        EXPECT_EQ(still->Instances().Count(), 1u);

        // Attached only after CheckUndoRedo, so the one removal it sees is that of the undo below.
        ParentAtRemoval parent(layer);
        parent.SetModel(AsCommonModel(shotModel));
        // The undo announces the removal first and clears the parent afterwards: the observer
        // recorded the shot's ID, yet the layer's parent is null once Undo returns.
        Processor().Undo();
        EXPECT_EQ(parent.parentAtRemoval, shot->ID());
        EXPECT_TRUE(layer->ParentCompositionID().IsNull());
        EXPECT_EQ(still->Instances().Count(), 0u);
        Stack().clear();
    }
    EXPECT_EQ(shotLog.front(), "inserted 1500 New");
    shotObserver.SetModel(nullptr);
}

TEST_F(MediaCommandsTest, RefusedCommandsNeverJoinTheOpenTransaction) {
    // Never inserted, so the model has no composition model for it; the cases about a missing
    // model rely on that.
    const auto loose =
        project::CompositionAsset::Create(L"Loose", project::AudioVideoSettings::Preset_PAL, 10);
    const auto layer = project::AssetLayer::Create(still);
    struct Case {
        const char* name;
        // The construction is wrapped so that it runs inside the transaction opened further down,
        // not while the table is being built.
        std::function<void()> make;
        std::string error;
    };
    // Each constructor must throw by itself, before any push. In the move commands the source
    // folder comes before the target, and null stands for the root: moving f from the root into g
    // fails because g lies inside f.
    const Case cases[] = {
        {"asset already in the project", [&] { new InsertAssetCmd(model, nullptr, clip, 0); },
         "Asset already exists"},
        {"paste holding one",
         [&] {
             // One new plane and one asset already present: the whole paste is refused, not just
             // the second half.
             new InsertMultipleAssetsCmd(model, nullptr, {NewPlane("Fresh"), clip});
         },
         "Asset already exists"},
        {"layer into a shot without model", [&] { new InsertLayerCmd(model, layer, loose->ID(), 0); },
         "Unknown comp model id"},
        {"layer past the end", [&] { new InsertLayerCmd(model, layer, shot->ID(), 3); }, "Index invalid"},
        {"layer before the start", [&] { new InsertLayerCmd(model, layer, shot->ID(), -1); },
         "Index invalid"},
        {"asset from a folder that does not file it", [&] { new MoveAssetCmd(model, nullptr, g, still); },
         "Index invalid"},
        {"folder into its own sub-folder", [&] { new MoveFolderCmd(model, nullptr, g, f); },
         "Folder moved into itself"},
        {"folder into itself", [&] { new MoveFolderCmd(model, nullptr, f, f); }, "Folder moved into itself"},
        {"folder from the wrong parent", [&] { new MoveFolderCmd(model, nullptr, f, g); }, "Index invalid"},
        {"folder the model holds", [&] { new InsertFolderCmd(model, nullptr, g, kInsertFolderAppend); },
         "Bin folder already exists"},
        {"shot data without model",
         [&] { new SetCompositionDataCmd(model, loose, DataFieldCompositionCti, 1, 0, nullptr); },
         "Unknown comp model id"},
        {"shot data of an unknown field",
         [&] { new SetCompositionDataCmd(model, shot, DataFieldPlaneColor, 1, 0, nullptr); },
         "Unknown object type or field"},
        {"layer move without model", [&] { new MoveLayerCmd(model, loose, layer, 1, 2, nullptr); },
         "Unknown comp model id"},
        {"model removal without model", [&] { new RemoveCompositionModelCmd(model, loose, nullptr); },
         "Unknown comp model id"},
        {"unknown field",
         [&] { new SetDataCmd(model, DataTypeSolidAsset, plane->ID(), DataFieldCompositionName, 1); },
         "Unknown object type or field"},
        {"plane code for a clip",
         [&] { new SetDataCmd(model, DataTypeSolidAsset, clip->ID(), DataFieldPlaneName, 1); },
         "Invalid object"},
        {"unknown asset", [&] { new RemoveAssetCmd(model, KtID::Generate()); }, "Unknown asset id"},
        {"unknown folder", [&] { new RemoveFolderCmd(model, KtID::Generate()); }, "Unknown bin folder id"},
        {"unlink without partner", [&] { new UnlinkObjectCmd(model, v, nullptr, nullptr); },
         "Invalid object"},
    };
    const std::string before = Snapshot();
    ScopedTransaction transaction("Refusals");
    // Commands are built without a parent here; a child appearing under this open command would
    // mean that a constructor attached itself before it threw.
    QUndoCommand* open = Processor().OpenTransaction();
    ASSERT_NE(open, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownMessage(c.make), c.error) << c.name;
        // Checked after each case and not once at the end, so a failure names the construction
        // that left something behind.
        EXPECT_EQ(oxel::ui::common::ChildCount(open), 0) << c.name;
    }
    transaction.Abort();
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(log.empty());
}

// Moving out and back appends both times, so undo restores the folder but not the position within
// it.
TEST_F(MediaCommandsTest, AMovedAssetComesBackAtTheEndOfItsFolder) {
    auto* command = new MoveAssetCmd(model, nullptr, f, clip);
    EXPECT_EQ(command->text(), "Move Asset ('Clip 01')");
    Processor().Push(command);
    EXPECT_EQ(clip->ParentFolderID(), f->ID());
    EXPECT_EQ(f->Assets().Back().lock(), clip);
    Processor().Undo();
    EXPECT_TRUE(clip->ParentFolderID().IsNull());
    EXPECT_EQ(Root().Assets().Back().lock(), clip) << "at the end, not where it was";
    EXPECT_EQ(Root().Assets().Front().lock(), shot);
    // A move is one change notification in each direction, not a removal followed by an insertion.
    EXPECT_EQ(log,
              (std::vector<std::string>{"changed 1401 Clip 2500 mode 1", "changed 1401 Clip 2500 mode 1"}));
}

// With the listed flag the first run must leave the parent's list alone, or the folder would
// appear twice. Undo does take it out of the list, so from then on redo has to append it: the
// count goes 2, 1, 2.
TEST_F(MediaCommandsTest, AFolderAlreadyListedIsNotAppendedOnTheFirstRunOnly) {
    const auto x = project::BinFolder::Create(L"X");
    Name(x->ID(), "X");
    f->AddFolder(x); // as a pasted tree lists it
    auto* command = new InsertFolderCmd(model, f, x, kInsertFolderListed);
    EXPECT_EQ(command->text(), "Insert Folder ('X')");
    Processor().Push(command);
    const std::string listed = Snapshot();
    EXPECT_EQ(f->Folders().Count(), 2u);
    EXPECT_EQ(x->ParentFolderID(), f->ID());
    Processor().Undo();
    EXPECT_EQ(f->Folders().Count(), 1u);
    Processor().Redo();
    EXPECT_EQ(Snapshot(), listed);
    EXPECT_EQ(log, (std::vector<std::string>{"inserted 1400 X", "removed 1400 X", "inserted 1400 X"}));

    // At the root the parent record is cleared.
    const auto y = project::BinFolder::Create(L"Y");
    // Set beforehand so that the check below proves the insertion cleared it, and did not merely
    // find it empty.
    y->SetParentFolderID(f->ID());
    Processor().Push(new InsertFolderCmd(model, nullptr, y, kInsertFolderAppend));
    EXPECT_TRUE(y->ParentFolderID().IsNull());
    EXPECT_EQ(Root().Folders().Back(), y);
}

TEST_F(MediaCommandsTest, AMovedFolderTakesItsContentAlong) {
    auto* command = new MoveFolderCmd(model, f, nullptr, g);
    EXPECT_EQ(command->text(), "Move Folder ('G')");
    CheckUndoRedo(command);
    EXPECT_EQ(Root().Folders().Back(), g);
    EXPECT_TRUE(g->ParentFolderID().IsNull());
    EXPECT_EQ(g->Assets().Front().lock(), plane);
    // One entry for each of the five runs of CheckUndoRedo; the plane inside the folder causes
    // none of its own.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front(), "changed 1400 G 2400 mode 1");
}

TEST_F(MediaCommandsTest, CompositeShotDataAndLayerMovesPostIntoTheShotsModel) {
    RecordingObserver shotObserver(names, shotLog);
    InitializeCompositionModel(model->GetCompositionModel(shot->ID()));
    shotObserver.SetModel(AsCommonModel(model->GetCompositionModel(shot->ID())));
    // The old value is read now, while the indicator is still 0, and is what the undo below writes
    // back. The command is pushed only after the layer move, which does not touch it.
    auto* data = new SetCompositionDataCmd(model, shot, DataFieldCompositionCti, 100,
                                           shot->CurrentTimeIndicator(), nullptr);
    EXPECT_EQ(data->text(), "SetData(100)");
    CheckUndoRedo(new MoveLayerCmd(model, shot, shotPlane, 5, 15, nullptr));
    Processor().Push(data);
    // Before its first run the command has the plain text "SetData(100)"; the push replaces it
    // with the text of the field helper, which is also used here to form the expectation.
    EXPECT_EQ(data->text(), DataUtilities::SetFieldValue(DataTypeCompositionAsset, QVariant::fromValue(shot),
                                                         DataFieldCompositionCti, 100));
    EXPECT_EQ(shot->CurrentTimeIndicator(), 100);
    Processor().Undo();
    EXPECT_EQ(shot->CurrentTimeIndicator(), 0);
    // Five runs of the layer move with two fields each give ten entries; the push and undo of the
    // indicator add the last two.
    EXPECT_EQ(shotLog,
              (std::vector<std::string>{
                  "changed 1500 Shot/Plane 3005 mode 1", "changed 1500 Shot/Plane 3006 mode 1", // push
                  "changed 1500 Shot/Plane 3005 mode 1", "changed 1500 Shot/Plane 3006 mode 1", // undo
                  "changed 1500 Shot/Plane 3005 mode 1", "changed 1500 Shot/Plane 3006 mode 1", // redo
                  "changed 1500 Shot/Plane 3005 mode 1", "changed 1500 Shot/Plane 3006 mode 1",
                  "changed 1500 Shot/Plane 3005 mode 1", "changed 1500 Shot/Plane 3006 mode 1",
                  "changed 1404 Shot 2609 mode 1", "changed 1404 Shot 2609 mode 1"}));
    EXPECT_TRUE(log.empty()) << "the media observers hear nothing of these";
    shotObserver.SetModel(nullptr);
}

// The constructor repairs the shot before anything is pushed, and only the connecting itself is
// undoable. Three layers go in; the one whose asset is not in the project is dropped, which leaves
// two.
TEST_F(MediaCommandsTest, ConnectingPastedLayersDropsThoseWhoseAssetDidNotComeAlong) {
    const auto pasted =
        project::CompositionAsset::Create(L"Pasted", project::AudioVideoSettings::Preset_PAL, 10);
    const auto missing = NewPlane("Missing");
    const auto kept = project::AssetLayer::Create(plane);
    const auto lost = project::AssetLayer::Create(missing);
    const auto child = project::AssetLayer::Create(plane);
    for (const auto& layer : {kept, lost, child}) {
        layer->SetParentComposition(pasted);
        pasted->AddLayer(layer);
    }
    // The child's own asset is present, so it must survive, but its link to the dropped layer has
    // to go or it would name a parent that no longer exists.
    child->SetParentLayer(lost->ID());
    // Put into the project directly, without a command, so its layers are not connected yet.
    project->Assets().AddAsset(pasted);
    // The list also holds an asset that is not a composite shot and an ID nobody knows; both must
    // be passed over without an exception.
    kcore::KtList<KtID> ids{pasted->ID(), clip->ID(), KtID::Generate()};
    auto* command = new ConnectAssetLayersCmd(model, ids);
    EXPECT_EQ(command->text(), "Connect asset layers");
    EXPECT_EQ(pasted->Layers().Count(), 2u);
    EXPECT_FALSE(pasted->Layers().Contains(lost));
    EXPECT_FALSE(child->HasParentLayer());
    Processor().Push(command);
    // The two instances of the fixture plus the kept layer and the child make four.
    EXPECT_EQ(plane->Instances().Count(), 4u);
    Processor().Undo();
    EXPECT_EQ(plane->Instances().Count(), 2u);
    EXPECT_EQ(pasted->Layers().Count(), 2u) << "the repair is not undone";
}

TEST_F(MediaCommandsTest, ARenameTakesTheFieldTablesTextOnItsFirstRun) {
    auto* command =
        new SetDataCmd(model, DataTypeSolidAsset, plane->ID(), DataFieldPlaneName, QString("Backdrop"));
    EXPECT_EQ(command->text(), "SetData(Backdrop)");
    CheckUndoRedo(command);
    EXPECT_EQ(command->text(), DataUtilities::SetFieldValue(DataTypeSolidAsset, QVariant::fromValue(plane),
                                                            DataFieldPlaneName, QString("Backdrop")));
    EXPECT_EQ(plane->Name(), L"Backdrop");
    EXPECT_EQ(log.front(), "changed 1403 Plane 2700 mode 1");

    // Looking up a clip as a plane gives a variant that still has the plane pointer's type but
    // holds null, so callers have to test the pointer and not only the variant's type.
    const QVariant mismatch = SetDataCmd::LookUpObject(model, DataTypeSolidAsset, clip->ID());
    EXPECT_EQ(mismatch.metaType(), QMetaType::fromType<project::SolidAssetPtr>());
    EXPECT_TRUE(mismatch.value<project::SolidAssetPtr>() == nullptr);
    // The old value passed here differs from the folder's real name, G, which shows that undo uses
    // the argument and does not read the name itself.
    auto* given = new SetDataCmd(model, DataTypeBinFolder, g->ID(), DataFieldFolderName, QString("New"),
                                 QString("Old"));
    EXPECT_EQ(given->text(), "SetData(New)");
    Processor().Push(given);
    Processor().Undo();
    EXPECT_EQ(g->Name(), L"Old") << "the given old value is what undo writes";
}
