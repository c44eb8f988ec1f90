/*
 * Checks what a PropertyManager returns for a property at a given time: held, straight, eased and
 * spatial pieces, mixed kinds, and expressions run over the keyframed value. The helpers build a
 * manager with keys and read it through ValueAtTime without an engine, while the
 * PropertyInterpolation tests call the blending functions directly. Evaluation keeps what it works
 * out from the keys, so several tests evaluate first, edit, then compare with a reloaded manager.
 * The threaded tests fill that kept state from several threads at once and compare with a
 * reference evaluated on one thread.
 */
#include <project/testing/KeyFrameListTestAccess.h>
#include <project/testing/PropertyTestSupport.h>

#include <project/AbstractExpressionEngine.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/PropertyInterpolation.h>
#include <project/PropertyManager.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace oxel::project;
using PM = PropertyManager;

namespace {
// Used inside a StrictMock, where a call without an expectation fails the test; that is how the
// test shows that the engine was left alone.
class MockEngine : public AbstractExpressionEngine {
public:
    MOCK_METHOD(void, PrepareContext, (const std::shared_ptr<CompositionAsset>&, const PropertyValue&),
                (override));
    MOCK_METHOD(bool, CheckSyntax, (const std::string&, std::wstring*), (override));
    MOCK_METHOD(bool, Evaluate, (const std::string&, PropertyValue&, std::wstring*), (override));
};

// The null engine and null composition leave expressions out, so what comes back is the keyframed
// or static value.
PropertyValue Eval(const PM& manager, const char* name, int time) {
    std::shared_ptr<AbstractExpressionEngine> none;
    return manager.ValueAtTime(name, time, none, nullptr);
}
PropertyValue Eval(const PropertyManagerPtr& manager, const char* name, int time) {
    return Eval(*manager, name, time);
}

// A property "v" keyed with the given (time, value) pairs, of the given type for the first key.
PropertyManagerPtr Keyed(std::initializer_list<std::pair<int, PropertyValue>> keys, int firstType = 1) {
    auto manager = PM::Create();
    // The first key also gives the property its kind, so the list must not be empty; later pairs
    // may hold another kind, which the mixed test relies on.
    manager->CreateProperty("v", keys.begin()->second, PM::Animatable);
    for (const auto& [time, value] : keys)
        manager->SetKeyFrame("v", time, value);
    manager->EditKeyFrameAt("v", keys.begin()->first, [&](KeyFrame& key) { key.SetType(firstType); });
    return manager;
}

// A 2D motion path through the positions, keyed every 1000 ms, with linear timing.
PropertyManagerPtr Path(std::initializer_list<KtPoint2_32f> positions) {
    auto manager = PM::Create();
    manager->CreateSpatialProperty("position", KtPoint2_32f(), PM::Animatable);
    int time = 0;
    for (const KtPoint2_32f& p : positions) {
        manager->SetKeyFrame("position", time, p);
        time += 1000;
    }
    return manager;
}

// boost::get throws bad_get when the value holds another kind, so a result of the wrong kind fails
// the test instead of being converted.
KtPoint2_32f Point(const PropertyValue& value) {
    return boost::get<KtPoint2_32f>(value);
}

float Distance(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return KtVector2_32f(a.x - b.x, a.y - b.y).Length();
}
} // namespace

TEST(PropertyEvaluation, StaticValueAndSingleKeyHoldEverywhere) {
    PM manager;
    PM::PropertyID id;
    manager.CreateProperty("opacity", 100.0f, PM::Animatable, &id);
    manager.SetStaticValue(id, 42.0f);
    std::shared_ptr<AbstractExpressionEngine> none;
    for (int t : {-5000, 0, 1000000})
        EXPECT_EQ(manager.ValueAtTime(id, t, none, nullptr), PropertyValue(42.0f));

    manager.SetKeyFrame("opacity", 1000, 7.0f);
    for (int t : {0, 1000, 5000})
        EXPECT_EQ(Eval(manager, "opacity", t), PropertyValue(7.0f));
    EXPECT_THROW(manager.ValueAtTime(PM::PropertyID{1}, 0, none, nullptr), std::out_of_range);
    EXPECT_THROW(Eval(manager, "opacty", 0), std::out_of_range);
}

