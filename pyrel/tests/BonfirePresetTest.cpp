// The bonfire preset: its declarations and three texture lists, the fire, smoke and ember systems,
// the full mapping with the turned target and the ember cone, and the smoke colour sampled at the
// frame drawn.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/Bonfire3DEffect.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <project/Effect3DLayer.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <atomic>
#include <thread>
#include <utility>

namespace oxel::pyrel {
namespace {

using pyreltest::Files;
using pyreltest::Static;

using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;
using project::PropertyValue;

// Indices into the inner effect's emitter systems. They rely on the order in which the preset
// builds its streams, and the strategies table in the first test uses the same order.
constexpr std::size_t kFire = 0, kSmoke = 1, kEmbers = 2;

// Looks the stream up anew through the preset's inner effect on each call and returns a reference
// into it, so the result is the live part and not a copy.
EmitterSystem& ES(const project::Effect3DPtr& e, std::size_t i) {
    return *PresetTestAccess::Inner(e).EmitterSystems()[i];
}
// Takes the first particle system, which is enough because each stream holds exactly one; the
// first test checks that count.
PropertyManager& PS(const project::Effect3DPtr& e, std::size_t i) {
    return ES(e, i).ParticleSystems()[0]->Animation();
}
// Fire and smoke keep a target here and the embers a cone, so the keys that can be read depend on
// the stream.
PropertyManager& Direction(const project::Effect3DPtr& e, std::size_t i) {
    return ES(e, i).DirectionStrategy()->Animation();
}
// The smoke's colour over life the last draw worked out: no key while nothing was drawn.
const project::KeyFrameList& DrawnOverlife(const project::Effect3DPtr& e) {
    // An empty static list lets the function return a reference in both cases. Fetch the result
    // again after a draw: a reference taken before the first one stays bound to this empty list.
    static const project::KeyFrameList none;
    const PropertyManager* drawn =
        PyrelTestAccess::DrawnColorOverlife(PresetTestAccess::Inner(e), *ES(e, kSmoke).ParticleSystems()[0]);
    return drawn ? drawn->KeyFrames("colorOverlife") : none;
}
// Evaluates a property at a time in milliseconds, between its keys as well. The expression engine
// is left empty, as the properties read here hold static values or keys and no expressions.
PropertyValue At(const PropertyManager& p, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    return p.ValueAtTime(key, time, engine, nullptr);
}
// boost::get throws when the value holds another kind, so a property of the wrong type fails the
// test and is not silently compared.
void ExpectPoint(const PropertyValue& value, const KtPoint3_32f& expected, float tolerance = 1e-5f) {
    const auto& p = boost::get<KtPoint3_32f>(value);
    EXPECT_NEAR(p.x, expected.x, tolerance);
    EXPECT_NEAR(p.y, expected.y, tolerance);
    EXPECT_NEAR(p.z, expected.z, tolerance);
}
// Reads the static values only. When the target is keyed, the angles are in key frames and must be
// read from there.
std::array<float, 3> ConeRotation(const project::Effect3DPtr& e) {
    const PropertyManager& cone = Direction(e, kEmbers);
    return {Static(cone, "rotationX"), Static(cone, "rotationY"), Static(cone, "rotationZ")};
}

// Covers what Create sets up before anything is changed: the user properties in their table order,
// then the fixed settings of the three streams.
TEST(BonfirePreset, DeclaresItsTableAndBuildsThreeStreams) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    EXPECT_EQ(e->EffectID(), EffectGUID::Bonfire3DEffect);
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    // Fire and embers start with the same colour, so one constant serves both rows.
    const KtColorRGBA_32f fire{1.0f, 0.51f, 0.2f, 1.0f};
    // The row number is the expected property index, so preview is 0 and target is 1, and a new
    // property must be inserted at its declared place. The literal's kind counts too: 1 is an int
    // switch while 60.0f is a float. Only target is marked spatial. The ember switch counts from
    // 0, so its default 4 means the fifth file, whereas the fire and smoke switches count from 1.
    presetcase::ExpectDeclarations(e->Animation(), {{"preview", false, fixed},
                                                    {"target", KtPoint3_32f(0, 75, 0), animatable, true},
                                                    {"height", 60.0f, animatable},
                                                    {"fireActive", true, animatable},
                                                    {"fireSpread", 125.0f, animatable},
                                                    {"fireFerocity", 1, fixed},
                                                    {"fireIntensity", 100.0f, animatable},
                                                    {"fireSize", 35.0f, animatable},
                                                    {"fireColor", fire, animatable},
                                                    {"smokeActive", true, animatable},
                                                    {"smokeSpread", 125.0f, animatable},
                                                    {"smokeThickness", 1, fixed},
                                                    {"smokeDensity", 30.0f, animatable},
                                                    {"smokeSize", 80.0f, animatable},
                                                    {"smokeColorFromFire", 100.0f, animatable},
                                                    {"smokeColor", KtColorRGBA_32f{1, 1, 1, 1}, animatable},
                                                    {"emberActive", true, animatable},
                                                    {"emberSpread", 100.0f, animatable},
                                                    {"emberVariation", 4, fixed},
                                                    {"emberAmount", 200.0f, animatable},
                                                    {"emberSize", 40.0f, animatable},
                                                    {"emberTurbulence", 50.0f, animatable},
                                                    {"emberColor", fire, animatable}});

