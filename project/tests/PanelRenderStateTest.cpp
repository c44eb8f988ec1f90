/*
 * Checks PanelRenderState in memory. The state has two linked parts: a list of view records, and
 * for each layout a table of positions that hold record ids, beside the splitter values and the
 * current layout. Records and positions are filled by separate calls, so many expectations look at
 * both sides after one of them changed: a view may be listed without a place, and a place may name
 * a removed view. The tests share nothing, since each one starts from PRS::Create().
 */
#include <project/PanelRenderState.h>

#include <gtest/gtest.h>

#include <vector>

using namespace oxel::project;
using kcore::KtID;
using PRS = PanelRenderState;

namespace {
// The casts let a test loop over layouts by number and also hand in values such as -1 or 1000,
// which must leave the tables untouched.
PRS::LayoutType L(int value) {
    return static_cast<PRS::LayoutType>(value);
}
PRS::SplitterType S(int value) {
    return static_cast<PRS::SplitterType>(value);
}
PRS::ViewType V(int value) {
    return static_cast<PRS::ViewType>(value);
}

std::vector<KtID> ListedIDs(const PRS& state) {
    std::vector<KtID> ids;
    for (const PRS::State* record : state.ViewStates())
        ids.push_back(record->id);
    return ids;
}

bool SameBits(const kcore::KtPoint<3, float>& a, float x, float y, float z) {
    return a.Identical(kcore::KtPoint<3, float>(x, y, z));
}
} // namespace

TEST(PanelRenderState, NewStateHasLayoutZeroAndDefaultSplitters) {
    PRS state = PRS::Create();
    EXPECT_EQ(state.Layout(), PRS::LayoutFixed);
    EXPECT_TRUE(state.ViewStates().IsEmpty());

    const double expected[5][3] = {{0, 0, 0}, {0, 0, 0}, {0.5, 0, 0}, {0.5, 0, 0.5}, {0.5, 0.5, 0.5}};
    for (int layout = 0; layout < 5; ++layout)
        for (int splitter = 0; splitter < 3; ++splitter)
            EXPECT_EQ(state.LayoutSplitterPosition(L(layout), S(splitter)), expected[layout][splitter])
                << "layout " << layout << " splitter " << splitter;

    state.SetLayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterLeft, 0.25);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterLeft), 0.25);
    // Layouts without splitters, and values outside the tables, neither store nor index anything.
    for (int layout : {0, 1, -1, 5, 1000}) {
        for (int splitter : {0, 2, -1, 3}) {
            // The write comes before the read, so the 0.0 shows that 0.75 was dropped and not just
            // that nothing had been stored yet.
            state.SetLayoutSplitterPosition(L(layout), S(splitter), 0.75);
            EXPECT_EQ(state.LayoutSplitterPosition(L(layout), S(splitter)), 0.0);
        }
    }
    // Splitter 3 lies one past the last column of a layout that does have splitters; the right
    // splitter still reading 0.5 shows that the write did not spill into stored values.
    state.SetLayoutSplitterPosition(PRS::LayoutFour, S(3), 0.75);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterRight), 0.5);
}

TEST(PanelRenderState, AddedViewTakesTheCameraOfItsType) {
    // These literals round to the floats one step below the ones nearest to pi and half pi. The
    // comparison below takes no tolerance, so adding digits here would break the expectations.
    constexpr float pi = 3.1415926f, halfPi = 1.5707963f;
    // One row per view type with the camera a new view must get. From type 3 on the camera stands
    // 1000000 away on one axis, and its turn goes with the side: type 5 at x -1000000 has -halfPi,
    // type 6 at x 1000000 has halfPi. Type 42 follows none of these and still gets a record, with
    // its number kept and the camera at zero.
    struct Case {
        int type;
        float position[3];
        float rotation[3];
    } cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}},
        {1, {0, 0, 0}, {0, 0, 0}},
        {2, {0, 100, 1000}, {0, 0, 0}},
        {3, {0, 0, 1000000}, {0, 0, 0}},
        {4, {0, 0, -1000000}, {0, pi, 0}},
        {5, {-1000000, 0, 0}, {0, -halfPi, 0}},
        {6, {1000000, 0, 0}, {0, halfPi, 0}},
        {7, {0, 1000000, 0}, {-halfPi, 0, 0}},
        {8, {0, -1000000, 0}, {halfPi, 0, -pi}},
        {42, {0, 0, 0}, {0, 0, 0}},
    };
    PRS state = PRS::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const KtID id = state.AddViewState(V(c.type), PRS::LayoutFour);
        const PRS::State& record = state.ViewState(id);
        EXPECT_EQ(record.id, id);
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.layout, PRS::LayoutFour);
        EXPECT_FALSE(record.active);
        EXPECT_TRUE(SameBits(record.cameraPosition, c.position[0], c.position[1], c.position[2]));
        EXPECT_TRUE(SameBits(record.cameraRotation, c.rotation[0], c.rotation[1], c.rotation[2]));
        EXPECT_TRUE(record.cameraStartPosition.Identical(record.cameraPosition));
        EXPECT_EQ(record.orbitState, 1);
        EXPECT_EQ(record.options.quality, 2);
        EXPECT_TRUE(record.options.showTrackingPaths);
        EXPECT_FALSE(record.options.trCb);
        for (int position = 0; position < 4; ++position)
            EXPECT_NE(state.ViewStateForPosition(PRS::LayoutFour, position), id);
    }

    const KtID plain = state.AddViewState();
    EXPECT_EQ(state.ViewState(plain).type, PRS::View2D);
    EXPECT_EQ(state.ViewState(plain).layout, PRS::LayoutNone);
    EXPECT_EQ(state.ViewStates().Count(), std::size(cases) + 1);
    EXPECT_EQ(state.ViewStates().Back()->id, plain);
}