TEST(PropertyEvaluation, KeysHoldOutsideTheirRangeAndConstantKeysHoldInside) {
    // Outside the keys the nearest one holds; inside, 250 ms gives 10 + 0.25 * (20 - 10) = 12.5.
    const auto linear = Keyed({{0, 10.0f}, {1000, 20.0f}});
    struct Case {
        int time;
        float value;
    } cases[] = {{-10, 10}, {0, 10}, {250, 12.5f}, {1000, 20}, {2000, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(Eval(linear, "v", c.time), PropertyValue(c.value)) << c.time;

    const auto hold = Keyed({{0, 10.0f}, {1000, 20.0f}}, 2);
    for (int t : {1, 500, 999})
        EXPECT_EQ(Eval(hold, "v", t), PropertyValue(10.0f)) << t;
    EXPECT_EQ(Eval(hold, "v", 1000), PropertyValue(20.0f));
}

TEST(PropertyEvaluation, DifferentKindsFailOnlyInsideTheirPiece) {
    const auto mixed = Keyed({{0, 1}, {1000, 2.0f}});
    // An int and a float key can share a list; the failure comes at evaluation, and just between
    // them. At a key or outside the range nothing is blended, so the key's own kind comes back.
    EXPECT_EQ(ThrownMessage([&] { Eval(mixed, "v", 500); }), "Cannot interpolate between different types");
    EXPECT_EQ(Eval(mixed, "v", -1), PropertyValue(1));
    EXPECT_EQ(Eval(mixed, "v", 0), PropertyValue(1));
    EXPECT_EQ(Eval(mixed, "v", 1000), PropertyValue(2.0f));
    EXPECT_EQ(Eval(mixed, "v", 2000), PropertyValue(2.0f));
}

TEST(PropertyEvaluation, HandlesChooseBetweenLineAndCurve) {
    // Equal ends: flat, whatever the handles.
    const auto flat = Keyed({{0, 5.0f}, {1000, 5.0f}});
    flat->EditKeyFrameAt("v", 0, [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(300, 50)); });
    flat->EditKeyFrameAt("v", 1000, [&](KeyFrame& key) { key.SetIncomingPoint(KtPoint2_32f(-300, 50)); });
    for (int t : {100, 500, 900})
        EXPECT_EQ(Eval(flat, "v", t), PropertyValue(5.0f));

    // Signed zeros are zero: the straight line, exactly.
    const auto zeros = Keyed({{0, 0.0f}, {1000, 1.0f}});
    // Handles are compared as numbers, since -0.0f differs from 0.0f in its bits. EXPECT_EQ has no
    // tolerance, so a curve that merely came close to 0.25 would fail.
    zeros->EditKeyFrameAt("v", 0, [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(0.0f, -0.0f)); });
    zeros->EditKeyFrameAt("v", 1000, [&](KeyFrame& key) { key.SetIncomingPoint(KtPoint2_32f(-0.0f, 0.0f)); });
    EXPECT_EQ(Eval(zeros, "v", 250), PropertyValue(0.25f));

    // Any non-zero component: the curve, which still meets the keys at the ends.
    const auto eased = Keyed({{0, 0.0f}, {1000, 1.0f}});
    eased->EditKeyFrameAt("v", 1000, [&](KeyFrame& key) { key.SetIncomingPoint(KtPoint2_32f(-400, 0)); });
    const float early = boost::get<float>(Eval(eased, "v", 250));
    EXPECT_NE(early, 0.25f);
    EXPECT_EQ(Eval(eased, "v", 0), PropertyValue(0.0f));
    EXPECT_EQ(Eval(eased, "v", 1000), PropertyValue(1.0f));
    EXPECT_NEAR(boost::get<float>(Eval(eased, "v", 999)), 1.0f, 0.01f);

    // Value handles shape the curve without changing its ends.
    const auto lifted = Keyed({{0, 0.0f}, {1000, 1.0f}});
    // Handle time 0 and value 2 lift the start of the curve: a quarter of the way in it is already
    // above 0.5, where the line gives 0.25.
    lifted->EditKeyFrameAt("v", 0, [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(0, 2)); });
    EXPECT_GT(boost::get<float>(Eval(lifted, "v", 250)), 0.5f);
}

TEST(PropertyInterpolation, LinearBlendRoundsByKind) {
    KeyFrameList list;
    // The two keys supply the times; the values to blend are passed separately, so their own 0
    // plays no part.
    const KeyFrame a(0, 0), b(1000, 0);
    const KtID id = KtID::Generate();
    // Integers round halves away from zero: 0 to 3 at the middle is 1.5 and gives 2, 0 to -3 gives
    // -2, and bytes 10 to 20 at 250 give 12.5, so 13. Bools and IDs cannot be blended and keep the
    // earlier value, even at 999. Scale3D results have float precision, which is why 0.05f is
    // expected, while a plain double stays double.
    struct Case {
        int time;
        PropertyValue earlier, later, expected;
    } cases[] = {
        {500, 0, 3, 2},
        {500, 0, -3, -2},
        {500, 0u, 3u, 2u},
        {250, (unsigned char)10, (unsigned char)20, (unsigned char)13},
        {250, 0.0f, 1.0f, 0.25f},
        {100, 0.0, 1.0, 0.1},
        {999, false, true, false},
        {500, id, KtID(), id},
        {500, Scale3D{100, 0, 50}, Scale3D{200, 1, 50}, Scale3D{150, double(0.5f), 50}},
        {500, Scale3D{0, 0, 0}, Scale3D{0.1, 0, 0}, Scale3D{double(0.05f), 0, 0}},
        {500, KtColorRGBA_32f{0, 1, 0, 1}, KtColorRGBA_32f{1, 0, 0, 1}, KtColorRGBA_32f{0.5f, 0.5f, 0, 1}},
        {500, KtPoint2_32f(0, 0), KtPoint2_32f(10, -10), KtPoint2_32f(5, -5)},
        {500, KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 2, 3), KtPoint3_32f(0.5f, 1, 1.5f)},
        {500, KtVector2_32f(0, 0), KtVector2_32f(4, 2), KtVector2_32f(2, 1)},
        {500, KtVector3_32f(0, 0, 0), KtVector3_32f(4, 2, 8), KtVector3_32f(2, 1, 4)},
    };
    for (const Case& c : cases) {
        const PropertyValue got = InterpolateLinear(c.time, list, a, b, c.earlier, c.later);
        EXPECT_EQ(got.which(), c.expected.which());
        EXPECT_EQ(got, c.expected) << "kind " << c.earlier.which();
    }
    EXPECT_EQ(ThrownMessage([&] { InterpolateLinear(500, list, a, b, 1, 1u); }),
              "Cannot interpolate between different types");
}