    Particle3DEffect& inner = PresetTestAccess::Inner(e);
    ASSERT_EQ(inner.EmitterSystems().size(), 3u);
    EXPECT_EQ(Static(inner.Animation(), "timeShift"), -10.0f);
    // Listed in stream order: fire and smoke head for a point, the embers leave in a cone. That is
    // why the target reaches them in two different forms, as a turned point and as three angles.
    const DirectionStrategy::StrategyType strategies[] = {DirectionStrategy::Target,
                                                          DirectionStrategy::Target, DirectionStrategy::Cone};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ES(e, i).ParticleSystems().Count(), 1u);
        EXPECT_EQ(ES(e, i).Shape()->Type(), EmitterShape::Circle);
        // The emitting circle is given a quarter turn about X. The targets of fire and smoke are
        // turned as well, from (x, y, z) to (x, -z, y), as the later tests check.
        EXPECT_EQ(Static(ES(e, i).Shape()->Animation(), "rotationX"), 90.0f);
        EXPECT_EQ(ES(e, i).DirectionStrategy()->Type(), strategies[i]);
        // The parent is the inner effect and not the preset that wraps it.
        EXPECT_EQ(ES(e, i).ParentID(), inner.ID());
        // The 2 has to be an int: a property value compares equal only if its kind matches as
        // well.
        EXPECT_TRUE(PS(e, i).StaticValue("applyAlpha") == PropertyValue(2));
        EXPECT_EQ(Static(PS(e, i), "angleVariation"), 360.0f);
        EXPECT_TRUE(PS(e, i).StaticValue("acceleration") == PropertyValue(KtVector3_32f(0, 75, 0)));
    }
    EXPECT_EQ(Static(Direction(e, kEmbers), "radius"), 60.0f);
    EXPECT_EQ(ES(e, kSmoke).ParticleSystems()[0]->Color().ColorMix, 2);
    EXPECT_TRUE(PS(e, kEmbers).StaticValue("alignToMotion") == PropertyValue(true));
    EXPECT_EQ(Static(PS(e, kEmbers), "scale"), 0.0f);
    EXPECT_TRUE(PS(e, kSmoke).StaticValue("accelerationVariation") ==
                PropertyValue(KtVector3_32f(25, 25, 25)));
    // Locations in an over-life property run from 0 to 1000 for the whole life of a particle, so
    // 500 is half of it. They are not milliseconds.
    EXPECT_EQ(PS(e, kFire).KeyFrames("alphaOverlife").Locations(), (std::vector<int>{0, 500, 800, 1000}));
    for (const char* key : {"accelerationOverlifeX", "accelerationOverlifeZ"}) {
        // The ember's sideways acceleration swings between 1 and -1 in eight equal parts of its
        // life: 1 at 0, -1 at 125, 1 at 250 and so on, ending with 1 at 1000. X and Z carry the
        // same keys.
        const auto& wobble = PS(e, kEmbers).KeyFrames(key);
        ASSERT_EQ(wobble.Locations(), (std::vector<int>{0, 125, 250, 375, 500, 625, 750, 875, 1000}));
        for (int t : wobble.Locations()) {
            const project::KeyFrame& k = wobble.At(t);
            EXPECT_TRUE(k.Value() == PropertyValue(t % 250 == 0 ? 1.0f : -1.0f)) << t;
            EXPECT_EQ(k.Type(), 6);
            // Each handle reaches half of the 125 between two keys, which is 62.5, and is flat.
            // The first key has no incoming side and the last no outgoing side, so theirs are
            // zero.
            EXPECT_EQ(k.IncomingPoint(), kcore::matl::KtPoint2_32f(t != 0 ? -62.5f : 0.0f, 0)) << t;
            EXPECT_EQ(k.OutgoingPoint(), kcore::matl::KtPoint2_32f(t != 1000 ? 62.5f : 0.0f, 0)) << t;
        }
    }
}