// A view matches when type and layout agree and it stands at no position. Among several matches
// the one added last wins, and without a match a new record is made.
TEST(PanelRenderState, GetOrAddReturnsTheLastUnplacedMatchingView) {
    PRS state = PRS::Create();
    const KtID first = state.GetOrAddViewState(PRS::ViewTop, PRS::LayoutFour);
    EXPECT_EQ(state.GetOrAddViewState(PRS::ViewTop, PRS::LayoutFour), first);
    EXPECT_EQ(state.ViewStates().Count(), 1u);

    state.SetViewStateForPosition(first, PRS::LayoutFour, 2);
    const KtID second = state.GetOrAddViewState(PRS::ViewTop, PRS::LayoutFour);
    EXPECT_NE(second, first);

    const KtID third = state.AddViewState(PRS::ViewTop, PRS::LayoutFour);
    state.AddViewState(PRS::ViewFront, PRS::LayoutFour); // other type
    state.AddViewState(PRS::ViewTop, PRS::LayoutThree);  // other layout
    // second and third both match here, while the two views added after third differ in type or
    // layout; third is the later match.
    EXPECT_EQ(state.GetOrAddViewState(PRS::ViewTop, PRS::LayoutFour), third);
    EXPECT_EQ(state.ViewStates().Count(), 5u);
}

TEST(PanelRenderState, PositionsOutsideTheLayoutHoldNothing) {
    PRS state = PRS::Create();
    const KtID id = state.AddViewState(PRS::ViewFront, PRS::LayoutTwo);
    // The first four rows name a real layout with a position it lacks, for example {2, 2}: layout
    // 2 has positions 0 and 1. The other three name a layout outside the tables.
    struct Case {
        int layout, position;
    } cases[] = {{2, 2}, {2, -1}, {0, 1}, {4, 4}, {5, 0}, {-1, 0}, {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.position);
        state.SetViewStateForPosition(id, L(c.layout), c.position);
        // Placing an unknown id at a valid position creates a record for it. Trying one here lets
        // the count of 1 below prove that a refused placement creates nothing.
        state.SetViewStateForPosition(KtID::Generate(), L(c.layout), c.position);
        EXPECT_FALSE(state.HasViewStateForPosition(L(c.layout), c.position));
        EXPECT_TRUE(state.ViewStateForPosition(L(c.layout), c.position).IsNull());
        EXPECT_EQ(state.ActivePositionInLayout(L(c.layout)), -1);
    }
    EXPECT_EQ(state.ViewStates().Count(), 1u);
    // A placement also writes the layout into the record. The rows with layouts 0 and 4 were
    // refused, so the record still says layout 2.
    EXPECT_EQ(state.ViewState(id).layout, PRS::LayoutTwo);

    state.SetViewStateForPosition(id, PRS::LayoutTwo, 1);
    EXPECT_TRUE(state.HasViewStateForPosition(PRS::LayoutTwo, 1));
    EXPECT_EQ(state.ViewStateForPosition(PRS::LayoutTwo, 1), id);
    EXPECT_FALSE(state.HasViewStateForPosition(PRS::LayoutTwo, 0));
}

