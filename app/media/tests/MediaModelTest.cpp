// The media model: its caches filled and emptied by its own hooks, the order in which Populate
// announces the bin, the sample-rate fan-out, the forwarding of composite-shot renames, the
// preview positions and the collection of a folder's assets.

#include "MediaTestFixture.h"

#include <composition/CompositionModel.h>
#include <model/GuardedCall.h>

#include <project/testing/ThrownMessage.h>

#include <QSignalSpy>

using namespace mediatestkit;
using oxel::project::ThrownMessage;

namespace {

using MediaModelTest = MediaFixture;

} // namespace

TEST_F(MediaModelTest, PopulateAnnouncesFoldersParentFirstThenAssetsEachShotWithItsModel) {
    // A folder filed after G's subtree proves the walk goes deep before it goes on.
    const auto h = Folder(nullptr, "H");
    std::vector<std::string> order;
    RecordingObserver first(names, order);
    auto fresh = std::make_shared<MediaModel>(document);
    // Attached before Populate, as an observer added later would miss the announcements that this
    // test records.
    first.SetModel(fresh);
    EXPECT_FALSE(fresh->IsPopulated());
    fresh->Populate();
    EXPECT_TRUE(fresh->IsPopulated());
    const std::vector<std::string> expected = {
        "inserted 1400 F",     "inserted 1400 G",     "inserted 1400 H",    "inserted 1401 Clip",
        "inserted 1402 Still", "inserted 1403 Plane", "inserted 1404 Shot", "inserted 2301 Shot"};
    EXPECT_EQ(order, expected);
    // The last announcement is the one for the shot's model, so the value left in the observer
    // must hold a CompositionModelPtr.
    EXPECT_EQ(first.lastValue.metaType(), QMetaType::fromType<CompositionModelPtr>());
    EXPECT_EQ(CompositionOf(fresh->GetCompositionModel(shot->ID())), shot);
    EXPECT_EQ(fresh->GetBinFolder(g->ID()), g);
    EXPECT_EQ(fresh->GetAsset(plane->ID()), plane);
    // Each lookup uses an ID that exists in the project but belongs elsewhere: the root folder is
    // not among the cached folders, a folder is no asset, and a clip has no composition model.
    EXPECT_EQ(ThrownMessage([&] { fresh->GetBinFolder(Root().ID()); }), "Unknown bin folder id");
    EXPECT_EQ(ThrownMessage([&] { fresh->GetAsset(f->ID()); }), "Unknown asset id");
    EXPECT_EQ(ThrownMessage([&] { fresh->GetCompositionModel(clip->ID()); }), "Unknown comp model id");

    // A second run clears first, so it announces everything again without a duplicate.
    order.clear();
    fresh->Populate();
    EXPECT_EQ(order, expected);
    EXPECT_EQ(fresh->GetBinFolder(h->ID()), h);
    // Ends the link while observer and model both still exist; the locals are destroyed in reverse
    // order, the model before the observer.
    first.SetModel(nullptr);
}

TEST_F(MediaModelTest, TheCacheHooksRefuseDuplicatesAndUnknownRemovalsAndChangeNothing) {
    // One refused notification: post sends it, and error is the exact text of the exception it
    // must throw.
    struct Case {
        const char* name;
        std::function<void()> post;
        const char* error;
    };
    const KtID unknown = KtID::Generate();
    // The duplicate asset and the duplicate model carry an empty value and are still refused as
    // already existing, so the decision rests on the ID. The unknown ID is freshly generated and
    // therefore in none of the caches.
    const Case cases[] = {
        {"folder twice", [&] { model->NotifyInserted(DataTypeBinFolder, g->ID(), QVariant::fromValue(g)); },
         "Bin folder already exists"},
        {"asset twice", [&] { model->NotifyInserted(DataTypeImageAsset, still->ID(), QVariant()); },
         "Asset already exists"},
        {"model twice", [&] { model->NotifyInserted(DataTypeCompositionModel, shot->ID(), QVariant()); },
         "Comp model already exists"},
        {"unknown folder", [&] { model->NotifyRemoved(DataTypeBinFolder, unknown, QVariant()); },
         "Id not in cache."},
        {"unknown asset", [&] { model->NotifyRemoved(DataTypeSolidAsset, unknown, QVariant()); },
         "Id not in cache."},
        {"unknown model", [&] { model->NotifyRemoved(DataTypeCompositionModel, unknown, QVariant()); },
         "Comp model id not in cache."},
    };
    // The three lookups are repeated after each case, so that damage to a cache is reported under
    // the name of the case that caused it.
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownMessage(c.post), c.error) << c.name;
        EXPECT_EQ(model->GetBinFolder(g->ID()), g) << c.name;
        EXPECT_EQ(model->GetAsset(still->ID()), still) << c.name;
        EXPECT_EQ(CompositionOf(model->GetCompositionModel(shot->ID())), shot) << c.name;
    }
    // The log gathers over all six cases. It stays empty only if each hook throws before the
    // observers are told.
    EXPECT_TRUE(log.empty()) << "no observer heard of a refused notification";
}

