// The operations that carry a preset's user properties onto its inner effect.

#include "PresetMapping.h"

#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace oxel::pyrel::mapping {
namespace {

using kcore::matl::KtPoint2_32f;
using project::KeyFrame;
using project::PropertyManager;

// The tests run the mapping operations between two property managers, a user side and an inner
// side, and compare the static values and key frames that result. Key records hold plain copies of
// key frames, so a list taken before an operation can be compared with one taken after it. The
// fixture recreates both managers for each test and can put three keys on the height property. The
// operations are tried from one manager to the other, in place, and with one property as both
// source and target.
struct Key {
    int time;
    PropertyValue value;
    std::int32_t type = 1;
};

// The records come out in the order ForEach visits the key frames, and the checks index them by
// that order. Handles and identifiers are not copied, so tests that need them read the key frame
// list itself.
std::vector<Key> KeysOf(const PropertyManager& properties, const char* key) {
    std::vector<Key> keys;
    properties.KeyFrames(key).ForEach([&](const KeyFrame& k) {
        keys.push_back({k.Time(), k.Value(), k.Type()});
    });
    return keys;
}

// Reads the value at any time, also between keys, which KeysOf can't show. The engine pointer is
// empty; no property in these tests is given an expression.
PropertyValue At(const PropertyManager& properties, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    return properties.ValueAtTime(key, time, engine, nullptr);
}

// Source properties live in user and targets in inner, so a test sees which side an operation
// wrote to.
class PresetMapping : public ::testing::Test {
protected:
    // The inner defaults differ from the results the tests expect, so a mapping that wrote nothing
    // would fail them. The count property holds an int on purpose, for the wrong-kind test, and
    // position is spatial on both sides so that its motion path can be compared.
    void SetUp() override {
        user->CreateProperty("height", 60.0f, PropertyManager::Animatable);
        user->CreateProperty("active", true, PropertyManager::Animatable);
        user->CreateProperty("count", 3, PropertyManager::Animatable);
        user->CreateSpatialProperty("position", KtPoint3_32f(0, 0, 0), PropertyManager::Animatable);
        inner->CreateProperty("life", 7.0f, PropertyManager::Animatable);
        inner->CreateProperty("acceleration", KtVector3_32f(1, 1, 1), PropertyManager::Animatable);
        inner->CreateProperty("offset", KtPoint3_32f(1, 1, 1), PropertyManager::Animatable);
        inner->CreateSpatialProperty("position", KtPoint3_32f(5, 5, 5), PropertyManager::Animatable);
    }
    // Three keys of types 1, 3 and 1; the second carries handles.
    void KeyHeight() {
        user->SetKeyFrame("height", 0, 0.0f);
        user->SetKeyFrame("height", 500, 50.0f);
        user->SetKeyFrame("height", 1000, 100.0f);
        // EditKeyFrame takes an identifier, not a time, so the key at 500 is looked up first.
        const kcore::KtID middleID = std::as_const(*user).KeyFrames("height").At(500).ID();
        user->EditKeyFrame("height", middleID, [](KeyFrame& middle) {
            // This is the one key with a type other than 1 and with handles set, so the tests can
            // tell whether an operation carried both over.
            middle.SetType(3);
            middle.SetIncomingPoint(KtPoint2_32f(-100, -4));
            middle.SetOutgoingPoint(KtPoint2_32f(120, 6));
        });
    }
    // These initialisers run before SetUp, and the framework builds a new fixture for each test,
    // so no keys leak from one test into the next.
    project::PropertyManagerPtr user = PropertyManager::Create();
    project::PropertyManagerPtr inner = PropertyManager::Create();
};

TEST_F(PresetMapping, ScaleThenOffsetGivesStaticAndKeyedResults) {
    // Static case: 60 * 0.01 = 0.6, then 0.6 + 0.5 = 1.1. The offset works on what the scale has
    // just written to life, so the order of the two calls matters.
    ScaleProperty(0.01f, *user, "height", *inner, "life");
    OffsetProperty(0.5f, *inner, "life");
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 1.1f);
    EXPECT_TRUE(inner->KeyFrames("life").IsEmpty());

    // With keys on the source the same two calls work key by key: 0 becomes 0 * 0.01 + 0.5 = 0.5
    // and 100 becomes 100 * 0.01 + 0.5 = 1.5.
    user->SetKeyFrame("height", 0, 0.0f);
    user->SetKeyFrame("height", 2000, 100.0f);
    ScaleProperty(0.01f, *user, "height", *inner, "life");
    OffsetProperty(0.5f, *inner, "life");
    const auto keys = KeysOf(*inner, "life");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, 0);
    EXPECT_FLOAT_EQ(boost::get<float>(keys[0].value), 0.5f);
    EXPECT_EQ(keys[1].time, 2000);
    EXPECT_FLOAT_EQ(boost::get<float>(keys[1].value), 1.5f);
    // The static value stays what the static mapping left.
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 1.1f);
}

