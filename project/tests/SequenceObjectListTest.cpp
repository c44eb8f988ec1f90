/*
 * Checks the list that keeps one track's clips sorted by start frame: look-ups by frame and range,
 * neighbours, insertion, moves, removal and walks. A clip covers a half-open span, its start
 * included and its end not, and many expected values follow from that. The list enters clips in
 * the sequence's registry on Insert and takes them out on Remove and Clear, but setting a clip's
 * parent track ID is left to the caller. Clips are compared by pointer, so the tests see which
 * object was found.
 */
#include <project/testing/SequenceTestSupport.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace sequencetest;

namespace {

// A = [0, 10), B = [10, 20), C = [30, 40) on the first video track, inserted out of order.
class ClipList : public SequenceFixture {
protected:
    ClipList() {
        c = AddVideo(Video(), 30, 40);
        a = AddVideo(Video(), 0, 10);
        b = AddVideo(Video(), 10, 20);
    }

    SequenceObjectList& List() { return Video().Objects(); }
    std::vector<SequenceObjectPtr> Order() {
        std::vector<SequenceObjectPtr> order;
        for (std::uint32_t i = 0; i < List().Count(); ++i)
            order.push_back(List()[i]);
        return order;
    }
    std::string Name(const SequenceObjectPtr& clip) {
        return !clip ? "none" : clip == a ? "A" : clip == b ? "B" : clip == c ? "C" : "other";
    }

    VisualObjectPtr a, b, c;
};

} // namespace

TEST_F(ClipList, FindsTheClipCoveringAFrame) {
    // The last frame of a clip is its end minus 1: 9 belongs to A and 10 to B, while 20 falls into
    // the gap before C.
    const std::pair<int, const char*> cases[] = {{0, "A"},     {9, "A"},     {10, "B"}, {19, "B"},
                                                 {20, "none"}, {25, "none"}, {30, "C"}, {39, "C"},
                                                 {40, "none"}, {-1, "none"}};
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(Name(List().FindOnFrame(frame)), expected) << "frame " << frame;
    EXPECT_EQ(Name(List().GetByStartFrame(10)), "B");
    EXPECT_EQ(Name(List().GetByStartFrame(11)), "none");
    EXPECT_EQ(Name(List().GetByStartFrame(45)), "none");

    Audio().Objects().Clear();
    for (int frame : {-1, 0, 10})
        EXPECT_EQ(Audio().Objects().FindOnFrame(frame), nullptr);
    EXPECT_EQ(Audio().Objects().GetByStartFrame(0), nullptr);
}

