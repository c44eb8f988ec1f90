#include <project/testing/KeyFrameListTestAccess.h>
#include <project/testing/PropertyTestSupport.h>

#include <project/KeyFrameList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace oxel::project;
using Access = KeyFrameListTestAccess;

namespace {
KeyFrameList TwoKeys(int t0, int t1, KtPoint2_32f out = {}, KtPoint2_32f in = {}) {
    KeyFrameList list;
    KeyFrame a(t0, 0.0f), b(t1, 1.0f);
    a.SetType(3);
    b.SetType(3);
    a.SetOutgoingPoint(out);
    b.SetIncomingPoint(in);
    list.Add(a);
    list.Add(b);
    return list;
}

KeyFrameList Path2D(const std::vector<KtPoint2_32f>& positions, int step = 1000) {
    KeyFrameList list;
    list.SetSpatialType(KeyFrameList::Spatial2D);
    for (std::size_t i = 0; i < positions.size(); ++i)
        list.Add(KeyFrame(int(i) * step, positions[i]));
    return list;
}

std::vector<int> Keys(const TimeTable& table) {
    std::vector<int> keys;
    for (const auto& entry : table)
        keys.push_back(entry.first);
    return keys;
}

void ExpectVector(const KtVector3_32f& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
} // namespace

TEST(TemporalCurveCache, ZeroHandlePieceTableAndLookups) {
    const KeyFrameList list = TwoKeys(0, 1000);
    const KeyFrame& a = list.At(0);
    const KeyFrame& b = list.At(1000);
    EXPECT_EQ(ThrownMessage([&] { Access::ParamT(list, a, b, 500); }), "Curve piece has not been cached");

    Access::BuildTemporal(list, a, b);
    const TimeTable& table = *Access::Times(list, 0, 1000);
    EXPECT_EQ(table.size(), 151u);
    EXPECT_EQ(table.at(0), 0.0);
    EXPECT_EQ(table.at(500), 0.5);
    EXPECT_EQ(table.at(1000), 1.0);
    EXPECT_EQ(Access::ParamT(list, a, b, 500), 0.5);
    EXPECT_EQ(Access::ParamT(list, a, b, 0), 0.0);
    EXPECT_EQ(Access::ParamT(list, a, b, 1000), 1.0);

    // Between two entries: the straight blend of their parameters.
    const auto upper = table.upper_bound(503);
    const auto lower = std::prev(upper);
    const double expected = lower->second + (503 - lower->first) * ((upper->second - lower->second) /
                                                                    (upper->first - lower->first));
    EXPECT_EQ(Access::ParamT(list, a, b, 503), expected);
    if (lower->first != 503) {
        EXPECT_NE(expected, lower->second);
    }

    // Outside the table the nearer end answers instead of reading past it.
    EXPECT_EQ(Access::ParamT(list, a, b, -50), 0.0);
    EXPECT_EQ(Access::ParamT(list, a, b, 5000), 1.0);
}

TEST(TemporalCurveCache, ShortPieceIsRefinedToSingleMilliseconds) {
    const KeyFrameList list = TwoKeys(0, 50);
    Access::BuildTemporal(list, list.At(0), list.At(50));
    std::vector<int> expected = {0};
    for (int t = 2; t <= 50; ++t)
        expected.push_back(t);
    EXPECT_EQ(Keys(*Access::Times(list, 0, 50)), expected);
}

TEST(TemporalCurveCache, FlagsDecideARebuildAndAnAbsentTableIsAlwaysBuilt) {
    KeyFrameList list = TwoKeys(0, 1000, KtPoint2_32f(500, 0), KtPoint2_32f(-100, 0));
    const KeyFrame& a = list.At(0);
    const KeyFrame& b = list.At(1000);
    Access::BuildTemporal(list, a, b);
    // Only the two flags that belong to this piece are cleared.
    EXPECT_FALSE(a.OutgoingChanged());
    EXPECT_FALSE(b.IncomingChanged());
    EXPECT_TRUE(a.IncomingChanged());
    EXPECT_TRUE(b.OutgoingChanged());
    const double easedIn = Access::ParamT(list, a, b, 500);

    // Keys at the same times with other handles but clear flags: the table stays.
    KeyFrame otherA(0, 0.0f), otherB(1000, 1.0f);
    Access::BuildTemporal(list, otherA, otherB);
    EXPECT_EQ(Access::ParamT(list, a, b, 500), easedIn);

    // A handle change marks its flag, and the piece is rebuilt.
    list.ForEach([](KeyFrame& k) {
        if (k.Time() == 0)
            k.SetOutgoingPoint(KtPoint2_32f(0, 5));
    });
    Access::BuildTemporal(list, a, b);
    EXPECT_NE(Access::ParamT(list, a, b, 500), easedIn);

    // Linear keys read from a file keep their handles but not their flags: a piece without a table
    // must still be built, or evaluation would fail on it.
    const KeyFrame linearA = KeyFrameList::DeserializeKeyFrame(std::wstring(
        L"<Key Time=\"0\" Type=\"1\"><IncomingPt X=\"0\" Y=\"0\"/><OutgoingPt X=\"300\" Y=\"0\"/></Key>"));
    const KeyFrame linearB = KeyFrameList::DeserializeKeyFrame(
        std::wstring(L"<Key Time=\"2000\" Type=\"1\"><IncomingPt X=\"-300\" Y=\"0\"/><OutgoingPt X=\"0\" "
                     L"Y=\"0\"/></Key>"));
    ASSERT_FALSE(linearA.OutgoingChanged() || linearB.IncomingChanged());
    Access::BuildTemporal(list, linearA, linearB);
    EXPECT_NE(Access::Times(list, 0, 2000), nullptr);
    EXPECT_EQ(Access::ParamT(list, linearA, linearB, 1000), 0.5);
}

TEST(TemporalCurveCache, OvershootingHandlesStayBounded) {
    // A time handle far beyond its piece (as a damaged file may hold) must neither overflow the
    // integer times nor grow the table without bound.
    const KeyFrameList list = TwoKeys(0, 100, KtPoint2_32f(1e9f, 0), KtPoint2_32f(-3e38f, 0));
    Access::BuildTemporal(list, list.At(0), list.At(100));
    const TimeTable& table = *Access::Times(list, 0, 100);
    EXPECT_LE(table.size(), 65537u);
    EXPECT_EQ(table.at(0), 0.0);
    EXPECT_EQ(table.at(100), 1.0);
    const double s = Access::ParamT(list, list.At(0), list.At(100), 50);
    EXPECT_TRUE(s >= 0.0 && s <= 1.0);
}

TEST(SpatialCurveCache, AutomaticHandlesFollowTheNeighbours) {
    struct Case {
        std::vector<KtPoint2_32f> positions;
        float in, out; // x components of the middle key's handles
        float inY, outY;
    } cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}}, -5, 5, 0, 0},
        {{{0, 0}, {10, 0}, {40, 0}}, -5, 15, 0, 0},
        {{{0, 0}, {10, 10}, {20, 0}}, -5, 5, 0, 0},
        {{{0, 0}, {0, 10}, {10, 10}}, -2.5f, 2.5f, -2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        const KeyFrameList list = Path2D(c.positions);
        const KeyFrame& middle = list.At(1000);
        Access::ConfigureAutoBezier(list, middle);
        EXPECT_FALSE(middle.SpatialChanged());
        ExpectVector(middle.SpatialInHandle(), c.in, c.inY, 0);
        ExpectVector(middle.SpatialOutHandle(), c.out, c.outY, 0);

        // The ends reach half way to their only neighbour.
        Access::ConfigureAutoBezier(list, list.At(0));
        Access::ConfigureAutoBezier(list, list.At(2000));
        const KtPoint2_32f p0 = c.positions[0], p1 = c.positions[1], p2 = c.positions[2];
        ExpectVector(list.At(0).SpatialInHandle(), 0, 0, 0);
        ExpectVector(list.At(0).SpatialOutHandle(), (p1.x - p0.x) / 2, (p1.y - p0.y) / 2, 0);
        ExpectVector(list.At(2000).SpatialInHandle(), (p1.x - p2.x) / 2, (p1.y - p2.y) / 2, 0);
        ExpectVector(list.At(2000).SpatialOutHandle(), 0, 0, 0);
    }

    const KeyFrameList single = Path2D({{5, 5}});
    Access::ConfigureAutoBezier(single, single.At(0));
    ExpectVector(single.At(0).SpatialInHandle(), 0, 0, 0);
    ExpectVector(single.At(0).SpatialOutHandle(), 0, 0, 0);

    // A key whose flag is clear keeps its handles.
    const KeyFrameList list = Path2D({{0, 0}, {10, 0}, {20, 0}});
    Access::ConfigureAutoBezier(list, list.At(1000));
    KeyFrameList moved = list;
    moved.ForEach([](KeyFrame& k) {
        if (k.Time() == 2000)
            k.SetValue(KtPoint2_32f(100, 0));
    });
    Access::ConfigureAutoBezier(moved, moved.At(1000));
    ExpectVector(moved.At(1000).SpatialOutHandle(), 5, 0, 0);
}

