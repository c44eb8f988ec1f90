/*
 * Checks how an editor sequence starts out, which setters correct their input, how tracks and
 * clips are looked up by identifier, and how the playhead finds the neighbouring edit. Plain tests
 * build a sequence through EditorSequence::Create; the others fill the fixture's sequence through
 * Video(), Audio(), AddVideo and AddAudio. Clip lookups share one index per sequence: inserting
 * into a track's list writes an entry and removing erases it, so list changes and lookups have to
 * be read together. Edit lookups combine the clip boundaries of all tracks with the frame count.
 */
#include <project/testing/SequenceTestSupport.h>

#include <set>

using namespace sequencetest;

namespace {
using EditorSequences = SequenceFixture;
} // namespace

// The out point starts on the frame count, so a new sequence is selected whole, and Preset_None
// still gives a usable rate of 30.
TEST(EditorSequence, ANewSequenceHasTheEditorsDefaultsAndOneTrackOfEachKind) {
    const EditorSequencePtr sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 250);
    EXPECT_EQ(sequence->Name(), L"Editor");
    EXPECT_EQ(sequence->CurrentTimeIndicator(), 0);
    EXPECT_EQ(sequence->InPoint(), 0);
    EXPECT_EQ(sequence->OutPoint(), 250);
    EXPECT_EQ(sequence->TimelineZoom(), 0.0);
    EXPECT_EQ(sequence->TimelineTimeFormat(), TimeFormat_TimeCode);
    EXPECT_EQ(sequence->TimelineSnapMode(), SnapMode_On);
    EXPECT_EQ(sequence->SequenceTrackPreviewSize(), SequencePreviewSize_Medium);
    EXPECT_EQ(sequence->SequenceTrackPreviewMode(), SequencePreviewMode_Continuous);
    EXPECT_EQ(sequence->Settings().FrameCount(), 250);
    EXPECT_EQ(sequence->Settings().FrameRate(), 30.0);
    EXPECT_TRUE(sequence->ViewerPanelState().ViewStates().IsEmpty());

    ASSERT_EQ(sequence->VideoTracks().Count(), 1u);
    ASSERT_EQ(sequence->AudioTracks().Count(), 1u);
    const VideoTrack& video = *sequence->VideoTracks()[0];
    const AudioTrack& audio = *sequence->AudioTracks()[0];
    EXPECT_EQ(video.Name(), L"Video 1");
    EXPECT_EQ(video.Type(), TrackType_Video);
    EXPECT_TRUE(video.IsVisible());
    EXPECT_TRUE(video.Objects().IsEmpty());
    EXPECT_EQ(audio.Name(), L"Audio 1");
    EXPECT_EQ(audio.Type(), TrackType_Audio);
    EXPECT_FALSE(audio.IsMuted());
    EXPECT_EQ(audio.Level(), 0.0f);
    EXPECT_TRUE(audio.Objects().IsEmpty());
    // A set drops duplicates, so four entries prove that the three identifiers differ from one
    // another and that none of them is null.
    const std::set<KtID> ids = {sequence->ID(), video.ID(), audio.ID(), KtID()};
    EXPECT_EQ(ids.size(), 4u);

    // A preset chooses the picture; the frame count stays the one given.
    const EditorSequencePtr pal = EditorSequence::Create(AudioVideoSettings::Preset_PAL, 10);
    EXPECT_EQ(pal->Settings().Width(), 720);
    EXPECT_EQ(pal->Settings().FrameRate(), 25.0);
    EXPECT_EQ(pal->Settings().FrameCount(), 10);
    EXPECT_NE(pal->ID(), sequence->ID());
}