TEST_F(ClipList, FindsTheClipsTouchingARange) {
    // A clip is found when its start is below the range's end and its end above the range's start.
    // For [12, 12) B passes with 10 < 12 and 20 > 12; for [10, 10) B fails 10 < 10 and A fails 10
    // > 10.
    struct Case {
        int start, end;
        std::vector<std::string> expected;
    } cases[] = {
        {10, 20, {"B"}},
        {5, 35, {"A", "B", "C"}},
        {20, 30, {}},   // B ends on 20 and C starts on 30: touching is not overlapping
        {35, 5, {"C"}}, // a reversed range is [35, 35)
        {12, 12, {"B"}},
        {10, 10, {}},
        {-50, 100, {"A", "B", "C"}},
        {15, 32, {"B", "C"}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> names;
        for (const SequenceObjectPtr& clip : List().FindInRange(test.start, test.end))
            names.push_back(Name(clip));
        EXPECT_EQ(names, test.expected) << test.start << ".." << test.end;
    }
    EXPECT_TRUE(Audio().Objects().FindInRange(0, 100).IsEmpty());
}

TEST_F(ClipList, FindsTheNeighboursOfAFrame) {
    // The clip covering the frame counts as neither neighbour: at 15 and at 10, B is passed over
    // in favour of A and C. An excluded clip is treated as absent, so at 15 without A there is no
    // previous one.
    struct Case {
        int frame;
        const char* exclude;
        const char* previous;
        const char* next;
    } cases[] = {
        {15, "", "A", "C"},         {10, "", "A", "C"},         {25, "", "B", "C"},
        {45, "", "C", "unchanged"}, {-5, "", "unchanged", "A"}, {15, "A", "unchanged", "C"},
        {10, "B", "A", "C"},        {0, "A", "unchanged", "B"},
    };
    for (const Case& test : cases) {
        const SequenceObjectPtr exclude = std::string(test.exclude) == "A"   ? SequenceObjectPtr(a)
                                          : std::string(test.exclude) == "B" ? SequenceObjectPtr(b)
                                                                             : nullptr;
        SequenceObjectPtr previous, next;
        // An output without a neighbour is left as it was, not set to null. A clip that is on no
        // list makes that visible; callers have to initialise both pointers themselves.
        const VisualObjectPtr marker = VisualObject::Create(solid, sequence);
        previous = next = marker;
        List().FindAdjacentObjects(test.frame, previous, next, exclude);
        const auto name = [&](const SequenceObjectPtr& clip) {
            return clip == marker ? "unchanged" : Name(clip);
        };
        EXPECT_EQ(name(previous), test.previous) << "frame " << test.frame << " exclude " << test.exclude;
        EXPECT_EQ(name(next), test.next) << "frame " << test.frame << " exclude " << test.exclude;
    }

    // An empty list leaves both outputs as they were.
    Audio().Objects().Clear();
    SequenceObjectPtr previous = a, next = b;
    Audio().Objects().FindAdjacentObjects(5, previous, next, nullptr);
    EXPECT_EQ(previous, a);
    EXPECT_EQ(next, b);
}

TEST_F(ClipList, InsertMoveAndTrimKeepTheStartOrder) {
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c}));
    EXPECT_EQ(List().FirstByTime(), a);
    EXPECT_EQ(List().LastByTime(), c);

    // Insert sets the start only: D keeps its end frame and so its length changes.
    const VisualObjectPtr d = VisualObject::Create(solid, sequence);
    d->SetEndFrame(70);
    List().Insert(d, 50);
    EXPECT_EQ(d->StartFrame(), 50);
    EXPECT_EQ(d->EndFrame(), 70);
    EXPECT_EQ(List().LastByTime(), d);
    // Registered at once, but found through the list only with this track as its parent.
    EXPECT_EQ(sequence->FindObjectByID(d->ID()), d);
    EXPECT_EQ(List().GetByID(d->ID()), nullptr);
    d->SetParentTrackID(Video().ID());
    EXPECT_EQ(List().GetByID(d->ID()), d);
    EXPECT_EQ(Audio().Objects().GetByID(d->ID()), nullptr);

    // With true the length is kept, 22 + 10 = 32. With false the end stays, so the later move to 5
    // stretches B to 32 - 5 = 27 frames.
    List().Move(b, 22, true);
    EXPECT_EQ(b->StartFrame(), 22);
    EXPECT_EQ(b->EndFrame(), 32); // overlapping C is accepted
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c, d}));
    List().Move(b, 5, false);
    EXPECT_EQ(b->StartFrame(), 5);
    EXPECT_EQ(b->EndFrame(), 32); // trimmed at its head
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c, d}));
    // A now spans [60, 70) and has to go behind D, which starts at 50, so a move sorts the list
    // again.
    List().Move(a, 60, true);
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{b, c, d, a}));
    EXPECT_EQ(a->Length(), 10);
}