// Pins the values derived from the default properties. The fire's life fits 0.5 + height / 100, so
// 60 gives 1.1. The height of the ember shape fits 20 + height / 2, so 60 gives 50. Heights 0 and
// 100 are checked with the same formulas further down.
TEST(BonfirePreset, DefaultsGiveTheWorkedFigures) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    EXPECT_NEAR(Static(PS(e, kFire), "life"), 1.1f, 1e-6);
    EXPECT_NEAR(Static(PS(e, kSmoke), "life"), 2.7f, 1e-6);
    EXPECT_NEAR(Static(PS(e, kEmbers), "life"), 1.0f, 1e-6);
    ExpectPoint(ES(e, kEmbers).Shape()->Animation().StaticValue("position"), KtPoint3_32f(0, 50, 0));
    EXPECT_NEAR(Static(PS(e, kEmbers), "spinVariation"), 180.0f, 1e-4);
    EXPECT_TRUE(PS(e, kEmbers).StaticValue("accelerationVariation") ==
                PropertyValue(KtVector3_32f(2500, 0, 2500)));
    const PropertyValue fire(KtColorRGBA_32f{1.0f, 0.51f, 0.2f, 1.0f});
    EXPECT_TRUE(PS(e, kFire).StaticValue("color") == fire);
    // The smoke starts in the fire's colour. Its own white smokeColor enters only through the
    // colour over life that a draw works out.
    EXPECT_TRUE(PS(e, kSmoke).StaticValue("color") == fire);
    // The radius of each circle is the stream's spread as it stands: 125 for the fire, 100 for the
    // embers.
    EXPECT_EQ(Static(ES(e, kFire).Shape()->Animation(), "radius"), 125.0f);
    EXPECT_EQ(Static(ES(e, kEmbers).Shape()->Animation(), "radius"), 100.0f);
    EXPECT_EQ(Files(*ES(e, kFire).ParticleSystems()[0]->TextureList()),
              std::vector<std::wstring>{L"fireFerocity1.png"});
    EXPECT_EQ(Files(*ES(e, kSmoke).ParticleSystems()[0]->TextureList()),
              std::vector<std::wstring>{L"smokeThickness1.png"});
    // The default 4 counts from 0 and so picks file 5, whose image is cut into five elements.
    const auto& embers = *ES(e, kEmbers).ParticleSystems()[0]->TextureList();
    EXPECT_EQ(Files(embers), std::vector<std::wstring>{L"emberVariation5.png"});
    EXPECT_EQ(embers.Textures()[0]->ElementCount(), 5u);
    // The default target (0, 75, 0), straight up, becomes (0, 0, 75) in the turned axes.
    ExpectPoint(Direction(e, kFire).StaticValue("target"), KtPoint3_32f(0, 0, 75));
    ExpectPoint(Direction(e, kSmoke).StaticValue("target"), KtPoint3_32f(0, 0, 75));
    const auto cone = ConeRotation(e);
    EXPECT_NEAR(cone[0], 0.0f, 1e-4);
    EXPECT_NEAR(cone[1], 90.0f, 1e-4);
    EXPECT_NEAR(cone[2], 0.0f, 1e-4);

    // The smoke's colour over life comes with the first frame drawn, and stays out of the system.
    EXPECT_TRUE(DrawnOverlife(e).IsEmpty());
    // The fixture only lends the draw a project and a composition; the bonfire itself is not on
    // any of its layers, hence the null layer.
    pyreltest::CompositionFixture fixture;
    std::vector<project::ParticleLayerPtr> layers;
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 0, layers);
    // Taken after the draw on purpose, so that it refers to the drawn colours. The default
    // smokeColorFromFire of 100 gives location 100 * 10 = 1000, the very end of the life.
    const auto& overLife = DrawnOverlife(e);
    ASSERT_EQ(overLife.Locations(), std::vector<int>{1000});
    EXPECT_TRUE(overLife.At(1000).Value() == PropertyValue(KtColorRGBA_32f{1, 1, 1, 1}));
    // The drawn key lives beside the system. If it were written into the smoke's own properties,
    // each draw would change the document.
    EXPECT_TRUE(PS(e, kSmoke).KeyFrames("colorOverlife").IsEmpty());
    EXPECT_FALSE(layers.empty());
}

// Every value of the three switches picks its own file: fire and smoke cut into four elements, the
// ember file numbered n into n.
TEST(BonfirePreset, EachSwitchValuePicksItsFileAndElementCount) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    // first is the switch value that picks file 1 of the stream: 1 for fire and smoke, 0 for the
    // embers.
    struct Case {
        const char* key;
        std::size_t stream;
        int first;
        const wchar_t* stem;
    };
    for (const Case& c : {Case{"fireFerocity", kFire, 1, L"fireFerocity"},
                          Case{"smokeThickness", kSmoke, 1, L"smokeThickness"},
                          Case{"emberVariation", kEmbers, 0, L"emberVariation"}}) {
        const int files = c.stream == kEmbers ? 5 : 4;
        for (int n = 1; n <= files; ++n) {
            // For n = 3 this sets fireFerocity to 1 + 3 - 1 = 3 but emberVariation to 0 + 3 - 1 =
            // 2, and both must lead to the file numbered 3. Setting the value alone changes
            // nothing in the stream; DataChanged carries it over.
            e->Animation().SetStaticValue(c.key, c.first + n - 1);
            e->DataChanged();
            const TextureList& list = *ES(e, c.stream).ParticleSystems()[0]->TextureList();
            ASSERT_EQ(Files(list), std::vector<std::wstring>{c.stem + std::to_wstring(n) + L".png"}) << c.key;
            EXPECT_EQ(list.Textures()[0]->ElementCount(), c.stream == kEmbers ? std::uint32_t(n) : 4u);
        }
    }
}

