// The editor-sequence scene: one record per visible track with a clip on the frame, transitions
// with their timing and missing neighbours, placeholders, source clamping and the handles a
// transition may show.

#include "SceneTestSupport.h"

#include <materials/InvalidLayerMaterial.h>
#include <materials/VideoLayerMaterial.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/VisualObjectTransition.h>

#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/testing/FakePlugin.h>

#include <TestMedia.h>

using namespace scenetest;

namespace {

// Fixture for scenes of a 320 x 240 sequence at 25 frames per second: one frame lasts 40 ms and
// the centre is (160, 120), and the expected times and matrices below follow from these numbers. A
// test gets a track from Track, fills it through Clip, links clips with Join and then calls Build.
// After a change to the model the scene has to be built again.
class SequenceScene : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 1000);
        sequence->Settings().SetWidth(320);
        sequence->Settings().SetHeight(240);
        sequence->Settings().SetFrameRate(25.0);
        sequence->Settings().SetPixelAspectRatio(PAR_PAL);
        project->SetSequence(sequence);
        solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, PAR_Square);
        AddAsset(solid);
    }
    // The new sequence already has one video track, so the first call hands that one out and each
    // later call adds another. A test that wants several clips on one track must therefore keep
    // the returned pointer.
    VideoTrackPtr Track(bool visible = true) {
        if (!firstTrackUsed) {
            firstTrackUsed = true;
            sequence->VideoTracks()[0]->SetVisible(visible);
            return sequence->VideoTracks()[0];
        }
        auto track = VideoTrack::Create(sequence, L"Video");
        track->SetVisible(visible);
        sequence->AddVideoTrack(track);
        return track;
    }
    // The start frame belongs to the clip and the end frame does not: clips at 50 to 100 and 100
    // to 150 meet without overlap, and frame 100 shows the second one. Without an asset the clip
    // shows the solid.
    VisualObjectPtr Clip(const VideoTrackPtr& track, int start, int end, const AssetPtr& asset = nullptr) {
        auto clip = VisualObject::Create(asset ? asset : solid, sequence);
        track->Objects().Insert(clip, start);
        clip->SetEndFrame(end);
        return clip;
    }
    // The start is counted from the cut between the clips: with the cut at 100, a start of -5 and
    // a length of 10 the transition runs from 95 to 105. The link is made in both directions, by
    // ID on the transition and by pointer on the clip. A null clip leaves its side unlinked, which
    // makes a fade.
    TransitionPtr Join(const VisualObjectPtr& from, const VisualObjectPtr& to, int relativeStart,
                       int length) {
        auto transition = Transition::Create(plugin);
        transition->SetRelativeStartFrame(relativeStart);
        transition->SetLength(length);
        if (from) {
            transition->SetFromObject(from->ID());
            from->SetOutgoingTransition(transition);
        }
        if (to) {
            transition->SetToObject(to->ID());
            to->SetIncomingTransition(transition);
        }
        return transition;
    }
    // The rate passed here must agree with the one set in SetUp. The result is null for a sequence
    // without a usable size, so check it before use where that can happen.
    EditorSequenceMaterialPtr Build(int frame) {
        return EditorSequenceMaterial::Create(sequence, project, 25.0, frame, 0, settings, 0);
    }
    // The movie is written before the asset is created, so the asset has a readable file behind
    // it. The offline case further down skips the writing and gets a placeholder instead.
    MediaAssetPtr Video(const std::string& name, int frames) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        movie.video = mediatest::VideoFixture{};
        movie.video->frames = frames;
        mediatest::WriteMovie(folder / name, movie);
        auto asset = project->Media().CreateMediaAsset((folder / name).wstring());
        AddAsset(asset);
        return asset;
    }
    // Returns -1 when the material is not a placeholder at all, which keeps that case apart from
    // the real modes 0 and 1.
    static std::int32_t InvalidMode(const TriangleListPtr& list) {
        const auto invalid = std::dynamic_pointer_cast<InvalidLayerMaterial>(MaterialPtrOf(*list));
        return invalid ? invalid->mode : -1;
    }

    EditorSequencePtr sequence;
    SolidAssetPtr solid;
    // GoogleTest makes a new fixture object for each test, so this starts as false every time.
    bool firstTrackUsed = false;
    std::shared_ptr<testsupport::FakeVideoTransitionPlugin> plugin =
        std::make_shared<testsupport::FakeVideoTransitionPlugin>();
};

} // namespace

