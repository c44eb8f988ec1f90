// The copy a render lane keeps of the open project: made once from a snapshot, brought along to the
// later ones, each shot's playhead given, on a thread of the lane's own.

#include <common/lanes/ProjectCopies.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectSnapshot.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace oxel::ui::common {
namespace {

class ProjectCopies : public ::testing::Test {
protected:
    void SetUp() override {
        project = project::Project::Create(nullptr);
        shown = project::CompositionAsset::Create(L"Shown", project::AudioVideoSettings::Preset_PAL, 50);
        nested = project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 50);
        project->Assets().AddAsset(shown);
        project->Assets().AddAsset(nested);
        // 7 and 3 differ from each other and from the frame 20 given later, so each expected
        // playhead has one possible source.
        shown->SetCurrentTimeIndicator(7);
        nested->SetCurrentTimeIndicator(3);
    }

    // The copy's own playhead of the shot.
    static int PlayheadIn(const project::ProjectPtr& copy, const kcore::KtID& id) {
        // Looks the shot up by ID in the copy itself; -1 stands for a missing asset or one that is
        // no composition.
        const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(copy->Assets().GetByID(id));
        return shot ? shot->CurrentTimeIndicator() : -1;
    }

    // As a lane does it: never on the program's thread.
    template <typename Step> static void OnLane(Step step) { std::thread(step).join(); }

    project::ProjectPtr project;
    project::CompositionAssetPtr shown;
    project::CompositionAssetPtr nested;
};

TEST_F(ProjectCopies, TheCopyIsMadeOnceFollowedAndEachShotsPlayheadIsTheOneGivenOrTheFrameShown) {
    const project::ProjectSnapshotPtr first = project->Snapshot();
    // Taken before the lane starts, so the lane need not ask the live project for them.
    const Playheads playheads = TakePlayheads(*project);
    shown->SetName(L"Renamed");
    const project::ProjectSnapshotPtr second = project->Snapshot();
    ASSERT_NE(first, second);

    OnLane([&] {
        LaneProjectCopy copy;
        // The first snapshot argument is the base the copy is read from, the second the state it
        // is brought to. The pair at the end gives the shown shot frame 20 in place of its
        // playhead 7.
        const project::ProjectPtr made =
            ReadyProjectCopy(copy, first, first, nullptr, {}, playheads, {{shown->ID(), 20}});
        // A failed ASSERT returns from the lambda, not from the test.
        ASSERT_TRUE(made);
        EXPECT_EQ(PlayheadIn(made, shown->ID()), 20) << "the shot shown stands on the frame rendered";
        EXPECT_EQ(PlayheadIn(made, nested->ID()), 3) << "every other shot on the program's playhead";
        // The live project is already renamed; the old name proves that the copy comes from the
        // snapshot.
        EXPECT_EQ(made->Assets().GetByID(shown->ID())->Name(), L"Shown");

        const project::ProjectPtr followed = ReadyProjectCopy(copy, first, second, nullptr, {}, playheads);
        EXPECT_EQ(followed, made) << "a later snapshot of the same base is followed, not read anew";
        EXPECT_EQ(made->Assets().GetByID(shown->ID())->Name(), L"Renamed");
        // The 20 given in the previous call does not stick.
        EXPECT_EQ(PlayheadIn(made, shown->ID()), 7) << "without a frame shown, the program's playhead";

        const project::ProjectPtr again = ReadyProjectCopy(copy, second, second, nullptr, {}, playheads);
        ASSERT_TRUE(again);
        EXPECT_NE(again, made) << "another base is read anew";
        // Two reads, for the bases first and second, and one follow in between.
        EXPECT_EQ(copy.made.load(), 2u);
        EXPECT_EQ(copy.followed.load(), 1u);
        EXPECT_EQ(copy.at, second);
    });
}

TEST_F(ProjectCopies, NoSnapshotDropsTheCopyAndOneItCannotFollowThrowsLeavingItWhereItStood) {
    const project::ProjectSnapshotPtr snapshot = project->Snapshot();
    // A sequence where there was none: the copy has nothing to bring it into.
    project->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 100));
    const project::ProjectSnapshotPtr unfollowable = project->Snapshot();

    OnLane([&] {
        LaneProjectCopy copy;
        const project::ProjectPtr made = ReadyProjectCopy(copy, snapshot, snapshot, nullptr, {}, {});
        ASSERT_TRUE(made);
        // The throw must leave project and at as they were, so that the copy still matches the
        // snapshot it stands on; the failed attempt is not counted as followed.
        EXPECT_THROW(ReadyProjectCopy(copy, snapshot, unfollowable, nullptr, {}, {}), std::runtime_error);
        EXPECT_EQ(copy.project, made);
        EXPECT_EQ(copy.at, snapshot);
        EXPECT_EQ(copy.followed.load(), 0u);

        // With a null base the call answers null and lets go of the copy, even though the second
        // snapshot is given; made stays at 1 because nothing was read.
        EXPECT_FALSE(ReadyProjectCopy(copy, nullptr, snapshot, nullptr, {}, {}));
        EXPECT_FALSE(copy.project);
        EXPECT_EQ(copy.made.load(), 1u);
    });
}

} // namespace
} // namespace oxel::ui::common