// An in point of -5 becomes 0, but the out point keeps -5, the playhead keeps 5000 in a sequence
// of 100 frames, and the time format keeps 42. Code that reads those values back has to do its own
// range checks.
TEST(EditorSequence, OnlyTheInPointIsCorrected) {
    const EditorSequencePtr sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 100);
    sequence->SetInPoint(-5);
    EXPECT_EQ(sequence->InPoint(), 0);
    sequence->SetInPoint(7);
    EXPECT_EQ(sequence->InPoint(), 7);
    sequence->SetOutPoint(-5);
    EXPECT_EQ(sequence->OutPoint(), -5);
    sequence->SetCurrentTimeIndicator(5000);
    EXPECT_EQ(sequence->CurrentTimeIndicator(), 5000);
    sequence->SetTimelineTimeFormat(static_cast<TimeFormat>(42));
    EXPECT_EQ(sequence->TimelineTimeFormat(), 42);
    sequence->SetSequenceTrackPreviewSize(SequencePreviewSize_Large);
    sequence->SetSequenceTrackPreviewMode(SequencePreviewMode_StartAndEnd);
    sequence->SetTimelineSnapMode(SnapMode_Off);
    EXPECT_EQ(sequence->SequenceTrackPreviewSize(), SequencePreviewSize_Large);
    EXPECT_EQ(sequence->SequenceTrackPreviewMode(), SequencePreviewMode_StartAndEnd);
    EXPECT_EQ(sequence->TimelineSnapMode(), SnapMode_Off);
}

// The lookup spans video and audio tracks and nothing else: the identifier of a clip, or of the
// sequence itself, gives null rather than an exception.
TEST_F(EditorSequences, TracksAreFoundByIDWhateverTheirKind) {
    const VideoTrackPtr second = VideoTrack::Create(sequence, L"Video 2");
    sequence->AddVideoTrack(second);
    const VisualObjectPtr clip = AddVideo(*second, 0, 5);
    EXPECT_EQ(sequence->FindSequenceTrackByID(second->ID()), second);
    EXPECT_EQ(sequence->FindSequenceTrackByID(Audio().ID())->Type(), TrackType_Audio);
    // Comparing addresses shows that the lookup hands out the track itself and not a copy.
    EXPECT_EQ(sequence->FindSequenceTrackByID(Audio().ID()).get(), &Audio());
    EXPECT_EQ(sequence->FindSequenceTrackByID(clip->ID()), nullptr);
    EXPECT_EQ(sequence->FindSequenceTrackByID(sequence->ID()), nullptr);
}

// FindObjectByID takes clips of either kind, while the typed lookups answer null when the
// identifier belongs to the other kind.
TEST_F(EditorSequences, ClipsAreFoundByIDAndByKind) {
    const VisualObjectPtr picture = AddVideo(Video(), 0, 10);
    const AudioObjectPtr sound = AddAudio(Audio(), 0, 10);
    EXPECT_EQ(sequence->FindObjectByID(picture->ID()), picture);
    EXPECT_EQ(sequence->FindVisualObjectByID(picture->ID()), picture);
    EXPECT_EQ(sequence->FindAudioObjectByID(picture->ID()), nullptr);
    EXPECT_EQ(sequence->FindAudioObjectByID(sound->ID()), sound);
    EXPECT_EQ(sequence->FindVisualObjectByID(sound->ID()), nullptr);
    EXPECT_EQ(sequence->FindObjectByID(KtID()), nullptr);
    EXPECT_EQ(sequence->FindObjectByID(KtID::Generate()), nullptr);
}

TEST_F(EditorSequences, TheIndexNeverKeepsAClipAlive) {
    KtID id;
    {
        const VisualObjectPtr clip = AddVideo(Video(), 0, 10);
        // The identifier is copied out here because the clip is gone once the block ends, and the
        // lookups below must not touch it.
        id = clip->ID();
        // Dropped by its list without being unregistered, as when a track goes.
        sequence->SetVideoTracks({});
    }
    EXPECT_EQ(sequence->FindObjectByID(id), nullptr);
    EXPECT_EQ(sequence->FindVisualObjectByID(id), nullptr);
}