TEST(SpatialCurveCache, TwoKeyStraightPathTable) {
    const KeyFrameList list = Path2D({{0, 0}, {100, 0}});
    const KeyFrame& a = list.At(0);
    const KeyFrame& b = list.At(1000);
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, 1.0), 1.0) << "1.0 needs no table";
    EXPECT_EQ(ThrownMessage([&] { list.ParamTforSpatialCurveLength(a, b, 0.5); }),
              "Curve piece key not found in spatial cache");

    Access::BuildSpatial(list, a, b);
    ExpectVector(a.SpatialOutHandle(), 50, 0, 0);
    ExpectVector(b.SpatialInHandle(), -50, 0, 0);
    EXPECT_FALSE(a.SpatialChanged() || b.SpatialChanged());
    const LengthTable& table = *Access::Lengths(list, 0, 1000);
    EXPECT_EQ(table.entries.size(), 21u);
    EXPECT_NEAR(table.entries.rbegin()->first, 100.0, 1e-4);
    EXPECT_NEAR(list.ParamTforSpatialCurveLength(a, b, 0.5), 0.5, 1e-6);
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, 0.0), 0.0);
    // Fractions outside [0, 1] give the ends.
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, -0.5), 0.0);
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, 1.5), 1.0);
    EXPECT_NEAR(list.ParamTforSpatialCurveLength(a, b, std::nextafter(1.0, 0.0)), 1.0, 1e-12);
}