TEST_F(PresetMapping, DerivedKeysTakeTimeTypeAndHandlesOnlyWhenNotLinear) {
    KeyHeight();
    inner->SetKeyFrame("life", 300, 1.0f); // cleared by the mapping
    ScaleProperty(2.0f, *user, "height", *inner, "life");
    const auto& source = user->KeyFrames("height");
    const auto& target = inner->KeyFrames("life");
    ASSERT_EQ(target.Count(), 3u);
    EXPECT_FALSE(target.Exists(300));
    for (int time : {0, 500, 1000}) {
        const KeyFrame& s = source.At(time);
        const KeyFrame& t = target.At(time);
        // Between two properties the derived keys get identifiers of their own. Mapping a property
        // onto itself keeps them, as a later test checks.
        EXPECT_NE(t.ID(), s.ID());
        EXPECT_EQ(t.Type(), s.Type());
        EXPECT_FLOAT_EQ(boost::get<float>(t.Value()), boost::get<float>(s.Value()) * 2.0f);
    }
    // The handles arrive unscaled: the factor 2 turns the value 50 into 100 but leaves -4 and 6 as
    // they were.
    EXPECT_EQ(target.At(500).IncomingPoint(), KtPoint2_32f(-100, -4));
    EXPECT_EQ(target.At(500).OutgoingPoint(), KtPoint2_32f(120, 6));
    EXPECT_TRUE(target.At(500).IncomingChanged());
    // A key of type 1 keeps default handles, and its changed flag stays false, so the mapping must
    // not write handles to it even if the values were equal.
    EXPECT_EQ(target.At(0).OutgoingPoint(), KtPoint2_32f());
    EXPECT_FALSE(target.At(0).OutgoingChanged());
}

TEST_F(PresetMapping, CopyReplacesTheKindAndKeepsAMotionPathCurved) {
    // The life property was created as a float. Reading it as bool would throw if the copy had
    // kept the old kind.
    CopyProperty(*user, "active", *inner, "life");
    EXPECT_EQ(boost::get<bool>(inner->StaticValue("life")), true);

    // The middle key lies off the line between the outer two, so the path has a bend that a copy
    // losing its curve would flatten.
    user->SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    user->SetKeyFrame("position", 1000, KtPoint3_32f(100, 100, 0));
    user->SetKeyFrame("position", 2000, KtPoint3_32f(200, 0, 0));
    CopyProperty(*user, "position", *inner, "position");
    // These times fall between keys, where the result depends on the interpolation and not just on
    // the key values.
    for (int time : {250, 500, 1500}) {
        const auto expected = boost::get<KtPoint3_32f>(At(*user, "position", time));
        const auto actual = boost::get<KtPoint3_32f>(At(*inner, "position", time));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4) << "time " << time << " component " << i;
    }
    // Curved, not the straight line between the keys.
    EXPECT_NE(boost::get<KtPoint3_32f>(At(*inner, "position", 500))[1], 50.0f);
}

TEST_F(PresetMapping, VectorPointReduceAndInPlaceOperations) {
    // With height at 2 the factors give (0, -50, 0) and (2, 4, 6). Later steps build on earlier
    // ones: the offset turns (2, 4, 6) into (3, 4, 5), the reduction gives 2 - 0.5 = 1.5, and the
    // in-place scale makes that 6.
    user->SetStaticValue("height", 2.0f);
    ScaleToVectorProperty(KtVector3_32f(0, -25, 0), *user, "height", *inner, "acceleration");
    EXPECT_EQ(boost::get<KtVector3_32f>(inner->StaticValue("acceleration")), KtVector3_32f(0, -50, 0));
    ScaleToPointProperty(KtVector3_32f(1, 2, 3), *user, "height", *inner, "offset");
    EXPECT_EQ(boost::get<KtPoint3_32f>(inner->StaticValue("offset")), KtPoint3_32f(2, 4, 6));
    OffsetPointProperty(KtVector3_32f(1, 0, -1), *inner, "offset");
    EXPECT_EQ(boost::get<KtPoint3_32f>(inner->StaticValue("offset")), KtPoint3_32f(3, 4, 5));
    ReduceProperty(0.5f, *user, "height", *inner, "life");
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 1.5f);
    ScalePropertyInPlace(4.0f, *inner, "life");
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 6.0f);

    // The in-place offset is now tried on keys: 50 - 1 = 49 at 500, with the same identifiers and
    // type.
    KeyHeight();
    const auto before = user->KeyFrames("height").Identifiers();
    OffsetProperty(-1.0f, *user, "height");
    EXPECT_EQ(user->KeyFrames("height").Identifiers(), before);
    EXPECT_EQ(user->KeyFrames("height").At(500).Type(), 3);
    EXPECT_FLOAT_EQ(boost::get<float>(user->KeyFrames("height").At(500).Value()), 49.0f);
}