// Of the four tracks only the first and the last give a record at frame 10: the second is hidden
// and the clip on the third starts at 60.
TEST_F(SequenceScene, OneRecordPerVisibleTrackWithAClip) {
    const auto v1 = Clip(Track(), 0, 50);
    Clip(Track(false), 0, 50);
    Clip(Track(), 60, 80);
    const auto v4 = Clip(Track(), 5, 50);
    v4->SetOpacity(50);

    const auto scene = Build(10);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->kind, 3);
    EXPECT_EQ(scene->width, 320);
    EXPECT_EQ(scene->height, 240);
    // The comparison is exact, so the expected ratio takes the same detour through float; a plain
    // double could differ in its last bits.
    EXPECT_EQ(scene->pixelAspect,
              static_cast<double>(static_cast<float>(AudioVideoSettings::PARValue(PAR_PAL))));
    // The scene time in milliseconds: frame 10 x 40 ms = 400.
    EXPECT_EQ(scene->pluginInts[0], 400);
    ASSERT_EQ(scene->trackEntries.size(), 2u);
    ASSERT_EQ(scene->lists.size(), 2u);
    const VisualObjectPtr expected[] = {v1, v4};
    for (int i = 0; i < 2; ++i) {
        const auto& record = *scene->trackEntries[i];
        EXPECT_EQ(record.layerCount, 1);
        EXPECT_EQ(record.direction, 0);
        EXPECT_EQ(record.transitionTime, -1);
        EXPECT_EQ(record.firstLayer->OwnerID(), expected[i]->ID());
        // The order value counts the layers that were built, so the skipped tracks leave no gap
        // between 0 and 1.
        EXPECT_EQ(OrderValue(*record.firstLayer), i);
        EXPECT_EQ(scene->lists[i], record.firstLayer);
        EXPECT_EQ(SortKind(*record.firstLayer), 0);
        EXPECT_FALSE(record.firstLayer->properties->illuminated);
    }
    EXPECT_EQ(scene->lists[1]->textureEnv->color[3], 0.5f);
    // The clip's plane: centred on the sequence, then placed by the clip.
    EXPECT_EQ(scene->lists[0]->geometry.modelMatrices[0],
              KtMatrix44_32f::Translation(160, 120, 0) * v1->WorldTransformation(project));

    // All clips have ended by frame 90, the latest at 80. The scene still exists, it just has no
    // records.
    EXPECT_TRUE(Build(90)->trackEntries.empty());
    EXPECT_EQ(Build(100)->pluginInts[0], 4000);
    sequence->Settings().SetHeight(0);
    EXPECT_FALSE(Build(10));
}

TEST_F(SequenceScene, ACentredTransitionRunsOnBothSidesOfTheCut) {
    const auto track = Track();
    const auto p = Clip(track, 50, 100);
    const auto n = Clip(track, 100, 150);
    const auto transition = Join(p, n, -5, 10);
    struct Row {
        int frame;
        VisualObjectPtr own;
        std::int32_t direction, time, leadIn;
    };
    // The transition covers 95 to 105 with both ends included. Frame 100 is 5 frames in, so its
    // time is 5 x 40 = 200, and 105 gives the full 400. The lead-in is the 200 ms that lie before
    // the cut. Direction 2 means the frame belongs to the outgoing clip, 1 to the incoming one,
    // and 0 that no transition runs.
    for (const Row& row : {Row{95, p, 2, 0, 200}, Row{100, n, 1, 200, 200}, Row{105, n, 1, 400, 200},
                           Row{106, n, 0, -1, 0}, Row{94, p, 0, -1, 0}}) {
        SCOPED_TRACE(row.frame);
        const auto scene = Build(row.frame);
        ASSERT_EQ(scene->trackEntries.size(), 1u);
        const auto& r = *scene->trackEntries[0];
        EXPECT_EQ(r.direction, row.direction);
        EXPECT_EQ(r.transitionTime, row.time);
        EXPECT_EQ(r.leadIn, row.leadIn);
        EXPECT_EQ(scene->lists.at(0)->OwnerID(), row.own->ID());
        if (row.direction == 0) {
            EXPECT_EQ(r.layerCount, 1);
            EXPECT_FALSE(r.secondLayer);
            continue;
        }
        EXPECT_EQ(r.layerCount, 2);
        // A bit per slot: 1 for the from-clip, 2 for the to-clip, 3 when both are there.
        EXPECT_EQ(r.layersPresent, 3);
        EXPECT_EQ(r.transition, transition);
        EXPECT_EQ(r.transitionLength, 400);
        EXPECT_EQ(r.msPerFrame, 40.0);
        // From-clip first, to-clip second, in the order they were built.
        EXPECT_EQ(r.firstLayer->OwnerID(), p->ID());
        EXPECT_EQ(r.secondLayer->OwnerID(), n->ID());
        EXPECT_EQ(OrderValue(*r.firstLayer), 0);
        EXPECT_EQ(OrderValue(*r.secondLayer), 1);
    }
}