// Checks the angles computed for the ember cone along the main axes, and alongside them the turned
// point that the fire gets from the same target.
TEST(BonfirePreset, TheConeAimsAtTheTarget) {
    struct Case {
        KtPoint3_32f target;
        std::array<float, 3> rotation;
    };
    // A target along +X needs no rotation, so the cone points that way by itself. Straight up
    // takes 90 about Y, -X takes 180 about Y, and +Z takes 90 about Z. A target at the origin
    // gives no direction at all; the cone then points up, as it does for (0, 75, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, 90, 0}},    {{0, 75, 0}, {0, 90, 0}}, {{75, 0, 0}, {0, 0, 0}},
        {{-75, 0, 0}, {0, 180, 0}}, {{0, 0, 75}, {0, 0, 90}},
    };
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        e->Animation().SetStaticValue("target", c.target);
        e->DataChanged();
        const auto rotation = ConeRotation(e);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rotation[i], c.rotation[i], 1e-3) << i;
        // The point keeps its length and is only turned: (0, 0, 75) becomes (0, -75, 0), and the
        // origin stays the origin.
        ExpectPoint(Direction(e, kFire).StaticValue("target"),
                    KtPoint3_32f(c.target.x, -c.target.z, c.target.y));
    }
}

// A keyed user property must give keys at the same times in each property derived from it, with
// the formula applied to every key. Going back to a static value must remove those keys again.
TEST(BonfirePreset, KeyFramedSourcesGiveDerivedKeysAndStaticOnesClearThem) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    user.SetKeyFrame("height", 0, 0.0f);
    user.SetKeyFrame("height", 2000, 100.0f);
    // Gives the second key another type than it was created with, so the check below can tell a
    // copied type from a default one.
    pyreltest::EditKeyAt(user, "height", 2000, [](project::KeyFrame& key) { key.SetType(3); });
    user.SetKeyFrame("fireActive", 0, true);
    user.SetKeyFrame("fireActive", 1000, false);
    e->DataChanged();

    // Height 0 gives 0.5 + 0 = 0.5 and height 100 gives 0.5 + 1 = 1.5, each at the time of its
    // source key.
    const auto& life = PS(e, kFire).KeyFrames("life");
    ASSERT_EQ(life.Locations(), (std::vector<int>{0, 2000}));
    EXPECT_NEAR(boost::get<float>(life.At(0).Value()), 0.5f, 1e-6);
    EXPECT_NEAR(boost::get<float>(life.At(2000).Value()), 1.5f, 1e-6);
    EXPECT_EQ(life.At(2000).Type(), 3);
    EXPECT_EQ(life.At(0).Type(), user.KeyFrames("height").At(0).Type());
    // One source feeds several targets: the same two height keys also move the ember shape, from
    // 20 + 0 = 20 up to 20 + 50 = 70.
    const auto& position = ES(e, kEmbers).Shape()->Animation().KeyFrames("position");
    ASSERT_EQ(position.Locations(), (std::vector<int>{0, 2000}));
    ExpectPoint(position.At(0).Value(), KtPoint3_32f(0, 20, 0));
    ExpectPoint(position.At(2000).Value(), KtPoint3_32f(0, 70, 0));
    EXPECT_EQ(ES(e, kFire).Animation().KeyFrames("active").Locations(), (std::vector<int>{0, 1000}));

    // Both steps are needed: the first removes the keys of the user property, the second sets the
    // value that then counts. DataChanged has to clear the derived keys too, since leftovers would
    // keep switching the fire.
    user.ClearKeyFrames("fireActive");
    user.SetStaticValue("fireActive", false);
    e->DataChanged();
    EXPECT_TRUE(ES(e, kFire).Animation().KeyFrames("active").IsEmpty());
    EXPECT_TRUE(ES(e, kFire).Animation().StaticValue("active") == PropertyValue(false));
}