TEST_F(ClipList, ClipsSharingAStartFrameAreBothKeptAndRemovedOneByOne) {
    // Starts on 10 like B but ends on 15, so a removal that searched by start frame alone could
    // take the wrong clip. The registry is checked too, since it must lose the same clip as the
    // list.
    const VisualObjectPtr twin = AddVideo(Video(), 10, 15);
    EXPECT_EQ(List().Count(), 4u);
    EXPECT_EQ(List().FindInRange(10, 11).Count(), 2u);

    // Whichever of the two stands first, each removal takes exactly the clip it names.
    List().Remove(twin);
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c}));
    EXPECT_EQ(sequence->FindObjectByID(twin->ID()), nullptr);
    EXPECT_EQ(sequence->FindObjectByID(b->ID()), b);
    List().Insert(twin, 10);
    List().Remove(b);
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, twin, c}));
    EXPECT_EQ(sequence->FindObjectByID(b->ID()), nullptr);
    EXPECT_EQ(sequence->FindObjectByID(twin->ID()), twin);
}

TEST_F(ClipList, RemovingAClipThatIsNotOnTheListChangesNothing) {
    // Another track's clip at the same start frame as A, and a clip on no list at all.
    const AudioObjectPtr sound = AddAudio(Audio(), 0, 10);
    // A new clip starts at 0, like A and the sound clip, so neither stranger can be told from A by
    // its start frame. The loop adds a null pointer, which is accepted as well.
    const VisualObjectPtr loose = VisualObject::Create(solid, sequence);
    for (const SequenceObjectPtr& stranger :
         {SequenceObjectPtr(sound), SequenceObjectPtr(loose), SequenceObjectPtr()}) {
        List().Remove(stranger);
        EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c}));
    }
    EXPECT_EQ(sequence->FindObjectByID(sound->ID()), sound);
    EXPECT_EQ(sequence->FindObjectByID(a->ID()), a);

    // By ID, Remove returns the clip it took out, or null. The sound clip is registered in the
    // sequence, yet this list does not take it because it belongs to another track.
    EXPECT_EQ(List().Remove(sound->ID()), nullptr);
    EXPECT_EQ(Order(), (std::vector<SequenceObjectPtr>{a, b, c}));
    EXPECT_EQ(Audio().Objects().Remove(sound->ID()), sound);
    EXPECT_TRUE(Audio().Objects().IsEmpty());
    EXPECT_EQ(sequence->FindObjectByID(sound->ID()), nullptr);
    EXPECT_EQ(sound->ParentTrackID(), Audio().ID()); // the list never changes it
}

TEST_F(ClipList, ClearUnregistersEveryClip) {
    List().Clear();
    EXPECT_TRUE(List().IsEmpty());
    EXPECT_EQ(List().Count(), 0u);
    for (const VisualObjectPtr& clip : {a, b, c})
        EXPECT_EQ(sequence->FindObjectByID(clip->ID()), nullptr);
    // Counts owners, so the copies made for the loop's list must be gone by now; what remains is
    // the fixture's member.
    EXPECT_EQ(a.use_count(), 1); // the list let go of its reference
}

TEST_F(ClipList, PositionsOutsideTheListThrow) {
    EXPECT_EQ(List()[2], c);
    EXPECT_THROW(List()[3], std::out_of_range);
    const SequenceObjectList& constList = List();
    EXPECT_THROW(constList[100], std::out_of_range);
    SequenceObjectList& empty = Audio().Objects();
    EXPECT_THROW(empty.FirstByTime(), std::out_of_range);
    EXPECT_THROW(empty.LastByTime(), std::out_of_range);
    EXPECT_THROW(empty[0], std::out_of_range);
}

TEST_F(ClipList, ForEachWalksTheListAsItStoodWhenTheWalkBegan) {
    std::vector<SequenceObjectPtr> seen;
    // Removing every clip while walking neither skips nor repeats one.
    List().ForEach([&](SequenceObjectPtr clip) {
        // The clip arrives by value, so it stays alive while Remove drops the list's reference to
        // it.
        seen.push_back(clip);
        List().Remove(clip);
    });
    EXPECT_EQ(seen, (std::vector<SequenceObjectPtr>{a, b, c}));
    EXPECT_TRUE(List().IsEmpty());

    // An empty function throws when it is called, not when it is passed in, so the walk over an
    // empty list goes through and one clip is enough to make it throw.
    const std::function<void(SequenceObjectPtr)> empty;
    EXPECT_NO_THROW(List().ForEach(empty)); // nothing to pass
    AddVideo(Video(), 0, 1);
    EXPECT_THROW(List().ForEach(empty), std::bad_function_call);
}

