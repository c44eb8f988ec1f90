// Removing folders and assets from the bin: the children built for every use of an asset, their
// order, the document given back exactly by undo, the messages to the sequence screen, and removals
// that must be refused or that meet a damaged document.

#include "MediaTestFixture.h"

#include <model/CommandProcessor.h>

#include <project/testing/ThrownMessage.h>

using namespace mediatestkit;
using oxel::project::ThrownMessage;

namespace {

// Builds removal commands, directly or through the model, and compares their children, the
// document and the recorded messages before and after undo. The fixture's CheckUndoRedo pushes a
// command, undoes it, runs the given check and leaves it redone, so later lines see the asset
// removed. Order is the main subject: children run first to last and are undone last to first,
// which decides where things land when they come back.
class RemovalCommandsTest : public MediaFixture {
protected:
    // Returns the texts in child order. It serves a command not yet pushed as well as an open
    // transaction, whose children are the commands pushed so far.
    std::vector<QString> ChildTexts(const QUndoCommand& command) {
        std::vector<QString> texts;
        for (int i = 0; i < oxel::ui::common::ChildCount(&command); ++i)
            texts.push_back(oxel::ui::common::ChildAt(&command, i)->text());
        return texts;
    }
    // Announces a composite shot made after Populate, as its insertion command would.
    void Announce(const project::CompositionAssetPtr& composition) {
        // The asset is announced before its composition model. The pointer is first converted to
        // the base AssetPtr because a QVariant is read back by the exact type stored in it.
        model->NotifyInserted(DataTypeCompositionAsset, composition->ID(),
                              QVariant::fromValue(project::AssetPtr(composition)));
        model->NotifyInserted(DataTypeCompositionModel, composition->ID(),
                              QVariant::fromValue(MakeCompositionModel(document, composition)));
    }
    // Makes an asset that no clip or layer uses, so removing it needs no child commands.
    project::SolidAssetPtr Unused(const project::BinFolderPtr& folder, const std::string& name) {
        auto made = File(project::SolidAsset::Create(QString::fromStdString(name).toStdWString(),
                                                     {0, 0, 1, 1}, 8, 8, project::PAR_Square),
                         folder, name);
        model->NotifyInserted(DataTypeSolidAsset, made->ID(), QVariant::fromValue(project::AssetPtr(made)));
        return made;
    }
};

} // namespace

TEST_F(RemovalCommandsTest, AFolderGoesContentsLastFirstThenItselfAndComesBackAsItWas) {
    const auto z = Folder(nullptr, "Z");
    // Z is the key the fixture uses, Bin A the name the user sees. Giving them different values
    // shows that the command text takes the name.
    z->SetName(L"Bin A");
    const auto z1 = Folder(z, "Z1");
    const auto z2 = Folder(z, "Z2");
    for (const auto& folder : {z, z1, z2})
        model->NotifyInserted(DataTypeBinFolder, folder->ID(), QVariant::fromValue(folder));
    Unused(z, "p1");
    Unused(z, "p2");
    Unused(z, "p3");
    const std::string before = Snapshot();
    {
        // The transaction is kept open so its children can be read. On closing, all six become one
        // entry on the stack, and a single undo brings everything back.
        ScopedTransaction transaction("Remove Selected Asset(s)");
        model->RemoveFolder(z->ID());
        // Contents are taken from the back: Z2, Z1, then p3, p2, p1, and the folder itself last.
        // Undo runs the other way, so the folder exists again before anything is put into it.
        EXPECT_EQ(
            ChildTexts(*Processor().OpenTransaction()),
            (std::vector<QString>{"Remove Folder ('Z2')", "Remove Folder ('Z1')", "Remove Asset ('p3')",
                                  "Remove Asset ('p2')", "Remove Asset ('p1')", "Remove Folder ('Bin A')"}));
    }
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_TRUE(model->FindBinFolder(z1->ID()) == nullptr);
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);
    // The pointers are compared, so the undo must bring back the same folder object and not an
    // equal copy.
    EXPECT_EQ(model->GetBinFolder(z2->ID()), z2);

    // An identifier the model does not cache removes nothing.
    model->RemoveFolder(KtID::Generate());
    EXPECT_EQ(Stack().count(), 1);
    // The count alone would not reveal a wrong push: pushing after an undo drops the undone entry,
    // which leaves the count at 1 but moves the index to 1.
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(RemovalCommandsTest, AnUnusedAssetHasNoChildrenAndComesBackAtTheEndOfItsLists) {
    auto* command = new RemoveAssetCmd(model, still->ID());
    EXPECT_EQ(command->childCount(), 0);
    EXPECT_EQ(command->text(), "Remove Asset ('still.png')");
    // Added after the command was built but before it is pushed. The folder then holds the still
    // followed by Later, so an undo that appends gives Later first and the still last.
    const auto extra = Unused(f, "Later");
    log.clear();
    Processor().Push(command);
    EXPECT_FALSE(project->Assets().All().Contains(still));
    EXPECT_EQ(f->Assets().Count(), 1u);
    Processor().Undo();
    EXPECT_EQ(project->Assets().All().Back(), still);
    EXPECT_EQ(f->Assets().Back().lock(), still);
    EXPECT_EQ(f->Assets().Front().lock(), extra);
    EXPECT_EQ(log, (std::vector<std::string>{"removed 1402 Still", "inserted 1402 Still"}));
    // The undo's insertion notice must carry the asset itself, stored as the base pointer type.
    EXPECT_EQ(observer.lastValue.value<project::AssetPtr>(), still);
}