TEST(PropertyInterpolation, CurveMeetsTheKeysAndWrapsUnsignedKinds) {
    KeyFrameList list;
    // Without handles the inner control values coincide with the ends, so parameters 0 and 1 must
    // return the two values exactly, in their own kind.
    const KeyFrame plain(0, 0), end(1000, 0);
    const std::vector<std::pair<PropertyValue, PropertyValue>> pairs = {
        {-4, 9},
        {1u, 9u},
        {(unsigned char)1, (unsigned char)9},
        {0.5f, 2.0f},
        {0.5, 2.0},
        {Scale3D{1, 2, 3}, Scale3D{4, 5, 6}},
        {Orientation3D{0, 0, 0}, Orientation3D{0, 350, 0}},
        {KtColorRGBA_32f{0, 0, 0, 0}, KtColorRGBA_32f{1, 1, 1, 1}},
        {KtPoint2_32f(1, 2), KtPoint2_32f(3, 4)},
        {KtPoint3_32f(1, 2, 3), KtPoint3_32f(3, 4, 5)},
        {KtVector2_32f(1, 2), KtVector2_32f(3, 4)},
        {KtVector3_32f(1, 2, 3), KtVector3_32f(3, 4, 5)}};
    for (const auto& [earlier, later] : pairs) {
        EXPECT_EQ(InterpolateTemporalCurve(0.0, list, plain, end, earlier, later), earlier)
            << earlier.which();
        EXPECT_EQ(InterpolateTemporalCurve(1.0, list, plain, end, earlier, later), later) << earlier.which();
    }
    const KtID id = KtID::Generate();
    // Kinds that cannot blend hold the earlier value over the whole curve, so even parameter 1.0
    // returns true rather than false. That is why the list above leaves them out.
    EXPECT_EQ(InterpolateTemporalCurve(0.7, list, plain, end, id, KtID()), PropertyValue(id));
    EXPECT_EQ(InterpolateTemporalCurve(1.0, list, plain, end, true, false), PropertyValue(true));
    // On the curve, angles blend as numbers: no wrapping at 360.
    EXPECT_EQ(
        InterpolateTemporalCurve(0.5, list, plain, end, Orientation3D{0, 0, 0}, Orientation3D{0, 350, 0}),
        PropertyValue(Orientation3D{0, 175, 0}));

    // Value handles that overshoot: bytes and unsigned integers wrap, integers round away from 0.
    KeyFrame up(0, 0), down(0, 0);
    // Handle values are offsets from the key. The byte case has control values 250, 350, 255, 255,
    // and the cubic at 0.5 gives (250 + 3 * 350 + 3 * 255 + 255) / 8 = 290. The int case has 0,
    // -8, 1, 1, so (-24 + 3 + 1) / 8 = -2.5, rounded to -3. In the unsigned case -2 wraps to 2^32
    // - 2 = 4294967294.
    up.SetOutgoingPoint(KtPoint2_32f(0, 100));
    down.SetOutgoingPoint(KtPoint2_32f(0, -8));
    EXPECT_EQ(InterpolateTemporalCurve(0.5, list, up, end, (unsigned char)250, (unsigned char)255),
              PropertyValue((unsigned char)34)); // 290 modulo 256
    EXPECT_EQ(InterpolateTemporalCurve(0.5, list, down, end, 0u, 0u),
              PropertyValue(4294967294u));                                              // -2.5 + 0.5
    EXPECT_EQ(InterpolateTemporalCurve(0.5, list, down, end, 0, 1), PropertyValue(-3)); // -2.5
    EXPECT_THROW(InterpolateTemporalCurve(0.5, list, plain, end, 1.0f, 1.0), std::runtime_error);
}