TEST(SpatialCurveCache, ThreeDimensionalPathsUseAllThreeComponents) {
    KeyFrameList list;
    list.SetSpatialType(KeyFrameList::Spatial3D);
    list.Add(KeyFrame(0, KtPoint3_32f(0, 0, 0)));
    list.Add(KeyFrame(1000, KtPoint3_32f(0, 0, 100)));
    list.Add(KeyFrame(2000, KtPoint3_32f(0, 100, 100)));
    Access::BuildSpatial(list, list.At(0), list.At(1000));
    ExpectVector(list.At(0).SpatialOutHandle(), 0, 0, 50);
    ExpectVector(list.At(1000).SpatialInHandle(), 0, -25, -25);
    const double total = Access::Lengths(list, 0, 1000)->entries.rbegin()->first;
    EXPECT_GT(total, 100.0) << "the curved path is longer than the chord";
    EXPECT_LT(total, 110.0);
}

TEST(SpatialCurveCache, TablesAreRebuiltExactlyWhenTheControlPointsChange) {
    KeyFrameList list = Path2D({{0, 0}, {100, 0}, {200, 100}});
    const KeyFrame& a = list.At(1000);
    const KeyFrame& b = list.At(2000);
    Access::BuildSpatial(list, a, b);

    // Unchanged: the table is left alone (a marker planted in it survives).
    auto& planted = const_cast<LengthTable&>(*Access::Lengths(list, 1000, 2000));
    planted.entries[1e9] = 42.0;
    Access::BuildSpatial(list, a, b);
    EXPECT_EQ(Access::Lengths(list, 1000, 2000)->entries.count(1e9), 1u);

    // Editing the key before the piece in place moves the first key's automatic handle; the
    // piece must follow the path a freshly loaded project would give.
    list.At(0).SetValue(KtPoint2_32f(100, -100));
    Access::BuildSpatial(list, a, b);
    const KeyFrameList fresh = Path2D({{100, -100}, {100, 0}, {200, 100}});
    Access::BuildSpatial(fresh, fresh.At(1000), fresh.At(2000));
    EXPECT_EQ(Access::Lengths(list, 1000, 2000)->entries, Access::Lengths(fresh, 1000, 2000)->entries);
    EXPECT_EQ(a.SpatialOutHandle(), fresh.At(1000).SpatialOutHandle());
}

