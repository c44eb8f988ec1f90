/*
 * Tests KeyFrameList through its public calls, and through KeyFrameListTestAccess where a check
 * needs the cached tables. Three things have to stay in step under each edit: the keys in time
 * order, the lookup by identifier, and the table caches with their changed flags on the keys. The
 * flag tests share one pattern: fill a list, clear the flags by building tables, make one edit,
 * then look at flags and caches. Clearing must come before the edit, because a new key already
 * carries a spatial flag that would otherwise hide whether the edit set it.
 */
#include <project/testing/KeyFrameListTestAccess.h>
#include <project/testing/PropertyTestSupport.h>

#include <project/KeyFrameList.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace oxel::project;
using Access = KeyFrameListTestAccess;

namespace {
// Starts from true and only ever turns false, so a list without keys counts as fully marked. The
// check after Clear relies on that.
bool AllFlagsSet(const KeyFrameList& list) {
    bool all = true;
    list.ForEach([&all](const KeyFrame& k) {
        all = all && k.IncomingChanged() && k.OutgoingChanged() && k.SpatialChanged();
    });
    return all;
}

void ClearFlags(KeyFrameList& list) {
    // Building both kinds of table for every piece clears every flag.
    const std::vector<int> times = list.Locations();
    // Writing i + 1 < size() keeps the unsigned arithmetic from wrapping on an empty list. With
    // fewer than two keys there is no piece to build, so a single key keeps its flags.
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        // At reaches the first key at a time, so this helper needs distinct times; with two keys
        // at 100 both arguments would be the same key.
        Access::BuildTemporal(list, list.At(times[i]), list.At(times[i + 1]));
        Access::BuildSpatial(list, list.At(times[i]), list.At(times[i + 1]));
    }
}

// False as soon as one of the two caches holds a table, so a false result does not prove that both
// are filled.
bool CachesEmpty(const KeyFrameList& list) {
    return Access::State(list).temporalCache.empty() && Access::State(list).spatialCache.empty();
}

// Curved 2D positions at 0, 1000 and 2000 with both kinds of table built for both pieces.
KeyFrameList ListWithTables() {
    KeyFrameList list;
    list.SetSpatialType(KeyFrameList::Spatial2D);
    for (int i = 0; i < 3; ++i) {
        // The positions are (0, 0), (100, 50) and (200, 0): i % 2 lifts only the middle key, which
        // gives the path a bend.
        KeyFrame key(i * 1000, KtPoint2_32f(float(i * 100), float(i % 2 * 50)));
        key.SetType(3);
        list.Add(key);
    }
    // Leaves the flags clear and the caches filled, the state in which a later edit becomes
    // visible.
    ClearFlags(list);
    return list;
}

// Turns a null neighbour into a time that no test key uses, so a failed comparison prints a number
// instead of dereferencing null.
int TimeOf(const KeyFrame* key) {
    return key ? key->Time() : -999;
}
} // namespace

TEST(KeyFrameList, EmptyListAnswersEverythingWithoutFailing) {
    KeyFrameList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.CountAt(0), 0u);
    EXPECT_FALSE(list.Exists(0));
    EXPECT_FALSE(list.Exists(KtID::Generate()));
    EXPECT_TRUE(list.Identifiers().empty() && list.IdentifiersAt(0).empty() && list.Locations().empty());
    const KeyFrame dummy;
    // Both pointers start at a real key, so the nulls below prove that the call writes its outputs
    // even when it finds no neighbour.
    const KeyFrame *before = &dummy, *after = &dummy;
    list.AdjacentKeyFrames(0, &before, &after);
    EXPECT_TRUE(before == nullptr && after == nullptr);
    // The start value 7 shows that a failed Find leaves the caller's time alone.
    int time = 7;
    EXPECT_FALSE(list.Find(time, [](KeyFrame) { return true; }));
    EXPECT_EQ(time, 7);
    list.ForEach([](const KeyFrame&) { ADD_FAILURE(); });
    list.Remove(0);
    list.Clear();
    EXPECT_FALSE(list.IsSpatial());
    EXPECT_EQ(list.SpatialType(), KeyFrameList::NotSpatial);
}