TEST(PropertyInterpolation, OrientationsBlendAsRotations) {
    KeyFrameList list;
    const KeyFrame a(0, 0), b(1000, 0);
    const auto at = [&](Orientation3D from, Orientation3D to, int time) {
        return boost::get<Orientation3D>(InterpolateLinear(time, list, a, b, from, to));
    };
    Orientation3D o = at({0, 0, 0}, {0, 90, 0}, 500);
    EXPECT_NEAR(o.X, 0, 1e-3);
    EXPECT_NEAR(o.Y, 45, 1e-3);
    EXPECT_NEAR(o.Z, 0, 1e-3);
    // Results lie in [0, 360): near a key of -10 the angle reads about 350.
    o = at({0, 0, 0}, {0, -10, 0}, 990);
    EXPECT_NEAR(o.Y, 350.1f, 1e-2);
    // The shorter arc: from 0 to 350 degrees goes back through 355, not forward through 175.
    o = at({0, 0, 0}, {0, 350, 0}, 500);
    EXPECT_NEAR(o.Y, 355, 1e-2);
    o = at({30, 0, 0}, {60, 0, 0}, 500);
    EXPECT_NEAR(o.X, 45, 1e-2);
    o = at({0, 0, 20}, {0, 0, 40}, 250);
    EXPECT_NEAR(o.Z, 25, 1e-2);
    // An angle that should be 0 may come out a hair below 360 instead, since results are brought
    // into [0, 360); both readings are the same rotation.
    for (float angle : {o.X, o.Y})
        EXPECT_TRUE(angle == 0.0f || std::fabs(angle - 360.0f) < 1e-3f) << angle;
}

TEST(PropertyEvaluation, TwoKeyPathsAreStraightAndLongerPathsCurve) {
    // Two keys have no neighbour to bend towards, so the midpoint is exactly (50, 0).
    const auto two = Path({{0, 0}, {100, 0}});
    EXPECT_EQ(Eval(two, "position", 500), PropertyValue(KtPoint2_32f(50, 0)));

    // Through a corner the first piece bends away from the straight line, and with linear timing
    // the position moves at an even speed along it.
    const auto three = Path({{0, 0}, {100, 0}, {100, 100}});
    EXPECT_LT(Point(Eval(three, "position", 500)).y, -1.0f);
    // Sums the chords between samples 10 ms apart, so the index is the time divided by 10:
    // travelled[25] is the distance covered by 250 ms and should be about a quarter of the total.
    // The leading 0 keeps index and time aligned.
    std::vector<float> travelled = {0};
    KtPoint2_32f previous = Point(Eval(three, "position", 0));
    for (int t = 10; t <= 1000; t += 10) {
        const KtPoint2_32f p = Point(Eval(three, "position", t));
        travelled.push_back(travelled.back() + Distance(previous, p));
        previous = p;
    }
    const float total = travelled.back();
    for (int quarter : {25, 50, 75})
        EXPECT_NEAR(travelled[quarter] / total, quarter / 100.0f, 0.01f) << quarter;
    EXPECT_EQ(Eval(three, "position", 1000), PropertyValue(KtPoint2_32f(100, 0)));
}

TEST(PropertyEvaluation, EasedPositionsStayOnTheirPath) {
    const auto linear = Path({{0, 0}, {100, 0}, {100, 100}});
    const auto eased = Path({{0, 0}, {100, 0}, {100, 100}});
    eased->EditKeyFrameAt("position", 0, [&](KeyFrame& key) { key.SetType(3); });
    // A handle with value 0 changes the timing alone, so the eased point must still lie on the
    // linear path.
    eased->EditKeyFrameAt("position", 0, [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(400, 0)); });
    std::vector<KtPoint2_32f> path;
    // One sample per millisecond puts neighbouring points about 0.1 apart on a path roughly 100
    // long, which the 0.2 tolerance below allows for.
    for (int t = 0; t <= 1000; ++t)
        path.push_back(Point(Eval(linear, "position", t)));
    for (int t : {100, 300, 700}) {
        const KtPoint2_32f p = Point(Eval(eased, "position", t));
        float nearest = 1e9f;
        for (const KtPoint2_32f& q : path)
            nearest = std::min(nearest, Distance(p, q));
        EXPECT_LT(nearest, 0.2f) << t;
        EXPECT_NE(p, Point(Eval(linear, "position", t))) << "timing differs";
    }

    // Value handles that carry the point beyond the later key stop at that key.
    const auto overshoot = Path({{0, 0}, {100, 0}, {100, 100}});
    // The handle pushes progress past the end of the piece by 600 ms; it is held there, which is
    // (100, 0), and not carried on along or beyond the path.
    overshoot->EditKeyFrameAt("position", 0,
                              [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(0, 500)); });
    EXPECT_EQ(Eval(overshoot, "position", 600), PropertyValue(KtPoint2_32f(100, 0)));
}