TEST(SpatialCurveCache, NearlyEqualEndsAndNonSpatialListsGiveAPointPath) {
    const KeyFrameList list = Path2D({{1000, 0}, {1000.005f, 0}, {2000, 0}});
    const KeyFrame& a = list.At(0);
    const KeyFrame& b = list.At(1000);
    Access::BuildSpatial(list, a, b);
    EXPECT_TRUE(Access::Lengths(list, 0, 1000)->entries.empty());
    // Every parameter gives the same place, so the fraction itself (clamped) serves.
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, 0.3), 0.3);
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, -2.0), 0.0);
    EXPECT_EQ(list.ParamTforSpatialCurveLength(a, b, 7.0), 1.0);

    KeyFrameList plain;
    plain.Add(KeyFrame(0, KtPoint2_32f(0, 0)));
    plain.Add(KeyFrame(1000, KtPoint2_32f(50, 0)));
    Access::BuildSpatial(plain, plain.At(0), plain.At(1000));
    EXPECT_FALSE(plain.At(0).SpatialChanged());
    EXPECT_TRUE(plain.At(0).SpatialOutHandle().IsZero());
    EXPECT_TRUE(Access::Lengths(plain, 0, 1000)->entries.empty());
}

TEST(SpatialCurveCache, AValueOfTheWrongKindFailsAndKeepsItsFlag) {
    KeyFrameList list = Path2D({{0, 0}, {100, 0}});
    list.At(1000).SetValue(KtPoint3_32f(1, 2, 3));
    EXPECT_THROW(Access::BuildSpatial(list, list.At(0), list.At(1000)), boost::bad_get);
    EXPECT_TRUE(list.At(1000).SpatialChanged());
    EXPECT_EQ(Access::Lengths(list, 0, 1000), nullptr);
}

TEST(SpatialCurveCache, AMovedPositionRebuildsExactlyThePathsItBends) {
    // Seven keys; the key at 3000 moves in place. Its automatic handles change, and so do those of
    // its two neighbours, which bend the four pieces from 1000 to 5000. The pieces at the ends
    // keep their tables (a marker planted in them survives), the four are rebuilt.
    KeyFrameList list = Path2D({{0, 0}, {100, 0}, {200, 50}, {300, 0}, {400, 80}, {500, 0}, {600, 30}});
    const auto buildAll = [&list] {
        for (int t = 0; t < 6000; t += 1000)
            Access::BuildSpatial(list, list.At(t), list.At(t + 1000));
    };
    buildAll();
    for (int t = 0; t < 6000; t += 1000)
        const_cast<LengthTable&>(*Access::Lengths(list, t, t + 1000)).entries[1e9] = 42.0;
    list.At(3000).SetValue(KtPoint2_32f(300, -90));
    buildAll();
    for (int t = 0; t < 6000; t += 1000) {
        const bool kept = Access::Lengths(list, t, t + 1000)->entries.count(1e9) == 1;
        EXPECT_EQ(kept, t < 1000 || t >= 5000) << "piece from " << t;
    }
    const KeyFrameList fresh =
        Path2D({{0, 0}, {100, 0}, {200, 50}, {300, -90}, {400, 80}, {500, 0}, {600, 30}});
    for (int t = 1000; t < 5000; t += 1000) {
        Access::BuildSpatial(fresh, fresh.At(t), fresh.At(t + 1000));
        EXPECT_EQ(Access::Lengths(list, t, t + 1000)->entries, Access::Lengths(fresh, t, t + 1000)->entries)
            << t;
    }
}

TEST(SpatialCurveCache, APathTooLongForSinglePrecisionFollowsItsParameter) {
    // A chord between positions 1e36 apart overflows its float length; a table keyed by
    // infinities would fail every lookup. The parameter follows the fraction, as on a point.
    const KeyFrameList list = Path2D({{1280, 720}, {-1.07e36f, -10}, {0, 0}});
    Access::BuildSpatial(list, list.At(0), list.At(1000));
    EXPECT_TRUE(Access::Lengths(list, 0, 1000)->entries.empty());
    for (double fraction : {0.0, 0.3, 0.999})
        EXPECT_EQ(list.ParamTforSpatialCurveLength(list.At(0), list.At(1000), fraction), fraction);
}