// Calls that have to hand back a key throw when there is none, while edits by an unknown
// identifier return quietly and leave the list as it was.
TEST(KeyFrameList, UnmetPreconditionsThrowOutOfRangeOrDoNothing) {
    KeyFrameList list;
    EXPECT_THROW(list.FirstByTime(), std::out_of_range);
    EXPECT_THROW(list.LastByTime(), std::out_of_range);
    EXPECT_THROW(list.NearestToTime(0), std::out_of_range);
    // Set on an empty list adds a key. With 100 stored, asking for 99 shows that At wants the
    // exact time and does not fall back to a near one.
    list.Set(100, 1);
    EXPECT_THROW(list.At(99), std::out_of_range);
    EXPECT_THROW(list.GetByID(KtID::Generate()), std::out_of_range);
    list.Move(KtID::Generate(), 5);
    list.Remove(KtID::Generate());
    EXPECT_EQ(list.Locations(), std::vector<int>{100});
}

TEST(KeyFrameList, OrdersByTimeAndKeepsInsertionOrderAtEqualTimes) {
    KeyFrameList list;
    // The keys are kept as named constants because a copy keeps its identifier, so the stored
    // copies can be recognised by ID below.
    const KeyFrame k300(300, 3), k100(100, 1), second100(100, 11), k200(200, 2);
    for (const KeyFrame& key : {k300, k100, second100, k200})
        list.Add(key);

    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.CountAt(100), 2u);
    EXPECT_EQ(list.Locations(), (std::vector<int>{100, 100, 200, 300}));
    EXPECT_EQ(list.IdentifiersAt(100), (std::vector<KtID>{k100.ID(), second100.ID()}));
    EXPECT_EQ(list.At(100).ID(), k100.ID()) << "the earlier one is reached by time";
    EXPECT_EQ(list.GetByID(second100.ID()).Value(), PropertyValue(11));
    EXPECT_EQ(list.FirstByTime().ID(), k100.ID());
    EXPECT_EQ(list.LastByTime().ID(), k300.ID());
    int time = 0;
    EXPECT_TRUE(list.Exists(second100.ID(), &time));
    EXPECT_EQ(time, 100);
    // The time pointer is optional; null asks only whether the key exists.
    EXPECT_TRUE(list.Exists(k200.ID(), nullptr));
    // Only size and membership are checked, so this test promises nothing about the order of
    // Identifiers, unlike that of IdentifiersAt.
    std::vector<KtID> ids = list.Identifiers();
    EXPECT_EQ(ids.size(), 4u);
    for (const KeyFrame& key : {k300, k100, second100, k200})
        EXPECT_NE(std::find(ids.begin(), ids.end(), key.ID()), ids.end());

    // Keys at exactly the asked time are never neighbours.
    const KeyFrame *before, *after;
    list.AdjacentKeyFrames(200, &before, &after);
    EXPECT_EQ(before->ID(), second100.ID()) << "before is the last key at the next earlier time";
    EXPECT_EQ(after->ID(), k300.ID());
    list.AdjacentKeyFrames(50, &before, &after);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after->ID(), k100.ID()) << "after is the first key at the next later time";
    list.AdjacentKeyFrames(300, &before, &after);
    EXPECT_EQ(TimeOf(before), 200);
    EXPECT_EQ(after, nullptr);

    // Removal by time takes every key there, identifiers included.
    list.Remove(100);
    EXPECT_EQ(list.Locations(), (std::vector<int>{200, 300}));
    EXPECT_FALSE(list.Exists(k100.ID()) || list.Exists(second100.ID()));
}