TEST(PropertyEvaluation, EditedPositionsGiveTheSamePathAsAfterReloading) {
    const auto manager = Path({{0, 0}, {100, 0}, {200, 100}, {300, 0}});
    for (int t = 0; t <= 3000; t += 100)
        Eval(manager, "position", t); // build every table
    // A viewer drag changes one key's value in place; the pieces beside it depend on it.
    manager->EditKeyFrameAt("position", 2000, [&](KeyFrame& key) { key.SetValue(KtPoint2_32f(200, -150)); });
    // Moving the key at 2000 also changes the piece from 0 to 1000, because the path's direction
    // at 1000 depends on the keys either side. The reloaded manager works from the serialized keys
    // alone, so a piece kept from before the edit shows up as a difference.
    const auto reloaded = PM::CreateFromXml(manager->Serialize());
    for (int t = 0; t <= 3000; t += 50)
        EXPECT_EQ(Point(Eval(manager, "position", t)), Point(Eval(*reloaded, "position", t))) << t;
}

TEST(PropertyEvaluation, AGivenEngineEvaluatesTheExpressionOverTheKeyframedValue) {
    using ::testing::_;
    using ::testing::DoAll;
    using ::testing::Eq;
    using ::testing::InSequence;
    using ::testing::Return;
    using ::testing::SetArgReferee;
    const auto manager = Keyed({{0, 0.0f}, {1000, 10.0f}});
    manager->SetExpression("v", "thisValue * 2");
    const PM::PropertyID id = manager->GetPropertyID("v");
    auto mock = std::make_shared<testing::StrictMock<MockEngine>>();
    std::shared_ptr<AbstractExpressionEngine> engine = mock, none;
    const auto composition = std::make_shared<CompositionAsset>(L"Comp", AudioVideoSettings::Preset(0), 10);
    {
        // Requires PrepareContext before Evaluate in both evaluations, and the first evaluation
        // before the second.
        InSequence order;
        // The context sees the composition and the keyframed value at the time.
        EXPECT_CALL(*mock, PrepareContext(Eq(composition), Eq(PropertyValue(2.5f))));
        // The value argument carries the input in and the result out: it arrives as 2.5 and
        // SetArgReferee<1> overwrites it with 5. The boolean says whether that result counts.
        EXPECT_CALL(*mock, Evaluate("thisValue * 2", Eq(PropertyValue(2.5f)), nullptr))
            .WillOnce(DoAll(SetArgReferee<1>(PropertyValue(5.0f)), Return(true)));
        // A failed evaluation keeps the keyframed value, whatever the engine left in its argument.
        EXPECT_CALL(*mock, PrepareContext(Eq(nullptr), Eq(PropertyValue(10.0f))));
        EXPECT_CALL(*mock, Evaluate(_, _, nullptr))
            .WillOnce(DoAll(SetArgReferee<1>(PropertyValue(-1.0f)), Return(false)));
    }
    EXPECT_EQ(manager->ValueAtTime(id, 250, engine, composition), PropertyValue(5.0f));
    EXPECT_EQ(manager->ValueAtTime("v", 1000, engine, nullptr), PropertyValue(10.0f));

    // Without an engine, or without an expression, the engine is not called.
    EXPECT_EQ(manager->ValueAtTime(id, 250, none, composition), PropertyValue(2.5f));
    manager->RemoveExpression("v");
    EXPECT_EQ(manager->ValueAtTime("v", 250, engine, composition), PropertyValue(2.5f));
}

TEST(PropertyEvaluation, ThreadsEvaluatingOnePropertyAgree) {
    // A curved motion path evaluated from cold tables by several render threads at once.
    const auto build = [] {
        const auto manager = Path({{0, 0}, {100, 0}, {200, 100}, {300, 0}});
        manager->EditKeyFrameList("position", [](KeyFrameList& keys) {
            // Sets the outgoing handle of one key and the incoming handle of the next, so that all
            // three pieces are eased at both ends.
            for (int t : {0, 1000, 2000}) {
                keys.At(t).SetType(3);
                keys.At(t).SetOutgoingPoint(KtPoint2_32f(300, 0));
                keys.At(t + 1000).SetIncomingPoint(KtPoint2_32f(-200, 0));
            }
        });
        return PM::Copy(manager);
    };
    // The reference is a second manager: evaluating the shared one here would build its tables
    // before the threads start.
    const auto reference = build();
    std::vector<KtPoint2_32f> expected;
    for (int t = 0; t <= 3000; t += 7)
        expected.push_back(Point(Eval(*reference, "position", t)));

    const auto shared = build();
    // Sized before the threads start, because each holds a reference to its own element and growth
    // would move the elements.
    std::vector<std::vector<KtPoint2_32f>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&shared, &result = results[i], i] {
            std::shared_ptr<AbstractExpressionEngine> none;
            const PM::PropertyID id = shared->GetPropertyID("position");
            // Each thread walks the timeline from another start so that pieces are built concurrently.
            std::vector<KtPoint2_32f> points((3000 / 7) + 1);
            for (std::size_t n = 0; n < points.size(); ++n) {
                // There are 3000 / 7 + 1 = 429 points; thread 1 starts at point 53, which is 371
                // ms, and the modulo wraps it round to cover the rest.
                const std::size_t k = (n + i * 53) % points.size();
                points[k] = Point(shared->ValueAtTime(id, int(k) * 7, none, nullptr));
            }
            result = points;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(result[k].Identical(expected[k])) << "time " << k * 7;
    }
}