TEST(PanelRenderState, ActivityFollowsThePlacedViews) {
    PRS state = PRS::Create();
    KtID placed[3];
    for (int position = 0; position < 3; ++position) {
        placed[position] = state.AddViewState(PRS::ViewPerspective, PRS::LayoutThree);
        state.SetViewStateForPosition(placed[position], PRS::LayoutThree, position);
    }
    const KtID elsewhere = state.AddViewState(PRS::ViewFront, PRS::LayoutFour);
    state.ViewState(elsewhere).active = true;

    state.SetActiveViewInLayout(PRS::LayoutThree, placed[1]);
    EXPECT_EQ(state.ActivePositionInLayout(PRS::LayoutThree), 1);
    EXPECT_EQ(state.ActiveViewInLayout(PRS::LayoutThree), placed[1]);
    EXPECT_FALSE(state.ViewState(placed[0]).active);
    EXPECT_FALSE(state.ViewState(placed[2]).active);

    state.SetActivePositionInLayout(PRS::LayoutThree, 2);
    EXPECT_EQ(state.ActiveViewInLayout(PRS::LayoutThree), placed[2]);
    EXPECT_FALSE(state.ViewState(placed[1]).active);

    // An id that is not placed in the layout still clears the activity there, which leaves the
    // layout with position -1 and a null id.
    state.SetActiveViewInLayout(PRS::LayoutThree, elsewhere);
    EXPECT_EQ(state.ActivePositionInLayout(PRS::LayoutThree), -1);
    EXPECT_TRUE(state.ActiveViewInLayout(PRS::LayoutThree).IsNull());
    for (const KtID& id : placed)
        EXPECT_FALSE(state.ViewState(id).active);
    EXPECT_TRUE(state.ViewState(elsewhere).active); // stands at no position of layout 3

    // elsewhere is active and names layout 4, but the lookup goes by the placed ids, and none is
    // placed there.
    EXPECT_EQ(state.ActivePositionInLayout(PRS::LayoutFour), -1); // no table
    state.SetActivePositionInLayout(L(1000), 0);
    state.SetActiveViewInLayout(L(-3), elsewhere);
}

TEST(PanelRenderState, RecordsMadeOnDemandAreListedUnderTheirKey) {
    PRS state = PRS::Create();
    const KtID asked = KtID::Generate();
    // HasViewState has to come first: it asks without creating, whereas ViewState below adds a
    // record for an id it does not know.
    EXPECT_FALSE(state.HasViewState(asked));
    PRS::State& record = state.ViewState(asked);
    EXPECT_EQ(record.id, asked);
    EXPECT_EQ(record.layout, PRS::LayoutNone);
    record.cameraScale = 3.0;
    EXPECT_TRUE(state.HasViewState(asked));
    EXPECT_EQ(ListedIDs(state), std::vector<KtID>{asked});
    EXPECT_EQ(state.ViewState(asked).cameraScale, 3.0);

    const PRS& constState = state;
    const KtID viaConst = KtID::Generate();
    // Lookup through a const state also lists a record for an unknown id, so even reading can grow
    // the list.
    EXPECT_EQ(constState.ViewState(viaConst).id, viaConst);

    const KtID placedKey = KtID::Generate();
    // Placing an unknown id creates its record as well and sets the layout; the list keeps the
    // order in which the three came into being.
    state.SetViewStateForPosition(placedKey, PRS::LayoutFour, 3);
    EXPECT_EQ(state.ViewState(placedKey).id, placedKey);
    EXPECT_EQ(state.ViewState(placedKey).layout, PRS::LayoutFour);
    EXPECT_EQ(ListedIDs(state), (std::vector<KtID>{asked, viaConst, placedKey}));

    // Placing again changes the layout of the record but does not list it twice.
    state.SetViewStateForPosition(placedKey, PRS::LayoutTwo, 0);
    EXPECT_EQ(state.ViewState(placedKey).layout, PRS::LayoutTwo);
    EXPECT_EQ(state.ViewStates().Count(), 3u);
}

TEST(PanelRenderState, RemovingAPlacedViewKeepsItsPosition) {
    PRS state = PRS::Create();
    const KtID id = state.AddViewState(PRS::ViewLeft, PRS::LayoutTwo);
    const KtID other = state.AddViewState(PRS::ViewLeft, PRS::LayoutTwo);
    state.SetViewStateForPosition(id, PRS::LayoutTwo, 0);
    // Removal drops the record but leaves the id in the position table, so callers can meet a
    // placed id that has no record.
    state.RemoveViewState(id);
    state.RemoveViewState(KtID::Generate());
    EXPECT_TRUE(state.HasViewStateForPosition(PRS::LayoutTwo, 0));
    EXPECT_EQ(state.ViewStateForPosition(PRS::LayoutTwo, 0), id);
    // Asked with HasViewState because ViewState(id) would create the record again and spoil the
    // list check that follows.
    EXPECT_FALSE(state.HasViewState(id));
    EXPECT_EQ(ListedIDs(state), std::vector<KtID>{other});
    EXPECT_EQ(state.ActivePositionInLayout(PRS::LayoutTwo), -1);
}