// A tie goes to the earlier key: 50 is equally far from 0 and 100 and gives 0, while 51 is 49 away
// from 100 and gives 100. Times outside the range give the key at that end.
TEST(KeyFrameList, NearestToTime) {
    KeyFrameList list;
    list.Set(0, 0);
    list.Set(100, 1);
    struct Case {
        int time, expected;
    } cases[] = {{50, 0}, {51, 100}, {-10, 0}, {500, 100}, {100, 100}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(list.NearestToTime(c.time).Time(), c.expected) << c.time;

    KeyFrameList single;
    single.Set(40, 1);
    for (int t : {-100000, 40, 100000})
        EXPECT_EQ(single.NearestToTime(t).Time(), 40);

    // From -1 the distance to INT_MIN is 2147483647 and to INT_MAX 2147483648, which no longer
    // fits a 32-bit int. From 0 the two distances swap, and so does the answer.
    KeyFrameList extremes;
    extremes.Set(INT_MIN, 0);
    extremes.Set(INT_MAX, 1);
    EXPECT_EQ(extremes.NearestToTime(-1).Time(), INT_MIN) << "distances do not overflow";
    EXPECT_EQ(extremes.NearestToTime(0).Time(), INT_MAX);
}

TEST(KeyFrameList, SetChangesTheFirstKeyThereOrAddsOne) {
    KeyFrameList list;
    list.Set(100, 1.0f);
    // A copy, not a reference, so the identifier can still be compared after the list has changed.
    const KeyFrame first = list.At(100);
    EXPECT_EQ(first.Type(), 1);
    list.ForEach([](KeyFrame& k) { k.SetType(1); }); // leave flags as they are
    // The time is taken, so the stored key gets the new value in place: same identifier, still one
    // key, and all of its flags marked.
    list.Set(100, 2.0f);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(100).ID(), first.ID());
    EXPECT_EQ(list.At(100).Value(), PropertyValue(2.0f));
    EXPECT_TRUE(AllFlagsSet(list));

    // Another key at the same time: Set reaches the earlier one.
    list.Add(KeyFrame(100, 9.0f));
    list.Set(100, 3.0f);
    EXPECT_EQ(list.GetByID(first.ID()).Value(), PropertyValue(3.0f));
}

TEST(KeyFrameList, FindAndIterationVisitEachKeyOnceInListOrder) {
    KeyFrameList list;
    list.Add(KeyFrame(10, 1));
    list.Add(KeyFrame(10, 2));
    list.Add(KeyFrame(20, 3));
    std::vector<int> forward, backward;
    // The callback gets a mutable reference and multiplies each value by ten. The reverse pass and
    // Find therefore see 10, 20 and 30.
    list.ForEach([&forward](KeyFrame& k) {
        forward.push_back(boost::get<int>(k.Value()));
        k.SetValue(boost::get<int>(k.Value()) * 10);
    });
    list.ForEachReverse([&backward](const KeyFrame& k) { backward.push_back(boost::get<int>(k.Value())); });
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(backward, (std::vector<int>{30, 20, 10}));

    int time = -1;
    // Values 10 and 20 both sit at time 10. The second is the first to reach 20, so the reported
    // time is 10 and not 20.
    EXPECT_TRUE(list.Find(time, [](KeyFrame k) { return boost::get<int>(k.Value()) >= 20; }));
    EXPECT_EQ(time, 10) << "the first match in list order";
    const KeyFrameList& constList = list;
    // The list holds keys, so the empty std::function is really called, and its exception must
    // come through ForEach.
    EXPECT_THROW(constList.ForEach(std::function<void(const KeyFrame&)>()), std::bad_function_call);
}

TEST(KeyFrameList, ChangeKeyFrameIDKeepsTheKeyAndItsTime) {
    KeyFrameList list;
    KeyFrame key(70, 5);
    key.SetType(4);
    key.SetOutgoingPoint(KtPoint2_32f(3, 4));
    list.Add(key);
    const KtID fresh = KtID::Generate();
    list.ChangeKeyFrameID(KtID::Generate(), fresh);
    EXPECT_FALSE(list.Exists(fresh)) << "an unknown old identifier changes nothing";

    list.ChangeKeyFrameID(key.ID(), fresh);
    int time = 0;
    EXPECT_FALSE(list.Exists(key.ID()));
    EXPECT_TRUE(list.Exists(fresh, &time));
    EXPECT_EQ(time, 70);
    const KeyFrame& renamed = list.GetByID(fresh);
    EXPECT_EQ(renamed.Type(), 4);
    EXPECT_EQ(renamed.OutgoingPoint(), KtPoint2_32f(3, 4));
    // SetOutgoingPoint marked this flag before the key was added; the rename must carry it along
    // with the type and the point.
    EXPECT_TRUE(renamed.OutgoingChanged());
}