TEST(PropertyEvaluation, APathKeyOfAnotherKindFailsWithTheListedErrorWhereItShapesThePath) {
    // Keys made through the editing calls are not checked as files are: a 3D point in a 2D path.
    const auto manager = Path({{0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 0}});
    manager->EditKeyFrameAt("position", 3000, [&](KeyFrame& key) { key.SetValue(KtPoint3_32f(300, 0, 5)); });
    const std::string error = "Cannot interpolate between different types";
    // The key's own pieces, and the piece before them, whose end takes its handle from the key.
    for (int t : {1500, 2500, 3500})
        EXPECT_EQ(ThrownMessage([&] { Eval(manager, "position", t); }), error) << t;
    // Pieces it does not shape, and the keys themselves, evaluate.
    EXPECT_EQ(Eval(manager, "position", 500).which(), KindPoint2);
    // At a key the stored value is returned as it is, so the 3D point comes back from a 2D path.
    EXPECT_EQ(Eval(manager, "position", 3000), PropertyValue(KtPoint3_32f(300, 0, 5)));
    EXPECT_EQ(Eval(manager, "position", 9000), PropertyValue(KtPoint2_32f(400, 0)));

    // A spatial property keyed throughout with another kind never reaches the path code either.
    auto floats = PM::Create();
    // Two floats would blend on an ordinary property; a spatial one needs points, so the same pair
    // fails here.
    floats->CreateSpatialProperty("position", KtPoint2_32f(), PM::Animatable);
    floats->SetKeyFrame("position", 0, 1.0f);
    floats->SetKeyFrame("position", 1000, 2.0f);
    EXPECT_EQ(ThrownMessage([&] { Eval(floats, "position", 500); }), error);
}

TEST(PropertyEvaluation, EditsThroughKeyReferencesAreSeenByTheNextEvaluation) {
    // Evaluation keeps what it works out from the keys; every way of editing a list or one of its
    // keys must make the next evaluation see the edit, as a freshly loaded copy does.
    const auto build = [] {
        const auto manager = PM::Create();
        manager->CreateProperty("v", 0.0f, PM::Animatable);
        manager->CreateSpatialProperty("position", KtPoint2_32f(), PM::Animatable);
        for (int i = 0; i < 5; ++i) {
            KeyFrame key(i * 1000, float(i * i));
            key.SetType(3);
            key.SetOutgoingPoint(KtPoint2_32f(i % 2 ? 300.0f : 0.0f, 0));
            manager->AddKeyFrame("v", key);
            manager->SetKeyFrame("position", i * 1000, KtPoint2_32f(float(i * 100), float(i % 3 * 50)));
        }
        return manager;
    };
    using Edit = std::function<void(KeyFrameList&)>;
    // The label is more than text: the loop below looks for "value" in it to choose the property
    // an edit applies to.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"value", [](KeyFrameList& l) { l.At(2000).SetValue(KtPoint2_32f(250, -80)); }},
        {"float value", [](KeyFrameList& l) { l.At(2000).SetValue(-7.0f); }},
        {"type", [](KeyFrameList& l) { l.At(1000).SetType(2); }},
        {"handle", [](KeyFrameList& l) { l.At(2000).SetOutgoingPoint(KtPoint2_32f(500, 3)); }},
        {"assigned key",
         [](KeyFrameList& l) {
             KeyFrame other(2000, l.At(2000).Value());
             other.SetType(2);
             l.At(2000) = other;
         }},
        {"visitor",
         [](KeyFrameList& l) {
             l.ForEach([](KeyFrame& k) {
                 if (k.Time() == 3000)
                     k.SetIncomingPoint(KtPoint2_32f(-400, 0));
             });
         }},
        {"set", [](KeyFrameList& l) { l.Set(3000, l.At(1000).Value()); }},
        {"added", [](KeyFrameList& l) { l.Add(KeyFrame(2500, l.At(0).Value())); }},
        {"moved", [](KeyFrameList& l) { l.Move(l.At(1000).ID(), 3500); }},
        {"removed", [](KeyFrameList& l) { l.Remove(2000); }},
        // Edits that move the ends of the keyed range: what was kept covered the old range.
        {"added after the last", [](KeyFrameList& l) { l.Add(KeyFrame(6000, l.At(1000).Value())); }},
        {"added before the first", [](KeyFrameList& l) { l.Add(KeyFrame(-2000, l.At(3000).Value())); }},
        {"last moved out", [](KeyFrameList& l) { l.Move(l.At(4000).ID(), 7000); }},
        {"first moved in", [](KeyFrameList& l) { l.Move(l.At(0).ID(), 1500); }},
        {"one key left",
         [](KeyFrameList& l) {
             for (int t : {0, 1000, 3000, 4000})
                 l.Remove(t);
         }},
        {"cleared", [](KeyFrameList& l) { l.Clear(); }},
    };
    for (const auto& [label, edit] : edits) {
        for (const char* name : {"v", "position"}) {
            // The label "value" runs on "position" and "float value" on "v"; labels without the
            // word run on both. Another label containing it would be limited to "position".
            if ((std::string(label) == "float value") != (std::string(name) == "v") &&
                std::string(label).find("value") != std::string::npos)
                continue; // each value edit keeps the property's kind
            SCOPED_TRACE(std::string(label) + " on " + name);
            const auto manager = build();
            const PM::PropertyID id = manager->GetPropertyID(name);
            std::shared_ptr<AbstractExpressionEngine> none;
            // Works out the whole timeline first, since an edit to a list that kept nothing would
            // prove little. The range goes 10 ms past -2000 and 7000, the furthest times the edits
            // move a key to.
            for (int t = -2010; t <= 7010; t += 5)
                manager->ValueAtTime(id, t, none, nullptr);
            manager->EditKeyFrameList(name, edit);
            // The ID from the edited manager is used on the reloaded one as well, which relies on
            // reloading keeping the order of the properties.
            const auto reloaded = PM::CreateFromXml(manager->Serialize());
            for (int t = -2010; t <= 7010; t += 5)
                ASSERT_EQ(ValueBits(manager->ValueAtTime(id, t, none, nullptr)),
                          ValueBits(reloaded->ValueAtTime(id, t, none, nullptr)))
                    << t;
        }
    }
}