TEST_F(MediaModelTest, ASequenceSampleRateChangeRefreshesEveryCompositeShotFirstAndTheyFollowTheRate) {
    const auto second =
        File(project::CompositionAsset::Create(L"Second", project::AudioVideoSettings::Preset_PAL, 10), f,
             "Second");
    // Makes the second shot known to the model, as the change of rate is expected to reach it too.
    // The pointer is converted to AssetPtr first because a QVariant remembers the exact type it
    // was given.
    model->NotifyInserted(DataTypeCompositionAsset, second->ID(),
                          QVariant::fromValue(project::AssetPtr(second)));
    log.clear();
    // The sequence must hold the new rate before the notification goes out: the notification has
    // an empty value, and the shots end up with the sequence's 44100.
    sequence->Settings().SetAudioSampleRate(project::AudioSamplingRate(44100));
    model->NotifyDataChanged(DataTypeSequence, sequence->ID(), DataFieldSequenceAudioSampleRate, 1,
                             QVariant());
    // Both shots are announced ahead of the sequence, so an observer that reacts to the sequence
    // line has already heard of the shots.
    const std::vector<std::string> expected = {"changed 1404 Shot 2606 mode 1",
                                               "changed 1404 Second 2606 mode 1",
                                               "changed 1200 Sequence 1209 mode 1"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shot->Settings().AudioSampleRate(), project::AudioSamplingRate(44100));
    EXPECT_EQ(second->Settings().AudioSampleRate(), project::AudioSamplingRate(44100));

    // Any other sequence field leaves the composite shots alone.
    log.clear();
    // With the frame rate the log has a single line, for the sequence itself, and no line for
    // either shot.
    model->NotifyDataChanged(DataTypeSequence, sequence->ID(), DataFieldSequenceFrameRate, 1, QVariant());
    EXPECT_EQ(log, std::vector<std::string>{"changed 1200 Sequence 1204 mode 1"});
}

TEST_F(MediaModelTest, ACompositeShotRenameReachesTheMediaObserversThenTheShotsOwnModel) {
    std::vector<std::string> shotLog;
    RecordingObserver shotObserver(names, shotLog, "shot ");
    // Done before the observer is attached, so anything announced while the model is initialized
    // stays out of shotLog.
    InitializeCompositionModel(model->GetCompositionModel(shot->ID()));
    shotObserver.SetModel(AsCommonModel(model->GetCompositionModel(shot->ID())));
    // Shared so that the order across both models shows.
    RecordingObserver mediaObserver(names, shotLog, "media ");
    mediaObserver.SetModel(model);
    // Only the notification is sent and the shot keeps its name, which is why both lines still say
    // "Shot". The last digit of each line repeats the mode passed here, 0.
    model->NotifyDataChanged(DataTypeCompositionAsset, shot->ID(), DataFieldCompositionName, 0, QVariant());
    EXPECT_EQ(shotLog, (std::vector<std::string>{"media changed 1404 Shot 2600 mode 0",
                                                 "shot changed 1404 Shot 2600 mode 0"}));

    // Without a model the change still reaches the media observers, and nothing is thrown.
    model->NotifyRemoved(DataTypeCompositionModel, shot->ID(), QVariant());
    shotLog.clear();
    EXPECT_EQ(ThrownMessage([&] {
                  model->NotifyDataChanged(DataTypeCompositionAsset, shot->ID(), DataFieldCompositionName, 1,
                                           QVariant());
              }),
              "<no exception>");
    EXPECT_EQ(shotLog, std::vector<std::string>{"media changed 1404 Shot 2600 mode 1"});
    // The model belongs to the fixture and outlives this body, while the observers and their log
    // do not, so both are detached before they go.
    shotObserver.SetModel(nullptr);
    mediaObserver.SetModel(nullptr);
}

TEST_F(MediaModelTest, PreviewPositionsAreKeptPerAssetAndDroppedWithIt) {
    model->SetPreviewPosition(plane->ID(), 37);
    model->SetPreviewPosition(still->ID(), 5);
    EXPECT_EQ(model->PreviewPosition(plane->ID()), 37);
    // An asset without a stored position answers 0, the same as one whose position was dropped.
    // The stored values are therefore non-zero, so that a loss shows.
    EXPECT_EQ(model->PreviewPosition(KtID::Generate()), 0);
    model->NotifyRemoved(DataTypeSolidAsset, plane->ID(), QVariant());
    EXPECT_EQ(model->PreviewPosition(plane->ID()), 0);
    EXPECT_EQ(model->PreviewPosition(still->ID()), 5);
}

TEST_F(MediaModelTest, CollectingAFolderGivesTheDeeperFoldersAssetsFirst) {
    QList<project::AssetPtr> assets;
    MediaModel::CollectFolderAssets(f, assets);
    // The plane lies in G, which lies in F, and the still directly in F: the sub-folder's asset
    // precedes the folder's own.
    EXPECT_EQ(assets, (QList<project::AssetPtr>{plane, still}));
    assets.clear();
    // A null folder is allowed and adds nothing. The list was cleared first, so being empty proves
    // it.
    MediaModel::CollectFolderAssets(nullptr, assets);
    EXPECT_TRUE(assets.isEmpty());
}

TEST(GuardedCallTest, AnExceptionStopsAtTheGuardWithOneLine) {
    int ran = 0;
    // A call that completes answers true. It runs before the capture starts, so the captured text
    // belongs to the failing call alone.
    EXPECT_TRUE(GuardedCall("Drop", [&] { ++ran; }));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GuardedCall("Drop", [&] {
        ++ran;
        throw std::domain_error("Unknown asset id");
    }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Drop abandoned: Unknown asset id\n");
    // Two means that each body ran once: the failing one was entered, and the guard did not try it
    // again.
    EXPECT_EQ(ran, 2);
}