TEST_F(SequenceScene, TransitionsThatStartAtTheCut) {
    const auto track = Track();
    const auto p = Clip(track, 50, 100);
    const auto n = Clip(track, 100, 150);
    Join(p, n, 0, 10);
    // A transition between two clips that starts at the cut plays once, after it.
    for (const auto& [frame, direction, time] :
         {std::tuple{95, 0, -1}, {99, 0, -1}, {100, 1, 0}, {105, 1, 200}, {110, 1, 400}, {111, 0, -1}}) {
        // The scene needs a name here because r refers into it.
        const auto scene = Build(frame);
        const auto& r = *scene->trackEntries.at(0);
        EXPECT_EQ(r.direction, direction) << frame;
        EXPECT_EQ(r.transitionTime, time) << frame;
        if (direction) {
            EXPECT_EQ(r.leadIn, 0);
        }
    }
    // A fade-out (no clip after it) ends at the cut.
    const auto last = Clip(Track(), 200, 300);
    // Without a to-clip the same start of 0 is not taken after the cut: the 10 frames are laid
    // before frame 300, so the fade begins at 290 and frame 299 is at 9 x 40 = 360.
    Join(last, nullptr, 0, 10);
    for (const auto& [frame, direction, time] :
         {std::tuple{289, 0, -1}, {290, 2, 0}, {295, 2, 200}, {299, 2, 360}}) {
        const auto scene = Build(frame);
        const auto& r = *scene->trackEntries.back();
        EXPECT_EQ(r.direction, direction) << frame;
        EXPECT_EQ(r.transitionTime, time) << frame;
        if (direction) {
            EXPECT_EQ(r.layersPresent, 1);
            EXPECT_FALSE(r.secondLayer);
            EXPECT_EQ(r.firstLayer->OwnerID(), last->ID());
        }
    }
}

TEST_F(SequenceScene, TheIncomingTransitionWinsAndMissingNeighboursLeaveASlotEmpty) {
    const auto track = Track();
    const auto a = Clip(track, 0, 20);
    const auto b = Clip(track, 20, 28);
    const auto c = Clip(track, 28, 60);
    Join(a, b, -5, 10); // runs 15 to 25 on b's side
    Join(b, c, -5, 10); // runs 23 to 33
    // Frame 24 lies in both transitions, 15 to 25 and 23 to 33. The one coming into b is chosen,
    // so a is the first layer.
    const auto both = Build(24)->trackEntries.at(0);
    EXPECT_EQ(both->direction, 1);
    EXPECT_EQ(both->firstLayer->OwnerID(), a->ID());

    // The other clips are taken off their track: their transitions still run with what remains.
    track->Objects().Remove(a);
    track->Objects().Remove(c);
    auto scene = Build(21);
    const auto& incoming = *scene->trackEntries.at(0);
    EXPECT_EQ(incoming.direction, 1);
    // Only the bit of the to-clip is set. The layer count stays 2 because it counts the slots of a
    // transition, not the layers found, and the scene's list then starts with the second layer.
    EXPECT_EQ(incoming.layersPresent, 2);
    EXPECT_EQ(incoming.layerCount, 2);
    EXPECT_FALSE(incoming.firstLayer);
    EXPECT_EQ(scene->lists.at(0), incoming.secondLayer);
    // Frame 26 is past the end of the incoming transition at 25, so now the outgoing one applies.
    const auto outgoing = Build(26)->trackEntries.at(0);
    EXPECT_EQ(outgoing->direction, 2);
    EXPECT_EQ(outgoing->layersPresent, 1);
    EXPECT_EQ(outgoing->layerCount, 2);
    EXPECT_FALSE(outgoing->secondLayer);
}