TEST(PropertyEvaluation, ALongListFindsEachPieceByItsTimes) {
    // Long lists are searched through time buckets: keys bunched together, keys sharing a time,
    // gaps much wider than the buckets and the ends of the time range.
    std::vector<int> times = {INT_MIN, INT_MIN + 1, -2000000000, -5,   -5,   -4,     0,          1,
                              2,       3,           1000,        1000, 1000, 999999, 2000000000, INT_MAX - 1};
    // Gives unsorted times, such as 5288 for i = 6 and 5259 for i = 7, so the sort below is needed
    // before times serves lower_bound and pairs up with values.
    for (int i = 0; i < 300; ++i)
        times.push_back(5000 + i * 37 + (i % 7) * 11);
    std::sort(times.begin(), times.end());
    PM manager;
    PM::PropertyID id;
    manager.CreateProperty("v", 0.0, PM::Animatable, &id);
    std::vector<double> values;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Neighbours get different values, including those that share a time, so picking the wrong
        // one of the three keys at 1000 changes the result.
        values.push_back(double(i % 13) * 1.5 - 4.0);
        manager.AddKeyFrame("v", KeyFrame(times[i], values.back()));
    }
    // The straight line between the nearest keys either side, the first of equal keys at a key's
    // time, the end values outside.
    const auto expected = [&](int t) {
        // lower_bound finds the first key not before t. At 1000 that is the first of three equal
        // keys; at 1001 the key before it is the last of them, so the line starts there.
        const std::size_t later =
            std::size_t(std::lower_bound(times.begin(), times.end(), t) - times.begin());
        if (later == times.size())
            return values.back();
        if (later == 0 || times[later] == t)
            return values[later];
        // Doubles hold the whole int range, so the differences cannot overflow. The comparison is
        // exact, so the order of the operations here has to match the evaluation's.
        const double a = values[later - 1], b = values[later];
        const double t1 = times[later - 1], t2 = times[later];
        return a + (double(t) - t1) * ((b - a) / (t2 - t1));
    };
    std::vector<int> probes = {INT_MIN, INT_MAX, -3, -1, 2, 500, 1001, 5036, 5037, 5038};
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        probes.push_back(times[i]);
        // Summed in 64 bits: INT_MIN plus INT_MIN + 1 would overflow an int.
        probes.push_back(int((std::int64_t(times[i]) + times[i + 1]) / 2));
        if (times[i] < INT_MAX)
            probes.push_back(times[i] + 1);
    }
    std::shared_ptr<AbstractExpressionEngine> none;
    for (int round = 0; round < 2; ++round) // the first round works the pieces out, the second reads them
        for (int t : probes)
            ASSERT_EQ(boost::get<double>(manager.ValueAtTime(id, t, none, nullptr)), expected(t)) << t;
}