// Key-frame selections and undo name key frames by identifier: an operation whose source is its
// own target changes the values (read whole first) and keeps the key frames.
TEST_F(PresetMapping, AnOperationOntoItsOwnSourceKeepsItsKeyFrames) {
    using Apply = std::function<void(PropertyManager&)>;
    using Expect = std::function<PropertyValue(float)>;
    // Two of the lambdas below capture this by reference, so it has to outlive the loop that calls
    // them.
    const KtVector3_32f factor(1, 2, 3);
    // The expected function takes the old key value as a float and returns the whole new value,
    // whose kind may differ. For reduce, the keys 0, 50 and 100 become -90, -40 and 10.
    struct Case {
        const char* name;
        Apply apply;
        Expect expected;
    } cases[] = {
        {"copy", [](PropertyManager& p) { CopyProperty(p, "height", p, "height"); },
         [](float v) { return PropertyValue(v); }},
        {"scale", [](PropertyManager& p) { ScaleProperty(3.0f, p, "height", p, "height"); },
         [](float v) { return PropertyValue(v * 3.0f); }},
        {"reduce", [](PropertyManager& p) { ReduceProperty(90.0f, p, "height", p, "height"); },
         [](float v) { return PropertyValue(v - 90.0f); }},
        {"to point", [&](PropertyManager& p) { ScaleToPointProperty(factor, p, "height", p, "height"); },
         [](float v) { return PropertyValue(KtPoint3_32f(v, v * 2, v * 3)); }},
        {"to vector", [&](PropertyManager& p) { ScaleToVectorProperty(factor, p, "height", p, "height"); },
         [](float v) { return PropertyValue(KtVector3_32f(v, v * 2, v * 3)); }},
        {"map",
         [](PropertyManager& p) {
             MapProperty(p, "height", p, "height",
                         [](const PropertyValue& v) { return PropertyValue(-boost::get<float>(v)); });
         },
         [](float v) { return PropertyValue(-v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh height: after the point and vector cases the keys no longer hold
        // floats, and reading them as floats would throw.
        user = PropertyManager::Create();
        user->CreateProperty("height", 60.0f, PropertyManager::Animatable);
        KeyHeight();
        const auto before = KeysOf(*user, "height");
        const auto identifiers = user->KeyFrames("height").Identifiers();
        c.apply(*user);
        const auto after = KeysOf(*user, "height");
        EXPECT_EQ(user->KeyFrames("height").Identifiers(), identifiers);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].time, before[i].time);
            EXPECT_EQ(after[i].type, before[i].type);
            EXPECT_TRUE(after[i].value == c.expected(boost::get<float>(before[i].value))) << "key " << i;
        }
        EXPECT_EQ(user->KeyFrames("height").At(500).OutgoingPoint(), KtPoint2_32f(120, 6));
    }

    // The over-life mapping moves the keys of the stretch (0, 500 and 1000 ms of 0..2000 to 0, 250
    // and 500) under their identifiers, drops the others and adds the end it lacks.
    KeyHeight();
    // This key lies outside the stretch, yet it shapes the value at the stretch's end, 2000.
    user->SetKeyFrame("height", 3000, 7.0f);
    const auto& keys = user->KeyFrames("height");
    // The identifiers must be read before the mapping, since keys refers to the live list that the
    // mapping changes.
    const kcore::KtID moved[] = {keys.At(0).ID(), keys.At(500).ID(), keys.At(1000).ID()};
    const kcore::KtID dropped = keys.At(3000).ID();
    MapToOverlife(*user, "height", 0, 2000, *user, "height");
    const int movedTo[] = {0, 250, 500};
    for (int i = 0; i < 3; ++i) {
        // Exists fills in the time of the key it finds; -1 matches no expected time.
        int time = -1;
        EXPECT_TRUE(keys.Exists(moved[i], &time)) << i;
        EXPECT_EQ(time, movedTo[i]);
    }
    EXPECT_FALSE(keys.Exists(dropped));
    EXPECT_EQ(keys.Locations(), (std::vector<int>{0, 250, 500, 1000}));
    // The stretch ends at 2000, halfway from the key at 1000 (100) to the one at 3000 (7), so the
    // new end key gets 53.5.
    EXPECT_FLOAT_EQ(boost::get<float>(keys.At(1000).Value()), 100.0f + (7.0f - 100.0f) * 0.5f);
    EXPECT_EQ(keys.At(250).Type(), 3);
}