// A reader holding the list const (a snapshot's track) finds by every look-up the very clips the
// writers find, over frames before, on, between and after the clips.
TEST_F(ClipList, AConstListFindsWhatItsWriterFinds) {
    const SequenceObjectList& reader = List();
    // The const look-ups return pointers to const clips, a different type, so both sides are
    // reduced to plain addresses before they are compared.
    const auto addresses = [](const auto& clips) {
        std::vector<const AbstractSequenceObject*> found;
        for (const auto& clip : clips)
            found.push_back(clip.get());
        return found;
    };
    for (int frame = -5; frame <= 45; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(reader.FindOnFrame(frame), List().FindOnFrame(frame));
        EXPECT_EQ(reader.GetByStartFrame(frame), List().GetByStartFrame(frame));

        // Both pairs begin as null, so a frame without a neighbour leaves null on each side and
        // they still compare equal.
        SequenceObjectPtr previous, next;
        List().FindAdjacentObjects(frame, previous, next, b);
        ConstSequenceObjectPtr readPrevious, readNext;
        reader.FindAdjacentObjects(frame, readPrevious, readNext, b);
        EXPECT_EQ(readPrevious, previous);
        EXPECT_EQ(readNext, next);

        // Twelve frames are more than the gap of 10 between B and C, so some ranges touch two
        // clips, such as [19, 31), and others one or none.
        const std::vector<const AbstractSequenceObject*> written =
            addresses(List().FindInRange(frame, frame + 12));
        EXPECT_EQ(addresses(reader.FindInRange(frame, frame + 12)), written);
        std::vector<const AbstractSequenceObject*> walked;
        reader.ForEachInRange(frame, frame + 12,
                              [&](const ConstSequenceObjectPtr& clip) { walked.push_back(clip.get()); });
        EXPECT_EQ(walked, written);
    }

    std::vector<const AbstractSequenceObject*> all;
    reader.ForEach([&](ConstSequenceObjectPtr clip) { all.push_back(clip.get()); });
    EXPECT_EQ(all, (std::vector<const AbstractSequenceObject*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(reader[1], b);
    EXPECT_EQ(reader.FirstByTime(), a);
    EXPECT_EQ(reader.LastByTime(), c);
    EXPECT_EQ(reader.GetByID(c->ID()), c);
    EXPECT_EQ(reader.GetByID(KtID::Generate()), nullptr);
    EXPECT_THROW(std::as_const(Audio().Objects()).LastByTime(), std::out_of_range);
}

TEST_F(ClipList, AListWithoutASequenceRegistersNothing) {
    const VideoTrackPtr loose = VideoTrack::Create(nullptr, L"loose");
    const VisualObjectPtr clip = VisualObject::Create(solid, sequence);
    clip->SetEndFrame(5);
    loose->Objects().Insert(clip, 1);
    // Even with the parent track set, the look-up by ID gives null, because the registry belongs
    // to the sequence and this track has none. Look-ups by frame need the list alone.
    clip->SetParentTrackID(loose->ID());
    EXPECT_EQ(loose->Objects().FindOnFrame(3), clip);
    EXPECT_EQ(loose->Objects().GetByID(clip->ID()), nullptr);
    EXPECT_EQ(sequence->FindObjectByID(clip->ID()), nullptr);
    loose->Objects().Remove(clip);
    EXPECT_TRUE(loose->Objects().IsEmpty());
}