TEST_F(SequenceScene, PlaceholdersSourceClampingAndHandles) {
    const auto video = Video("fifty.avi", 50);
    ASSERT_EQ(video->VideoStream()->FrameCount(25.0), 50);
    const auto track = Track();
    const auto clip = Clip(track, 100, 200, video);
    clip->SetOpacity(80);

    // Past the media's end and not in a transition: placeholder 1, transparent.
    auto list = Build(160)->lists.at(0);
    EXPECT_EQ(InvalidMode(list), 1);
    EXPECT_EQ(list->textureEnv->color[3], 0.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<VideoLayerMaterial>(MaterialPtrOf(*Build(149)->lists.at(0))));

    // The source frame of the material stays inside the media.
    for (const auto& [frame, source] : {std::pair{98, 0}, {155, 49}, {120, 20}}) {
        const auto material = std::dynamic_pointer_cast<VideoLayerMaterial>(
            CreateVisualObjectMaterial(clip, project, 25.0, frame, Blend::Normal, settings, 0));
        ASSERT_TRUE(material);
        EXPECT_EQ(material->sourceFrame, source) << frame;
    }
    auto shortComposition = NewComposition(L"Short", 64, 48, 50);
    const auto nested = Clip(Track(), 0, 10, shortComposition);
    const auto nestedMaterial = std::dynamic_pointer_cast<CompositionLayerMaterial>(
        CreateVisualObjectMaterial(nested, project, 25.0, 55, Blend::Normal, settings, 0));
    ASSERT_TRUE(nestedMaterial);
    // The same limit holds for a nested composition: frame 55 is held at the last of its 50
    // frames.
    EXPECT_EQ(nestedMaterial->sourceFrame, 49);

    // Handles: in a transition, frames before the in-point or after the out-point show while the
    // clip's own range lies inside the media.
    struct Case {
        int in, start, end, frame;
        AssetFrameState state;
    };
    // The clip is 40 frames long and the media 50. With an in-point of 10 it uses 10 to 49, which
    // fits, so even frame 150, source 60, counts as present. With 20 it uses 20 to 59 and with -3
    // it starts before the media, so sources 55 and -2 are outside.
    for (const Case& c :
         {Case{10, 100, 140, 95, AssetFramePresent}, Case{-3, 100, 140, 101, AssetFrameOutside},
          Case{10, 100, 140, 150, AssetFramePresent}, Case{20, 100, 140, 135, AssetFrameOutside},
          Case{0, 100, 140, 160, AssetFramePresent}}) {
        // Start, end and in-point are all set again for each case, as the cases share one clip.
        track->Objects().Move(clip, c.start, false);
        clip->SetEndFrame(c.end);
        clip->SetAssetInstanceStart(c.in);
        EXPECT_EQ(CheckVisualObjectFrame(clip, sequence, project, c.frame, true), c.state)
            << c.in << " " << c.frame;
    }

    // A clip whose media file cannot be read: placeholder 0 at the clip's opacity, the offline card
    // centred on the sequence.
    const auto gone = project->Media().CreateMediaAsset((folder / "gone.avi").wstring());
    AddAsset(gone);
    const auto offline = Clip(Track(), 0, 10, gone);
    offline->SetOpacity(30);
    // The nested clip also shows at frame 5. The offline clip sits on the track added last, so its
    // list is the last one.
    list = Build(5)->lists.back();
    EXPECT_EQ(list->OwnerID(), offline->ID());
    EXPECT_EQ(InvalidMode(list), 0);
    EXPECT_FLOAT_EQ(list->textureEnv->color[3], 0.3f);
    EXPECT_EQ(list->geometry.modelMatrices[0],
              KtMatrix44_32f::Translation(160, 120, 0) * KtMatrix44_32f::Translation(-150, -150, 0));
}