TEST_F(PresetMapping, AWrongKindThrowsAndLeavesInPlaceValuesAlone) {
    // The int in count can't be read as a float, and the throw must come before life is written.
    EXPECT_THROW(ScaleProperty(2.0f, *user, "count", *inner, "life"), boost::bad_get);
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 7.0f);
    user->SetKeyFrame("height", 0, 1.0f);
    // The literal 2 is an int, so this key has another kind than the first. If values were written
    // as they were read, the key at 0 would already be 2 when the second one throws.
    user->SetKeyFrame("height", 100, 2);
    EXPECT_THROW(OffsetProperty(1.0f, *user, "height"), boost::bad_get);
    EXPECT_FLOAT_EQ(boost::get<float>(user->KeyFrames("height").At(0).Value()), 1.0f);
}

TEST_F(PresetMapping, MapToOverlifeRetimesTheStretch) {
    struct Case {
        std::vector<std::pair<int, float>> source;
        int start, end;
        std::vector<std::pair<int, float>> expected;
    };
    // In the second case the end value lies between 4000 (2) and 12000 (9): 2 + 7 * 6000 / 8000 =
    // 7.25. In the third, time 300 gives 1 + 300 / 500 = 1.6 for both ends. The fourth runs
    // backwards, so its start value is read at 500 and its end value at 0.
    const std::vector<Case> cases = {
        {{{0, 1}, {500, 2}, {10000, 3}}, 0, 10000, {{0, 1}, {50, 2}, {1000, 3}}},
        // Values at the ends fill the 0 and 1000 keys; a key past the end is dropped.
        {{{2000, 1}, {4000, 2}, {12000, 9}}, 0, 10000, {{0, 1}, {200, 1}, {400, 2}, {1000, 7.25f}}},
        // A span of zero (or less) sets the two ends only.
        {{{0, 1}, {500, 2}}, 300, 300, {{0, 1.6f}, {1000, 1.6f}}},
        {{{0, 1}, {500, 2}}, 500, 0, {{0, 2}, {1000, 1}}},
        // trunc(float(1 − 0) / 3 × 1000) = 333
        {{{0, 0}, {1, 5}, {3, 6}}, 0, 3, {{0, 0}, {333, 5}, {1000, 6}}},
    };
    for (const Case& c : cases) {
        auto source = PropertyManager::Create();
        source->CreateProperty("v", 0.0f, PropertyManager::Animatable);
        for (const auto& [t, v] : c.source)
            source->SetKeyFrame("v", t, v);
        // A leftover key on the target, which the size check below would count if the mapping
        // didn't clear it.
        inner->SetKeyFrame("life", 777, 0.0f);
        MapToOverlife(*source, "v", c.start, c.end, *inner, "life");
        const auto keys = KeysOf(*inner, "life");
        ASSERT_EQ(keys.size(), c.expected.size()) << c.start << ".." << c.end;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].time, c.expected[i].first);
            EXPECT_NEAR(boost::get<float>(keys[i].value), c.expected[i].second, 1e-5);
        }
    }
    // Without keys on the source just the static value 60 is carried over, and the keys the last
    // case left on life are removed.
    MapToOverlife(*user, "height", 0, 1000, *inner, "life");
    EXPECT_TRUE(inner->KeyFrames("life").IsEmpty());
    EXPECT_FLOAT_EQ(boost::get<float>(inner->StaticValue("life")), 60.0f);
}

TEST_F(PresetMapping, SetKeysReplacesEveryKey) {
    inner->SetKeyFrame("life", 5, 1.0f);
    SetKeys(*inner, "life", {{0, 0.0f}, {250, 1.0f}});
    const auto keys = KeysOf(*inner, "life");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, 0);
    EXPECT_EQ(keys[1].time, 250);
    // Setting the same keys again must replace them, not add to them.
    SetKeys(*inner, "life", {{0, 0.0f}, {250, 1.0f}});
    EXPECT_EQ(inner->KeyFrames("life").Count(), 2u);
}

} // namespace
} // namespace oxel::pyrel::mapping