TEST_F(RemovalCommandsTest, AClipAssetTakesItsLinkedPairTheirTransitionAndItsLayersAlong) {
    auto* command = new RemoveAssetCmd(model, clip->ID());
    EXPECT_EQ(command->text(), "Remove Asset ('Clip 01')");
    // The order matters: the pair is unlinked and the transition removed while both clips are
    // still in place, then V and A go, and the layer in the shot last.
    EXPECT_EQ(ChildTexts(*command),
              (std::vector<QString>{"Unlink Visual Objects ('" + QString::fromStdWString(v->Name()) +
                                        "') and Audio Object ('" + QString::fromStdWString(a->Name()) + "')",
                                    "Remove Transition ('Dissolve')", "Remove Sequence Object",
                                    "Remove Sequence Object", "Remove Layer"}));
    // The clip comes back last in its lists, and its clips' uses last first.
    CheckUndoRedo(command, [&] {
        ExpectBackAtTheEnd(clip, 0, Root(), 0);
        // The uses were dropped as V, A, Shot/Clip. Undo works backwards and appends each one, so
        // they return as Shot/Clip, A, V.
        ExpectUses(clip, {"Shot/Clip", "A", "V"}, {shotClip, v, a});
    });
    // The sequence screen hears of each step; undo gives each clip back with an insertion.
    const std::vector<std::string> pushed = {"sequence 1203 V field 2104", "sequence 1204 A field 2204",
                                             "sequence 1205 T field -1 (operation 1002)",
                                             "sequence 1203 V field -1 (operation 1002)",
                                             "sequence 1204 A field -1 (operation 1002)"};
    // The first five messages belong to the push: two for the unlink, one for the transition, two
    // for the clips. The layer adds none, so the undo's messages begin at the sixth.
    EXPECT_EQ(std::vector<std::string>(window.lines.begin(), window.lines.begin() + 5), pushed);
    const std::vector<std::string> undone = {"sequence 1204 A field -1 (operation 1000)",
                                             "sequence 1203 V field -1 (operation 1000)",
                                             "sequence 1205 T field -1 (operation 1000)",
                                             "sequence 1203 V field 2104", "sequence 1204 A field 2204"};
    EXPECT_EQ(std::vector<std::string>(window.lines.begin() + 5, window.lines.begin() + 10), undone);
    // This holds because CheckUndoRedo ended with a redo.
    EXPECT_TRUE(model->FindAsset(clip->ID()) == nullptr);
}

TEST_F(RemovalCommandsTest, LayersOfOneShotGoFromTheHighestIndexAndReturnToTheirIndices) {
    const auto deck =
        File(project::CompositionAsset::Create(L"Deck", project::AudioVideoSettings::Preset_PAL, 100),
             nullptr, "Deck");
    for (int i = 0; i < 7; ++i) {
        // Seven layers are placed, with the still at indices 1, 4 and 6 and the plane between, so
        // the removals are not adjacent.
        const bool ofStill = i == 1 || i == 4 || i == 6;
        Place(deck, ofStill ? project::AssetPtr(still) : project::AssetPtr(plane), "L" + std::to_string(i));
    }
    Announce(deck);
    // The shot's own model gets its own observer and log, apart from the fixture's, so only layer
    // notices are compared.
    std::vector<std::string> deckLog;
    RecordingObserver deckObserver(names, deckLog);
    InitializeCompositionModel(model->GetCompositionModel(deck->ID()));
    deckObserver.SetModel(AsCommonModel(model->GetCompositionModel(deck->ID())));
    CheckUndoRedo(new RemoveAssetCmd(model, still->ID()), [&] { ExpectBackAtTheEnd(still, 1, *f, 0); });
    // Going 6, 4, 1 keeps the lower indices valid; had 1 gone first, 4 would have slid to 3. Undo
    // inserts 1, 4, 6 in rising order, so each index means the same place again.
    EXPECT_EQ(std::vector<std::string>(deckLog.begin(), deckLog.begin() + 6),
              (std::vector<std::string>{"removed 1500 L6", "removed 1500 L4", "removed 1500 L1",
                                        "inserted 1500 L1", "inserted 1500 L4", "inserted 1500 L6"}));
    // The observer and its log are locals while the model lives on in the fixture, so the observer
    // lets go before they are destroyed.
    deckObserver.SetModel(nullptr);
}