// Here the target moves, so its derived path must match between keys too. Equal values at the keys
// alone would not show whether the curve between them was turned as well.
TEST(BonfirePreset, AKeyFramedTargetTurnsAlongItsPath) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    user.SetKeyFrame("target", 0, KtPoint3_32f(0, 75, 0));
    // This key differs from zero on all three axes, so a swapped axis or a lost sign shows up: it
    // has to become (75, -40, 75).
    user.SetKeyFrame("target", 1000, KtPoint3_32f(75, 75, 40));
    user.SetKeyFrame("target", 2000, KtPoint3_32f(-75, 0, 0));
    e->DataChanged();
    // This reference and the one to the cone are used again after a later DataChanged, so the test
    // relies on the mapping changing the strategies in place and not replacing them.
    const PropertyManager& direction = Direction(e, kSmoke);
    ASSERT_EQ(direction.KeyFrames("target").Locations(), (std::vector<int>{0, 1000, 2000}));
    // The derived path is the user's path turned: between keys as well as at them.
    for (int t : {0, 500, 1000, 1300, 2000}) {
        SCOPED_TRACE(t);
        const KtPoint3_32f p = boost::get<KtPoint3_32f>(At(user, "target", t));
        // The user's path is evaluated first and then turned, and the derived path is evaluated
        // directly. The tolerance is wider than usual because both results come from
        // interpolation.
        ExpectPoint(At(direction, "target", t), KtPoint3_32f(p.x, -p.z, p.y), 1e-3f);
    }
    // For the cone only the key times and two angles are checked, not the values in between,
    // because interpolated angles need not follow the turned path. The key at 0 points up and
    // gives 90; the key at 2000 points to -X and gives 180.
    const PropertyManager& cone = Direction(e, kEmbers);
    for (const char* key : {"rotationX", "rotationY", "rotationZ"})
        EXPECT_EQ(cone.KeyFrames(key).Locations(), (std::vector<int>{0, 1000, 2000})) << key;
    EXPECT_NEAR(boost::get<float>(cone.KeyFrames("rotationY").At(0).Value()), 90.0f, 1e-3);
    EXPECT_NEAR(boost::get<float>(cone.KeyFrames("rotationY").At(2000).Value()), 180.0f, 1e-3);

    user.ClearKeyFrames("target");
    e->DataChanged();
    // Without keys on the user's target, both the point and the cone angles must lose theirs.
    EXPECT_TRUE(direction.KeyFrames("target").IsEmpty());
    EXPECT_TRUE(cone.KeyFrames("rotationY").IsEmpty());
}

// The colour over life has a single key that each draw works out afresh: its location is
// smokeColorFromFire * 10 and its value is smokeColor, both taken at the time of the frame.
// DataChanged is not called here, so the draw has to read the user properties itself.
TEST(BonfirePreset, TheSmokeColourKeyFollowsTheFrameDrawn) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    pyreltest::CompositionFixture fixture; // 25 fps: 40 ms per frame
    std::vector<project::ParticleLayerPtr> layers;
    // Looks the list up again at each call and returns a copy, so each check sees the latest draw.
    const auto overLife = [&] { return DrawnOverlife(e); };
    user.SetStaticValue("smokeColorFromFire", 55.55f);
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 0, layers);
    // 55.55 * 10 is 555.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(overLife().Locations(), std::vector<int>{555});
    user.SetStaticValue("smokeColorFromFire", 0.0f);
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 0, layers);
    // At 0 the key sits at the start of the life, so the smoke has its own colour from birth.
    EXPECT_EQ(overLife().Locations(), std::vector<int>{0});

    user.SetKeyFrame("smokeColorFromFire", 0, 0.0f);
    user.SetKeyFrame("smokeColorFromFire", 400, 40.0f);
    user.SetKeyFrame("smokeColor", 0, KtColorRGBA_32f{0, 0, 0, 1});
    user.SetKeyFrame("smokeColor", 400, KtColorRGBA_32f{1, 1, 1, 1});
    // Frame 5 is 5 * 40 = 200 ms, halfway between the keys, where smokeColorFromFire is 20. The
    // location is then 20 * 10 = 200 in thousandths of the life; that it equals the time in
    // milliseconds comes only from the chosen keys.
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 5, layers); // 200 ms
    ASSERT_EQ(overLife().Locations(), std::vector<int>{200});
    EXPECT_TRUE(overLife().At(200).Value() == At(user, "smokeColor", 200));
    // The motion-blur form takes its time from the current frame, the third int.
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 1, 2, 10, layers); // 400 ms
    // Frame 10 is 400 ms, so the amount is 40 and the location 400. The first two ints, 1 and 2,
    // would have given an earlier time and another key.
    ASSERT_EQ(overLife().Locations(), std::vector<int>{400});
    EXPECT_TRUE(overLife().At(400).Value() == PropertyValue(KtColorRGBA_32f{1, 1, 1, 1}));
}

// The revisions of the document around a bonfire: its project, its layer, its own properties and
// every part of its inner effect.
std::vector<std::uint64_t> Revisions(const pyreltest::CompositionFixture& fixture,
                                     const project::Effect3DLayerPtr& layer, const project::Effect3DPtr& e) {
    // The order of the entries is fixed by the order of the parts, so two results can be compared
    // entry by entry, and a part added or removed shows as a different length.
    const Particle3DEffect& inner = PresetTestAccess::Inner(e);
    std::vector<std::uint64_t> revisions{fixture.project->Revision(), fixture.composition->Revision(),
                                         layer->Revision(), e->Animation().Revision(),
                                         inner.Animation().Revision()};
    for (const EmitterSystemPtr& emitter : inner.EmitterSystems()) {
        // Uses the const interface of each part, so that collecting the revisions asks for no
        // write access to what is being watched.
        revisions.push_back(std::as_const(*emitter).Animation().Revision());
        revisions.push_back(std::as_const(*emitter->Shape()).Animation().Revision());
        revisions.push_back(std::as_const(*emitter->DirectionStrategy()).Animation().Revision());
        for (const ParticleSystemPtr& system : std::as_const(*emitter).ParticleSystems())
            revisions.push_back(std::as_const(*system).Animation().Revision());
    }
    return revisions;
}