TEST(KeyFrameList, AddingAKnownIdentifierReplacesThatKey) {
    KeyFrameList list;
    KeyFrame key(100, 1);
    list.Add(key);
    list.Add(KeyFrame(200, 2));
    // The local key has the same identifier as the stored copy, so adding it again replaces that
    // copy and the count stays at 2.
    key.SetValue(5);
    list.Add(key); // the same key again, as redo does
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.GetByID(key.ID()).Value(), PropertyValue(5));

    // At another time, too: the key is reached by identifier and by its new time only.
    list.Move(key.ID(), 300);
    EXPECT_EQ(list.Locations(), (std::vector<int>{200, 300}));
    EXPECT_EQ(list.GetByID(key.ID()).Time(), 300);
}

TEST(KeyFrameList, MoveGoesBehindKeysAtTheNewTime) {
    KeyFrameList list;
    const KeyFrame a(100, 1), b(200, 2);
    list.Add(a);
    list.Add(b);
    // The moved key joins the end of the group at its new time, just as a newly added one would: b
    // was there first, so the order is b, a.
    list.Move(a.ID(), 200);
    EXPECT_EQ(list.IdentifiersAt(200), (std::vector<KtID>{b.ID(), a.ID()}));
    EXPECT_EQ(list.GetByID(a.ID()).Time(), 200);
    list.Move(b.ID(), 200); // onto its own time: behind the other
    EXPECT_EQ(list.IdentifiersAt(200), (std::vector<KtID>{a.ID(), b.ID()}));
    EXPECT_EQ(list.Count(), 2u);
}