TEST_F(RemovalCommandsTest, ACompositeShotUsedAsALayerTakesThatLayerThenItsModelAndKeepsItsOwnLayers) {
    const auto outer =
        File(project::CompositionAsset::Create(L"Outer", project::AudioVideoSettings::Preset_PAL, 100),
             nullptr, "Outer");
    Place(outer, shot, "Outer/Shot");
    Announce(outer);
    auto* command = new RemoveAssetCmd(model, shot->ID());
    EXPECT_EQ(ChildTexts(*command),
              (std::vector<QString>{"Remove Layer", "Remove Composite Shot model ('Shot')"}));
    log.clear();
    Processor().Push(command);
    // The composition model goes before the asset it was made from.
    EXPECT_EQ(log, (std::vector<std::string>{"removed 2301 Shot", "removed 1404 Shot"}));
    // Removal leaves the shot's own layers in the object, so undo needs no rebuilding. Only their
    // claim on other assets is withdrawn: the clip falls from three uses, V, A and the shot's
    // layer, to two.
    EXPECT_EQ(shot->Layers().Count(), 2u);
    EXPECT_EQ(clip->Instances().Count(), 2u) << "the shot's own layer no longer counts as a use";
    Processor().Undo();
    EXPECT_EQ(clip->Instances().Count(), 3u);
    EXPECT_EQ(CompositionOf(model->GetCompositionModel(shot->ID())), shot);
    // A second round shows that the command can be repeated and that the very same layer object is
    // in front afterwards.
    Processor().Redo();
    Processor().Undo();
    EXPECT_EQ(shot->Layers().Front(), shotClip);
}

TEST_F(RemovalCommandsTest, DamagedUsesAreRefusedOrPassedOverWithoutHarm) {
    // A layer that names no composite shot, and one whose shot does not hold it: refused whole.
    const auto stray = project::AssetLayer::Create(still);
    AddAssetInstance(still, stray);
    // The constructor itself throws, so the delete never runs and nothing reaches the stack; the
    // language frees the half-built command.
    EXPECT_EQ(ThrownMessage([&] { delete new RemoveAssetCmd(model, still->ID()); }), "Index invalid");
    // The layer now names a shot, but that shot's list does not contain it, so it has no index to
    // remove.
    stray->SetParentComposition(shot);
    EXPECT_EQ(ThrownMessage([&] { delete new RemoveAssetCmd(model, still->ID()); }), "Index invalid");
    RemoveAssetInstance(still, stray);

    // A clip whose partner is gone keeps its stale link and is removed without an unlink.
    sequence->AudioTracks()[0]->Objects().Remove(a);
    RemoveAssetInstance(clip, a);
    auto* command = new RemoveAssetCmd(model, clip->ID());
    // With no partner to be found, the unlink is left out and the transition moves up to first
    // place.
    EXPECT_EQ(command->child(0)->text(), "Remove Transition ('Dissolve')");
    CheckUndoRedo(command, [&] { ExpectBackAtTheEnd(clip, 0, Root(), 0); });
    EXPECT_EQ(v->LinkedObjectID(), a->ID());
}

TEST_F(RemovalCommandsTest, AnAssetMissingFromItsFolderIsNeitherRemovedNorBroughtBack) {
    // The folder's list is emptied behind the model's back, so the project still holds the still
    // but its folder does not.
    f->SetAssets({});
    const std::string before = Snapshot();
    Processor().Push(new RemoveAssetCmd(model, still->ID()));
    // All three directions run, because an undo that put back something never removed would show
    // only as a difference in the snapshot.
    Processor().Undo();
    Processor().Redo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(model->GetAsset(still->ID()), still);
}

TEST_F(RemovalCommandsTest, ATransitionWithOneNeighbourHasOnlyThatSideClearedAndRestored) {
    // V's side is cleared at both ends, the transition's reference and V's own, which leaves W as
    // its one neighbour.
    transition->ClearFromObject();
    v->ClearOutgoingTransition();
    CheckUndoRedo(new RemoveTransitionCmd(model, transition, nullptr));
    EXPECT_FALSE(w->IncomingTransition());
    EXPECT_TRUE(transition->ToObject().IsNull());
    // The previous call left the transition removed, so this undo is the one that has to restore
    // W's reference and the transition's.
    Processor().Undo();
    EXPECT_EQ(w->IncomingTransition(), transition);
    EXPECT_EQ(transition->ToObject(), w->ID());
}