TEST(PropertyEvaluation, AnUnchangedPropertyEvaluatesWithoutItsListsLock) {
    const auto manager = Path({{0, 0}, {100, 0}, {200, 100}});
    manager->EditKeyFrameAt("position", 0,
                            [&](KeyFrame& key) { key.SetOutgoingPoint(KtPoint2_32f(300, 0)); });
    const PM::PropertyID id = manager->GetPropertyID("position");
    std::vector<KtPoint2_32f> expected;
    for (int t = 0; t <= 2000; t += 10)
        expected.push_back(Point(Eval(manager, "position", t)));

    // Another thread holds the lock while this one evaluates what was worked out already.
    auto& lock = KeyFrameListTestAccess::Lock(manager->KeyFrames("position"));
    std::promise<void> locked, release;
    // The two promises order the threads: locked says the lock is held, release lets it go.
    // Locking and unlocking stay on one thread.
    std::thread holder([&] {
        lock.Lock();
        locked.set_value();
        release.get_future().wait();
        lock.Unlock();
    });
    locked.get_future().wait();
    // launch::async puts the evaluation on its own thread, so that a blocked one can be timed out
    // here.
    auto evaluation = std::async(std::launch::async, [&] {
        std::shared_ptr<AbstractExpressionEngine> none;
        std::vector<KtPoint2_32f> points;
        for (int t = 0; t <= 2000; t += 10)
            points.push_back(Point(manager->ValueAtTime(id, t, none, nullptr)));
        return points;
    });
    const bool finished = evaluation.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Released and joined before the assertion: returning early with a joinable thread would
    // terminate the program, and the future's destructor would wait for an evaluation still stuck
    // on the lock.
    release.set_value();
    holder.join();
    ASSERT_TRUE(finished) << "evaluation waited for the lock";
    const std::vector<KtPoint2_32f> points = evaluation.get();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(points[i].Identical(expected[i])) << i * 10;
}

TEST(PropertyEvaluation, ThreadsEvaluatingAfterEachEditAgree) {
    // Between edits, several threads work the pieces out from cold at the same time and read what
    // the others worked out.
    const auto shared = Path({{0, 0}, {100, 0}, {200, 100}, {300, 0}, {350, 50}});
    const auto times = [] {
        std::vector<int> t;
        for (int i = -50; i <= 4050; i += 13)
            t.push_back(i);
        return t;
    }();
    // The edits build on each other, as the same manager carries through the rounds; the last one
    // removes the key whose handle the third gave. The empty first edit leaves the list as built.
    const std::vector<std::function<void(KeyFrameList&)>> edits = {
        [](KeyFrameList&) {},
        [](KeyFrameList& l) { l.At(2000).SetValue(KtPoint2_32f(180, 140)); },
        [](KeyFrameList& l) { l.At(1000).SetOutgoingPoint(KtPoint2_32f(400, 0)); },
        [](KeyFrameList& l) { l.Add(KeyFrame(2500, KtPoint2_32f(260, 30))); },
        [](KeyFrameList& l) { l.Remove(1000); },
    };
    for (std::size_t round = 0; round < edits.size(); ++round) {
        shared->EditKeyFrameList("position", edits[round]);
        // The copy is evaluated instead of shared, which keeps shared cold for the threads.
        const auto reference = PM::Copy(shared);
        std::vector<std::string> expected;
        for (int t : times)
            expected.push_back(ValueBits(Eval(*reference, "position", t)));

        // Every slot exists before the threads start and each thread writes just its own row, so
        // the results need no lock.
        std::vector<std::vector<std::string>> results(8, std::vector<std::string>(times.size()));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] {
                std::shared_ptr<AbstractExpressionEngine> none;
                const PM::PropertyID id = shared->GetPropertyID("position");
                for (std::size_t n = 0; n < times.size(); ++n) {
                    const std::size_t k = (n + i * 29) % times.size();
                    results[i][k] = ValueBits(shared->ValueAtTime(id, times[k], none, nullptr));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (const auto& result : results)
            EXPECT_EQ(result, expected) << "round " << round;
    }
}

TEST(PropertyEvaluation, AListMadeSpatialByHandFollowsItsPath) {
    // The editing calls can give any list a spatial type; its positions then follow the path as
    // those of a spatial property do, instead of failing for want of the path's table.
    const auto byHand = PM::Create();
    byHand->CreateProperty("position", KtPoint2_32f(), PM::Animatable);
    const auto spatial = Path({{0, 0}, {100, 0}, {100, 100}});
    for (int t = 0; t <= 2000; t += 1000)
        byHand->SetKeyFrame("position", t, spatial->KeyFrames("position").At(t).Value());
    // Keys are already in the list when its type changes, so the path has to be worked out for
    // existing keys, and not just for those added later.
    byHand->SetSpatialType("position", KeyFrameList::Spatial2D);
    // The corner at (100, 0) makes the path differ from straight lines between the keys, so a list
    // still treated as ordinary would not match.
    for (int t = 0; t <= 2000; t += 50)
        EXPECT_EQ(ValueBits(Eval(byHand, "position", t)), ValueBits(Eval(spatial, "position", t))) << t;
}