TEST(KeyFrameList, MoveRemoveAndClearEmptyTheCachesAndMarkEveryKey) {
    KeyFrameList base = ListWithTables();
    ASSERT_FALSE(CachesEmpty(base));
    ASSERT_FALSE(AllFlagsSet(base));
    // Copies of a list keep the identifiers, so the one read from base finds the middle key in
    // each copy below.
    const KtID middle = base.At(1000).ID();
    const std::vector<std::function<void(KeyFrameList&)>> edits = {
        [&](KeyFrameList& l) { l.Move(middle, 1500); },
        [&](KeyFrameList& l) { l.Remove(middle); },
        [](KeyFrameList& l) { l.Remove(1000); },
        [](KeyFrameList& l) { l.Remove(1234); }, // nothing stored there
        [](KeyFrameList& l) { l.Clear(); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // A new copy for each edit, with filled caches and partly cleared flags, so that no edit
        // profits from what the one before it did.
        KeyFrameList list = base;
        edits[i](list);
        EXPECT_TRUE(CachesEmpty(list)) << "edit " << i;
        EXPECT_TRUE(AllFlagsSet(list)) << "edit " << i;
    }
    KeyFrameList cleared = base;
    cleared.Clear();
    EXPECT_EQ(cleared.SpatialType(), KeyFrameList::Spatial2D) << "Clear keeps the spatial type";

    // Add leaves the existing tables in place.
    KeyFrameList added = base;
    // The new key lies behind the last one, so the pieces 0 to 1000 and 1000 to 2000 keep their
    // ends and their tables stay usable.
    added.Add(KeyFrame(2500, KtPoint2_32f(1, 1)));
    EXPECT_NE(Access::Times(added, 0, 1000), nullptr);
    EXPECT_NE(Access::Lengths(added, 1000, 2000), nullptr);
}

TEST(KeyFrameList, AddMarksFlagsByItsNeighbours) {
    // Two linear keys with cleared flags, so any flag seen afterwards comes from the edit under
    // test. The argument decides whether the list treats its points as positions on a path.
    const auto build = [](bool spatial) {
        KeyFrameList list;
        if (spatial)
            list.SetSpatialType(KeyFrameList::Spatial2D);
        list.Add(KeyFrame(0, KtPoint2_32f(0, 0)));
        list.Add(KeyFrame(200, KtPoint2_32f(2, 0)));
        ClearFlags(list);
        return list;
    };

    KeyFrameList plain = build(false);
    plain.Add(KeyFrame(100, KtPoint2_32f(1, 0)));
    const KeyFrame& linear = plain.At(100);
    // A linear key between linear ones needs no temporal table, so neither side is marked. The
    // list is not spatial, so its neighbours keep clear spatial flags as well.
    EXPECT_FALSE(linear.IncomingChanged() || linear.OutgoingChanged());
    EXPECT_FALSE(plain.At(0).SpatialChanged() || plain.At(200).SpatialChanged());
    KeyFrame smooth(150, KtPoint2_32f(1, 0));
    smooth.SetType(5);
    plain.Add(smooth);
    EXPECT_TRUE(plain.At(150).IncomingChanged() && plain.At(150).OutgoingChanged());

    // A linear key beside curved neighbours marks the sides that face them.
    KeyFrameList curved;
    // Only the key at 0 is curved. The new key at 100 faces it with its incoming side, which is
    // marked, and faces the linear key at 200 with its outgoing side, which is not.
    KeyFrame c0(0, 0.0f), c2(200, 2.0f);
    c0.SetType(3);
    curved.Add(c0);
    curved.Add(c2);
    curved.Add(KeyFrame(100, 1.0f));
    EXPECT_TRUE(curved.At(100).IncomingChanged());
    EXPECT_FALSE(curved.At(100).OutgoingChanged());

    KeyFrameList spatial = build(true);
    spatial.Add(KeyFrame(100, KtPoint2_32f(1, 0)));
    EXPECT_TRUE(spatial.At(0).SpatialChanged() && spatial.At(100).SpatialChanged() &&
                spatial.At(200).SpatialChanged());

    // Changing a position in place marks its neighbours too: their handles depend on it.
    KeyFrameList edited = build(true);
    edited.Add(KeyFrame(400, KtPoint2_32f(4, 0)));
    // Adding the key at 400 marked flags again; without this second clearing the check after Set
    // would prove nothing.
    ClearFlags(edited);
    edited.Set(200, KtPoint2_32f(2, 5));
    EXPECT_TRUE(edited.At(0).SpatialChanged() && edited.At(400).SpatialChanged());
}

TEST(KeyFrameList, CopiesAreDeepAndIndependent) {
    KeyFrameList source = ListWithTables();
    KeyFrameList copy(source);
    EXPECT_EQ(copy.Locations(), source.Locations());
    EXPECT_EQ(copy.At(1000).ID(), source.At(1000).ID());
    EXPECT_EQ(copy.SpatialType(), KeyFrameList::Spatial2D);
    // The copy brings its tables along, so it need not build them again.
    EXPECT_EQ(Access::Times(copy, 0, 1000)->size(), Access::Times(source, 0, 1000)->size());
    EXPECT_EQ(copy.At(1000).SpatialChanged(), source.At(1000).SpatialChanged());

    // Removing a key empties the caches and writing a value changes a key, so these two edits
    // would show in the source if either were shared.
    copy.Remove(1000);
    copy.At(0).SetValue(KtPoint2_32f(9, 9));
    EXPECT_EQ(source.Count(), 3u);
    EXPECT_EQ(source.At(0).Value(), PropertyValue(KtPoint2_32f(0, 0)));
    EXPECT_FALSE(CachesEmpty(source));

    KeyFrameList assigned;
    assigned = source;
    EXPECT_EQ(assigned.Count(), 3u);
    assigned.Clear();
    EXPECT_EQ(source.Count(), 3u);
}

TEST(KeyFrameList, AddingAStoredKeyItselfKeepsIt) {
    // The stored key is removed before its replacement goes in; the argument must outlive that.
    KeyFrameList list;
    KeyFrame key(100, 1.5f);
    key.SetType(3);
    key.SetOutgoingPoint(KtPoint2_32f(40, 2));
    list.Add(key);
    list.Add(KeyFrame(200, 2.5f));
    // The argument refers to the key inside the list that has the same identifier, so Add replaces
    // a key with itself.
    list.Add(list.At(100));
    EXPECT_EQ(list.Locations(), (std::vector<int>{100, 200}));
    const KeyFrame& again = list.GetByID(key.ID());
    EXPECT_EQ(again.Value(), PropertyValue(1.5f));
    EXPECT_EQ(again.Type(), 3);
    EXPECT_EQ(again.OutgoingPoint(), KtPoint2_32f(40, 2));
}