// Drawing runs on a render lane while the program's thread edits: it must write nothing of the
// document, in either form, however the smoke's colour is keyed.
TEST(BonfirePreset, DrawingWritesNothingOfTheDocument) {
    project::ProjectTextureImageCache cache;
    pyreltest::CompositionFixture fixture;
    const auto e = Bonfire3DEffect::Create(cache);
    // The bonfire gets a layer of its own in the composition here, so that the layer's revision
    // can be watched as well.
    const auto layer = project::Effect3DLayer::Create(e, L"Bonfire");
    layer->SetParentComposition(fixture.composition);
    fixture.composition->AddLayer(layer);
    PropertyManager& user = e->Animation();
    user.SetKeyFrame("smokeColorFromFire", 0, 0.0f);
    user.SetKeyFrame("smokeColorFromFire", 400, 40.0f);
    user.SetKeyFrame("smokeColor", 0, KtColorRGBA_32f{0, 0, 0, 1});
    user.SetKeyFrame("smokeColor", 400, KtColorRGBA_32f{1, 1, 1, 1});
    // Has to run before the revisions are taken: the mapping writes to the inner effect, and those
    // changes must not be counted against the drawing.
    e->DataChanged();
    const std::vector<std::uint64_t> before = Revisions(fixture, layer, e);
    std::vector<project::ParticleLayerPtr> layers;
    // Twelve frames of 40 ms reach 440 ms, so the draws pass through the keyed stretch and beyond
    // its last key at 400. Each frame is drawn in the plain form and in the motion-blur form.
    for (int frame = 0; frame < 12; ++frame) {
        e->GetParticleLayers(fixture.project, fixture.composition, layer, frame, layers);
        e->GetParticleLayers(fixture.project, fixture.composition, layer, frame, frame + 1, frame, layers);
    }
    // Guards against an empty success: without particles the unchanged revisions would prove
    // little.
    EXPECT_FALSE(layers.empty());
    EXPECT_EQ(Revisions(fixture, layer, e), before);
}

// The drawn smoke is the smoke of the same effect whose system holds the frame's colour key, as a
// draw once wrote it: the pictures stay as they were.
TEST(BonfirePreset, TheDrawnSmokeIsTheSmokeKeyedForTheFrame) {
    project::ProjectTextureImageCache cache;
    pyreltest::CompositionFixture fixture; // 25 fps: 40 ms per frame
    const auto e = Bonfire3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    // Well below the defaults of 100 and 200, so that there are fewer fire and ember particles to
    // compare; the smoke keeps its default density.
    user.SetStaticValue("fireIntensity", 10.0f);
    user.SetStaticValue("emberAmount", 10.0f);
    user.SetKeyFrame("smokeColorFromFire", 0, 0.0f);
    user.SetKeyFrame("smokeColorFromFire", 400, 80.0f);
    user.SetKeyFrame("smokeColor", 0, KtColorRGBA_32f{0.2f, 0.1f, 0.0f, 1});
    user.SetKeyFrame("smokeColor", 400, KtColorRGBA_32f{1, 1, 1, 0.5f});
    e->DataChanged();
    // Taken after DataChanged, so the copy starts with everything already mapped. It is a plain
    // particle effect without the preset around it, which means that nothing but this test gives
    // its smoke a colour key.
    const project::Effect3DPtr keyed = PresetTestAccess::InnerEffect(e)->Clone();
    PropertyManager& smoke = std::static_pointer_cast<Particle3DEffect>(keyed)
                                 ->EmitterSystems()[kSmoke]
                                 ->ParticleSystems()[0]
                                 ->Animation();
    std::vector<project::ParticleLayerPtr> drawn, expected;
    std::size_t compared = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const int time = frame * 40;
        // The location changes from frame to frame, so the previous key has to go first; otherwise
        // the keys would pile up and form a gradient.
        smoke.ClearKeyFrames("colorOverlife");
        // Repeats by hand what the draw should do, including the cut to an int. At frame 5, which
        // is 200 ms, the amount is halfway to 80, so the key lies at 40 * 10 = 400.
        smoke.SetKeyFrame("colorOverlife",
                          static_cast<int>(boost::get<float>(At(user, "smokeColorFromFire", time)) * 10.0f),
                          At(user, "smokeColor", time));
        // Both effects are drawn for the same frames in the same order, so their simulations
        // advance in step and particle i of one corresponds to particle i of the other.
        e->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame, drawn);
        keyed->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame, expected);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(drawn.size(), expected.size()) << "frame " << frame;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            ASSERT_TRUE(drawn[i]->Color == expected[i]->Color) << "frame " << frame << ", particle " << i;
            ASSERT_TRUE(drawn[i]->Position == expected[i]->Position)
                << "frame " << frame << ", particle " << i;
            EXPECT_EQ(drawn[i]->TexturePath, expected[i]->TexturePath);
        }
        compared += drawn.size();
    }
    // Makes sure that particles were compared at all; twelve empty frames would pass every check
    // above.
    EXPECT_GT(compared, 0u);
}