TEST(PanelRenderState, ResetLayoutForgetsOnlyThatLayout) {
    PRS state = PRS::Create();
    state.SetLayout(PRS::LayoutFour);
    KtID placed[3];
    for (int position = 0; position < 3; ++position) {
        placed[position] = state.AddViewState(V(position + 2), PRS::LayoutFour);
        state.SetViewStateForPosition(placed[position], PRS::LayoutFour, position);
    }
    state.SetViewStateForPosition(placed[0], PRS::LayoutFour, 3); // met twice, removed once
    // This view names layout 4 but stands at no position. The reset removes the views found at the
    // positions, so this one survives.
    const KtID unplaced = state.AddViewState(PRS::ViewTop, PRS::LayoutFour);
    const KtID inTwo = state.AddViewState(PRS::ViewTop, PRS::LayoutTwo);
    state.SetViewStateForPosition(inTwo, PRS::LayoutTwo, 1);
    state.SetLayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterLeft, 0.1);
    state.SetLayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterRight, 0.9);
    state.SetLayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral, 0.3);

    state.ResetLayout(PRS::LayoutFour);

    for (int position = 0; position < 4; ++position)
        EXPECT_FALSE(state.HasViewStateForPosition(PRS::LayoutFour, position));
    for (const KtID& id : placed)
        EXPECT_FALSE(state.HasViewState(id));
    // The splitters go back to the defaults of a new state, which are 0.5 for the three splitters
    // of layout 4, rather than to 0.
    for (int splitter = 0; splitter < 3; ++splitter)
        EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutFour, S(splitter)), 0.5);
    EXPECT_EQ(ListedIDs(state), (std::vector<KtID>{unplaced, inTwo}));
    EXPECT_EQ(state.ViewStateForPosition(PRS::LayoutTwo, 1), inTwo);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral), 0.3);
    EXPECT_EQ(state.Layout(), PRS::LayoutFour);

    state.ResetLayout(L(99));
    state.ResetLayout(L(-1));
    EXPECT_EQ(state.ViewStates().Count(), 2u);
}

TEST(PanelRenderState, ClearKeepsLayoutAndSplitters) {
    PRS state = PRS::Create();
    state.SetLayout(PRS::LayoutThree);
    state.SetLayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterRight, 0.7);
    const KtID id = state.AddViewState(PRS::ViewFront, PRS::LayoutThree);
    state.SetViewStateForPosition(id, PRS::LayoutThree, 0);
    // Clear takes the placed id out of its position together with the record, unlike
    // RemoveViewState.
    state.Clear();
    EXPECT_TRUE(state.ViewStates().IsEmpty());
    EXPECT_FALSE(state.HasViewState(id));
    EXPECT_FALSE(state.HasViewStateForPosition(PRS::LayoutThree, 0));
    EXPECT_EQ(state.Layout(), PRS::LayoutThree);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterRight), 0.7);
}

TEST(PanelRenderState, CopiesAreIndependent) {
    PRS source = PRS::Create();
    source.SetLayout(PRS::LayoutTwo);
    source.SetLayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral, 0.2);
    std::vector<KtID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(source.AddViewState(V(i), PRS::LayoutTwo));
    source.SetViewStateForPosition(ids[3], PRS::LayoutTwo, 1);
    source.SetActivePositionInLayout(PRS::LayoutTwo, 1);

    PRS copy(source);
    EXPECT_EQ(ListedIDs(copy), ids);
    EXPECT_EQ(copy.Layout(), PRS::LayoutTwo);
    EXPECT_EQ(copy.LayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral), 0.2);
    EXPECT_EQ(copy.ActiveViewInLayout(PRS::LayoutTwo), ids[3]);
    // The lists hold pointers; equal ones would mean that both states share a record.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_NE(copy.ViewStates()[i], source.ViewStates()[i]);

    // The copy is changed by four routes: a record through the list, a record through lookup, a
    // position, and the list itself. The source is then checked for each of them.
    copy.ViewStates()[0]->cameraScale = 9.0;
    copy.ViewState(ids[1]).options.lights = false;
    copy.SetViewStateForPosition(ids[4], PRS::LayoutTwo, 0);
    copy.RemoveViewState(ids[2]);
    EXPECT_EQ(source.ViewState(ids[0]).cameraScale, 1.0);
    EXPECT_TRUE(source.ViewState(ids[1]).options.lights);
    EXPECT_FALSE(source.HasViewStateForPosition(PRS::LayoutTwo, 0));
    EXPECT_TRUE(source.HasViewState(ids[2]));
    EXPECT_EQ(source.ViewStates().Count(), 5u);

    PRS assigned = PRS::Create();
    // The target gets a record of its own first, because assignment has to replace the old list
    // and not append to it.
    assigned.AddViewState();
    assigned = copy;
    EXPECT_EQ(ListedIDs(assigned), ListedIDs(copy));
    assigned.ViewState(ids[0]).cameraScale = 4.0;
    EXPECT_EQ(copy.ViewState(ids[0]).cameraScale, 9.0);
}