// The index holds one entry per identifier, so two clips with the same one compete for it: each
// insert overwrites the entry, and each remove erases it by identifier without asking which clip
// it names.
TEST_F(EditorSequences, TheLastClipRegisteredUnderAnIDWinsAndEitherRemovesTheEntry) {
    const VideoTrackPtr second = VideoTrack::Create(sequence, L"Video 2");
    sequence->AddVideoTrack(second);
    const VisualObjectPtr original = AddVideo(Video(), 0, 10);
    // A clip read from the original's fragment carries the same ID.
    const VisualObjectPtr pasted = VisualObject::CreateFromXml(original->Serialize(), plugins);
    ASSERT_EQ(pasted->ID(), original->ID());
    second->Objects().Insert(pasted, 20);
    pasted->SetParentTrackID(second->ID());
    EXPECT_EQ(sequence->FindObjectByID(original->ID()), pasted);
    // A track list answers GetByID through the sequence's index, which is why the first track
    // stops finding a clip it still holds.
    EXPECT_EQ(second->Objects().GetByID(original->ID()), pasted);
    EXPECT_EQ(Video().Objects().GetByID(original->ID()), nullptr); // the entry names the other track's clip

    // Taking the first one off its list erases the entry, although it names the second.
    Video().Objects().Remove(original);
    EXPECT_EQ(sequence->FindObjectByID(original->ID()), nullptr);
    // Only the index entry is gone; the second track still has its clip, though no lookup by
    // identifier reaches it until it is inserted again.
    EXPECT_EQ(second->Objects().Count(), 1u);
    // This insert brings the entry back for the pasted clip, and the next one hands it to the
    // original. Removing the pasted clip then erases an entry that names the original, the mirror
    // of the case above.
    second->Objects().Insert(pasted, 20);
    Video().Objects().Insert(original, 0);
    EXPECT_EQ(sequence->FindObjectByID(original->ID()), original);
    second->Objects().Remove(pasted);
    EXPECT_EQ(sequence->FindObjectByID(original->ID()), nullptr);
}

// Frame count 100; video: A = [10, 20), B = [20, 30); audio: C = [40, 50).
class EditPoints : public SequenceFixture {
protected:
    // A and B touch on 20 and nothing covers 30 to 40, so the cases below meet a shared boundary,
    // a gap, and empty stretches before the first clip and after the last.
    EditPoints() {
        AddVideo(Video(), 10, 20);
        AddVideo(Video(), 20, 30);
        AddAudio(Audio(), 40, 50);
    }
};

TEST_F(EditPoints, ThePlayheadJumpsToTheNearestClipBoundaryOnAnyTrack) {
    // The search is strictly before the given frame: 20 gives 10, not 20. Frame 40 gives 30,
    // crossing from the audio clip's start to the end of B, and 0 is the answer when no boundary
    // lies earlier.
    const std::pair<int, int> previous[] = {{25, 20}, {20, 10}, {35, 30}, {45, 40}, {40, 30},  {10, 0},
                                            {5, 0},   {0, 0},   {50, 40}, {99, 50}, {200, 50}, {-7, 0}};
    for (const auto& [frame, expected] : previous)
        EXPECT_EQ(sequence->PreviousEdit(frame), expected) << "previous edit from " << frame;
    // The search is strictly after the given frame and falls back to the frame count: 50 gives
    // 100, and so does 200, although that lies behind it.
    const std::pair<int, int> next[] = {{15, 20},  {20, 30}, {35, 40}, {45, 50},  {50, 100},
                                        {60, 100}, {0, 10},  {-7, 10}, {200, 100}};
    for (const auto& [frame, expected] : next)
        EXPECT_EQ(sequence->NextEdit(frame), expected) << "next edit from " << frame;
}

TEST_F(EditPoints, EditsStayWithinTheSequence) {
    sequence->Settings().SetFrameCount(25);
    EXPECT_EQ(sequence->NextEdit(22), 25); // B ends on 30, past the end
    // The nearest boundary before 45 is 40, the start of C, which the shortened sequence limits to
    // 25.
    EXPECT_EQ(sequence->PreviousEdit(45), 25);

    // Without clips the two ends of the sequence are the only edits, whatever frame is asked for,
    // inside or outside.
    const EditorSequencePtr empty = EditorSequence::Create(AudioVideoSettings::Preset_None, 80);
    for (int frame : {-5, 0, 40, 80, 500}) {
        EXPECT_EQ(empty->PreviousEdit(frame), 0) << frame;
        EXPECT_EQ(empty->NextEdit(frame), 80) << frame;
    }
}

TEST_F(EditPoints, TheNearestCandidateOfAllTracksWins) {
    // B starts 5 frames before 25, a clip of a second track 3 frames before it.
    const VideoTrackPtr second = VideoTrack::Create(sequence, L"Video 2");
    sequence->AddVideoTrack(second);
    AddVideo(*second, 22, 30);
    EXPECT_EQ(sequence->PreviousEdit(25), 22);
    // B and the new clip both end on 30, so the two tracks agree here and the shared frame is
    // returned.
    EXPECT_EQ(sequence->NextEdit(25), 30);
}