// A render lane draws the bonfire that the program's thread copies for its next snapshot (the copy
// reads every part of the inner effect) while it writes the copy it made before: the draw must
// write nothing that the copy reads, and the copies share nothing with the drawn effect.
TEST(BonfirePreset, ALaneDrawsWhileTheProgramCopiesAndWrites) {
    // The cache, the fixture and the effect are created before the thread and outlive it, as the
    // lane captures them by reference and is joined before the end.
    project::ProjectTextureImageCache cache;
    pyreltest::CompositionFixture fixture;
    const auto e = Bonfire3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    user.SetStaticValue("fireIntensity", 10.0f);
    user.SetStaticValue("emberAmount", 10.0f);
    user.SetKeyFrame("smokeColorFromFire", 0, 0.0f);
    user.SetKeyFrame("smokeColorFromFire", 400, 40.0f);
    e->DataChanged();
    // Written by the lane and read by the loop below, so it has to be atomic.
    std::atomic<bool> drawing{true};
    std::thread lane([&] {
        std::vector<project::ParticleLayerPtr> layers;
        for (int frame = 0; frame < 15; ++frame)
            e->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame, layers);
        drawing = false;
    });
    std::size_t copies = 0;
    // The condition is tested last, so at least one copy is made even if the lane finishes before
    // the loop begins.
    do {
        const project::Effect3DPtr copy = e->Clone();
        // Changes only the copy. The remainder keeps the density between 0 and 49 however many
        // rounds the loop makes, and differing values give the mapping something to write.
        copy->Animation().SetStaticValue("smokeDensity", float(copies % 50));
        copy->DataChanged();
        // A copy made in the middle of a draw must not carry that draw's colour key in its smoke
        // system.
        EXPECT_TRUE(PS(copy, kSmoke).KeyFrames("colorOverlife").IsEmpty());
        ++copies;
    } while (drawing);
    // The drawn colours belong to the lane until it has ended, so they are read only after the
    // join.
    lane.join();
    EXPECT_GT(copies, 0u);
    // The last frame is 14, at 560 ms. That is past the last key, so the amount stays at 40 and
    // the location at 40 * 10 = 400.
    EXPECT_EQ(DrawnOverlife(e).Locations(), std::vector<int>{400});
}

// Follows a pending change through a clone: the clone takes over the user properties and the inner
// effect as they are, and its own DataChanged later maps them without reaching the source.
TEST(BonfirePreset, CloneCopiesTheCurrentStateAndSharesNothing) {
    project::ProjectTextureImageCache cache;
    const auto source = Bonfire3DEffect::Create(cache);
    // Sets a real parent layer, so that the identity check compares a meaningful ID.
    source->SetParentLayerID(kcore::KtID::Generate());
    source->Animation().SetStaticValue("fireSize", 12.0f); // not mapped yet
    const auto clone = source->Clone();
    pyreltest::ExpectCloneIdentity(source, clone);
    // No mapping ran for the clone: its inner effect is the source's as it was.
    EXPECT_EQ(Static(PS(clone, kFire), "scale"), 35.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = *ES(source, i).ParticleSystems()[0]->TextureList()->Textures()[0];
        const auto& b = *ES(clone, i).ParticleSystems()[0]->TextureList()->Textures()[0];
        // The texture objects are separate and have their own IDs, but the loaded image behind
        // them is one and the same, so a clone does not need a second picture.
        EXPECT_NE(a.ID(), b.ID());
        EXPECT_EQ(a.Image(), b.Image());
    }
    clone->Animation().SetStaticValue("fireFerocity", 3);
    // Maps both changes at once: the new file choice and the size of 12 that was still waiting
    // when the clone was made. The source keeps file 1 and its old scale of 35.
    clone->DataChanged();
    EXPECT_EQ(Files(*ES(clone, kFire).ParticleSystems()[0]->TextureList()),
              std::vector<std::wstring>{L"fireFerocity3.png"});
    EXPECT_EQ(Files(*ES(source, kFire).ParticleSystems()[0]->TextureList()),
              std::vector<std::wstring>{L"fireFerocity1.png"});
    EXPECT_EQ(Static(PS(clone, kFire), "scale"), 12.0f);
    EXPECT_EQ(Static(PS(source, kFire), "scale"), 35.0f);
    EXPECT_FALSE(
        source->IsTextureListReferenced(ES(source, kFire).ParticleSystems()[0]->TextureList()->ID()));

    // A hand-edited choice outside the lists leaves the stream without a texture.
    clone->Animation().SetStaticValue("fireFerocity", 9);
    // The valid ember values are 0 to 4 and the valid fire values 1 to 4, so -1 and 9 test both
    // sides of the range. The mapping must accept them and leave the texture lists empty.
    clone->Animation().SetStaticValue("emberVariation", -1);
    EXPECT_NO_THROW(clone->DataChanged());
    EXPECT_EQ(ES(clone, kFire).ParticleSystems()[0]->TextureList()->Textures().Count(), 0u);
    EXPECT_EQ(ES(clone, kEmbers).ParticleSystems()[0]->TextureList()->Textures().Count(), 0u);
}

// Only what the user can set is stored. The three streams are not in the element and must be
// rebuilt from the properties when it is read.
TEST(BonfirePreset, TheElementHoldsTheUserPropertiesOnlyAndReadingMapsThemAgain) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    // DataChanged is deliberately not called, so the streams of e still have the life for height
    // 60 while the stored property already says 100.
    e->Animation().SetStaticValue("height", 100.0f);
    const std::wstring text = e->Serialize(cache);
    const presetcase::ElementShape shape = presetcase::ShapeOf(text);
    EXPECT_EQ(shape.tag, "Bonfire3DEffect");
    EXPECT_EQ(shape.version, "0");
    EXPECT_EQ(shape.children, (QStringList{"ID", "ParentLayerID", "PropertyManager"}));

    const auto read = Bonfire3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), e->ID());
    // Writing the read effect again must give the identical text, ID included.
    EXPECT_EQ(read->Serialize(cache), text);
    // 0.5 + 100 / 100 = 1.5, which shows that reading ran the mapping on the stored height.
    EXPECT_NEAR(Static(PS(read, kFire), "life"), 1.5f, 1e-6);
    EXPECT_EQ(PresetTestAccess::Inner(read).EmitterSystems().size(), 3u);

    // A float in an int switch (a hand-edited file) is refused at load, so that no later data change
    // or frame throws.
    e->Animation().SetStaticValue("fireFerocity", 2.0f);
    // Writing does not object to the wrong kind; the refusal comes with the read and names the
    // property.
    const std::wstring wrong = e->Serialize(cache);
    presetcase::ExpectRefused([&] { Bonfire3DEffect::CreateFromXml(wrong, cache); }, "fireFerocity");
    // Puts the switch back to an int first, so that target is the only wrong property and the
    // refusal has to name it.
    e->Animation().SetStaticValue("fireFerocity", 1);
    e->Animation().SetStaticValue("target", 3.0f);
    const std::wstring flatTarget = e->Serialize(cache);
    presetcase::ExpectRefused([&] { Bonfire3DEffect::CreateFromXml(flatTarget, cache); }, "target");

    // The factory returns a whole layer with the effect inside, ready-named, and not the bare
    // effect that Create gives.
    const auto layer = PyrelFactory::Create(EffectGUID::Bonfire3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Bonfire Effect");
    EXPECT_EQ(layer->Effect()->EffectID(), EffectGUID::Bonfire3DEffect);
}

// One thread draws while the other maps the same effect. There is no expected picture; the test
// passes if both get through and the effect still draws correctly afterwards.
TEST(BonfirePreset, DrawingAndDataChangesOnTwoThreadsDoNotOverlap) {
    project::ProjectTextureImageCache cache;
    const auto e = Bonfire3DEffect::Create(cache);
    // Low rates keep the number of particles down, since the twenty frames are drawn while the
    // effect is being mapped again and again.
    e->Animation().SetStaticValue("fireIntensity", 5.0f);
    e->Animation().SetStaticValue("smokeDensity", 5.0f);
    e->Animation().SetStaticValue("emberAmount", 5.0f);
    e->Animation().SetStaticValue("smokeColorFromFire", 19.0f);
    pyreltest::CompositionFixture fixture;
    // The user properties stay as they are while both threads run: only the bonfire's own state
    // (the inner effect) is written on both.
    std::thread drawing([&] {
        std::vector<project::ParticleLayerPtr> layers;
        for (int frame = 0; frame < 20; ++frame)
            e->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame, layers);
    });
    // Nothing was changed, so every call maps the same values again; it is the writing to the
    // inner effect that matters here.
    for (int i = 0; i < 20; ++i)
        e->DataChanged();
    drawing.join();
    std::vector<project::ParticleLayerPtr> layers;
    // One more draw after the join, on this thread alone, gives a result that does not depend on
    // how the two threads interleaved.
    e->GetParticleLayers(fixture.project, fixture.composition, nullptr, 20, layers);
    // 19 * 10 = 190: the static amount must still arrive in the colour key.
    EXPECT_EQ(DrawnOverlife(e).Locations(), std::vector<int>{190});
}

} // namespace
} // namespace oxel::pyrel
