// The sci-fi shockwave preset: its declarations, the band and trail systems, the millisecond
// arithmetic of its timing and the look chosen by "type".

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/SciFiShockwave3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <cmath>

namespace oxel::pyrel {
namespace {

using pyreltest::Files;
using pyreltest::Static;

using kcore::KtColorRGBA_32f;
using project::PropertyManager;
using project::PropertyValue;

// Index 0 is the band and index 1 the trail. The tests depend on this order throughout.
ParticleSystem& System(const project::Effect3DPtr& e, std::size_t i) {
    return *PresetTestAccess::Inner(e).EmitterSystems()[0]->ParticleSystems()[i];
}
// Shorthands that turn the key frames of a property into pairs of time and value, comparable with
// the FK and BK literals in one expression.
const auto FloatKeys = pyreltest::Keys<float>;
const auto BoolKeys = pyreltest::Keys<bool>;
using FK = std::vector<std::pair<int, float>>;
using BK = std::vector<std::pair<int, bool>>;

TEST(SciFiShockwavePreset, DeclaresItsTableAndBuildsBandAndTrail) {
    project::ProjectTextureImageCache cache;
    const auto wave = SciFiShockwave3DEffect::Create(cache);
    EXPECT_EQ(wave->EffectID(), EffectGUID::SciFiShockwave3DEffect);
    const PropertyManager& user = wave->Animation();
    const char* keys[] = {
        "preview", "type",      "duration",           "width",       "height",     "speed",
        "size",    "bandColor", "bandColorVariation", "trailAmount", "trailColor", "trailColorVariation"};
    // The count is checked before the indices, so a property added at the end is noticed too. The
    // loop then fixes the order of declaration, not just the presence of the names.
    ASSERT_EQ(user.PropertyCount(), std::size(keys));
    for (std::uint32_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(user.GetPropertyID(keys[i]).Index, i) << keys[i];
    EXPECT_TRUE(user.StaticValue("type") == PropertyValue(1));
    for (const char* colour : {"bandColor", "trailColor"})
        EXPECT_TRUE(user.StaticValue(colour) == PropertyValue(KtColorRGBA_32f{0.33f, 0.67f, 1.0f, 1.0f}));
    EXPECT_TRUE(user.CanAnimate("speed"));
    EXPECT_FALSE(user.CanAnimate("trailAmount"));

    const EmitterSystem& emitter = *PresetTestAccess::Inner(wave).EmitterSystems()[0];
    EXPECT_EQ(emitter.Shape()->Type(), EmitterShape::Point);
    EXPECT_TRUE(emitter.Shape()->Animation().StaticValue("rotationX") == PropertyValue(90.0f));
    EXPECT_EQ(emitter.DirectionStrategy()->Type(), DirectionStrategy::Disc);
    EXPECT_EQ(emitter.DirectionStrategy()->ParentID(), emitter.ID());
    ASSERT_EQ(emitter.ParticleSystems().Count(), 2u);
    EXPECT_TRUE(PresetTestAccess::Inner(wave).Animation().StaticValue("timeShift") == PropertyValue(0.0f));

    const ParticleSystem& band = System(wave, 0);
    const ParticleSystem& trail = System(wave, 1);
    EXPECT_EQ(trail.ParentID(), emitter.ID());
    // A property value is a variant whose comparison includes the held type, so the seed must be
    // unsigned: 2u would not equal a signed 2.
    EXPECT_TRUE(trail.Animation().StaticValue("seed") == PropertyValue(2u));
    EXPECT_TRUE(trail.Animation().StaticValue("alignToMotion") == PropertyValue(true));
    EXPECT_TRUE(band.Animation().StaticValue("alignToMotion") == PropertyValue(false));
    EXPECT_EQ(trail.Color().AlphaMix, 1);
    EXPECT_EQ(band.Color().AlphaMix, 0);
    for (const ParticleSystem* s : {&band, &trail}) {
        EXPECT_TRUE(s->Animation().StaticValue("blend") == PropertyValue(2));
        EXPECT_EQ(s->Color().AlphaType, 1);
        // Over-life curves run from 0 to 1000, in thousandths of a particle's life. The particles
        // stay opaque for nine tenths of it and fade in the last tenth; with the default life of
        // 7.45 seconds the fade starts at about 6.7 seconds.
        EXPECT_EQ(FloatKeys(s->Animation(), "alphaOverlife"), (FK{{900, 1.0f}, {1000, 0.0f}}));
    }
    EXPECT_EQ(Static(trail.Animation(), "scale"), 0.7f);
    EXPECT_EQ(Static(trail.Animation(), "alphaVariation"), 50.0f);

    // The plasma look, one texture of each list, with the lists' element counts.
    EXPECT_EQ(Files(band), std::vector<std::wstring>{L"sciFiShockwavePlasmaBand.png"});
    EXPECT_EQ(Files(trail), std::vector<std::wstring>{L"sciFiShockwavePlasmaTrail.png"});
    EXPECT_EQ(band.TextureList()->Textures()[0]->ElementCount(), 2u);
    EXPECT_EQ(trail.TextureList()->Textures()[0]->ElementCount(), 3u);
    EXPECT_TRUE(band.TextureList()->Textures()[0]->ParentID().IsNull());
}

TEST(SciFiShockwavePreset, DefaultsGiveTheWorkedTimings) {
    project::ProjectTextureImageCache cache;
    const auto wave = SciFiShockwave3DEffect::Create(cache);
    const PropertyManager& b = System(wave, 0).Animation();
    const PropertyManager& t = System(wave, 1).Animation();
    // durationMs 10000, bandMs 850, trailMs 2550.
    EXPECT_NEAR(Static(b, "life"), 7.45f, 1e-6);
    // Both systems get the duration less the trail's emission time: (10000 - 2550) / 1000 = 7.45
    // seconds. A trail particle born at the very end of the emission at 2550 ms thus dies at 10000
    // ms, when the effect ends.
    EXPECT_NEAR(Static(t, "life"), 7.45f, 1e-6);
    // The rate reaches zero at the same moment at which "active" turns false. The two keys have to
    // move together, and for the trail they lie three times as late as for the band, at 2550
    // against 850.
    EXPECT_EQ(FloatKeys(b, "particlesPerSecond"), (FK{{0, 2000.0f}, {850, 0.0f}}));
    EXPECT_EQ(BoolKeys(b, "active"), (BK{{0, true}, {850, false}}));
    EXPECT_EQ(FloatKeys(t, "particlesPerSecond"), (FK{{0, 300.0f}, {2550, 0.0f}}));
    EXPECT_EQ(BoolKeys(t, "active"), (BK{{0, true}, {2550, false}}));
    const auto& disc = PresetTestAccess::Inner(wave).EmitterSystems()[0]->DirectionStrategy()->Animation();
    EXPECT_EQ(Static(disc, "radius"), 5.0f);
    for (const PropertyManager* p : {&b, &t}) {
        // As long as the user has not animated speed or size, the over-life properties hold a
        // plain static value and no keys.
        EXPECT_EQ(p->KeyFrames("speedOverlife").Count(), 0u);
        EXPECT_EQ(Static(*p, "speedOverlife"), 200.0f);
        EXPECT_EQ(p->KeyFrames("scaleOverlife").Count(), 0u);
        EXPECT_EQ(Static(*p, "scaleOverlife"), 60.0f);
        EXPECT_EQ(Static(*p, "colorVariation"), 10.0f);
    }

    // Repeated updates replace the keys, never add to them.
    wave->Animation().SetStaticValue("width", 0.0f);
    for (int i = 0; i < 3; ++i)
        wave->DataChanged();
    // A width of zero still leaves the band 100 ms of emission, and the trail three times that,
    // 300 ms. Neither collapses into two keys at time 0.
    EXPECT_EQ(FloatKeys(b, "particlesPerSecond"), (FK{{0, 2000.0f}, {100, 0.0f}}));
    EXPECT_EQ(BoolKeys(t, "active"), (BK{{0, true}, {300, false}}));
    // Again the duration less the trail's time: (10000 - 300) / 1000 = 9.7 seconds.
    EXPECT_NEAR(Static(b, "life"), 9.7f, 1e-6);
}

TEST(SciFiShockwavePreset, TypePicksTheLookOfBothLists) {
    project::ProjectTextureImageCache cache;
    const auto wave = SciFiShockwave3DEffect::Create(cache);
    struct Case {
        int type;
        std::vector<std::wstring> band, trail;
    };
    // One effect runs through all the cases, so the order matters. The first differs from the
    // default type 1, and the out-of-range types come after one that filled the lists, which shows
    // that the old textures are taken out and not merely left in place.
    const std::vector<Case> cases = {
        {0, {L"sciFiShockwaveFlameBand.png"}, {L"sciFiShockwaveFlameTrail.png"}},
        {2, {L"sciFiShockwaveRippleBand.png"}, {L"sciFiShockwaveRippleTrail.png"}},
        {1, {L"sciFiShockwavePlasmaBand.png"}, {L"sciFiShockwavePlasmaTrail.png"}},
        {3, {}, {}}, // hand-edited: out of range
        {-1, {}, {}},
    };
    for (const Case& c : cases) {
        wave->Animation().SetStaticValue("type", c.type);
        // A type outside the table is tolerated: the update does not throw and leaves both lists
        // empty.
        EXPECT_NO_THROW(wave->DataChanged()) << c.type;
        EXPECT_EQ(Files(System(wave, 0)), c.band) << c.type;
        EXPECT_EQ(Files(System(wave, 1)), c.trail) << c.type;
    }
}

TEST(SciFiShockwavePreset, AnimatedSpeedAndSizeBecomeOverLifeCurves) {
    project::ProjectTextureImageCache cache;
    const auto wave = SciFiShockwave3DEffect::Create(cache);
    PropertyManager& user = wave->Animation();
    // These keys are in milliseconds of the effect's time, while the curves they turn into are in
    // thousandths of a particle's life.
    user.SetKeyFrame("speed", 0, 400.0f);
    user.SetKeyFrame("speed", 5000, 100.0f);
    user.SetKeyFrame("size", 2000, 10.0f);
    user.SetKeyFrame("size", 4000, 30.0f);
    wave->DataChanged();
    for (std::size_t i : {0u, 1u}) {
        const PropertyManager& p = System(wave, i).Animation();
        // Times are divided by the duration of 10000 ms and scaled to 1000, so 5000 becomes 500,
        // 2000 becomes 200 and 4000 becomes 400. Missing ends are filled with the nearest key's
        // value: size gets 10 at 0 and 30 at 1000, while speed already has a key at 0 and needs
        // only the far end.
        EXPECT_EQ(FloatKeys(p, "speedOverlife"), (FK{{0, 400.0f}, {500, 100.0f}, {1000, 100.0f}}));
        EXPECT_EQ(FloatKeys(p, "scaleOverlife"), (FK{{0, 10.0f}, {200, 10.0f}, {400, 30.0f}, {1000, 30.0f}}));
    }

    // A zero duration has no span to re-time into: the curves hold the ends only, and nothing
    // turns into NaN.
    user.SetStaticValue("duration", 0.0f);
    // The user's keys for speed and size are still set, so this update has curves to convert and
    // would divide by the duration.
    EXPECT_NO_THROW(wave->DataChanged());
    for (std::size_t i : {0u, 1u}) {
        const PropertyManager& p = System(wave, i).Animation();
        EXPECT_EQ(p.KeyFrames("speedOverlife").Locations(), (std::vector<int>{0, 1000}));
        EXPECT_EQ(p.KeyFrames("scaleOverlife").Locations(), (std::vector<int>{0, 1000}));
        for (const auto& [time, value] : FloatKeys(p, "scaleOverlife"))
            EXPECT_FALSE(std::isnan(value)) << time;
        // Nothing limits a trail longer than the duration: the life goes negative.
        EXPECT_NEAR(Static(p, "life"), -2.55f, 1e-6);
    }
}

TEST(SciFiShockwavePreset, CloneSaveAndRead) {
    project::ProjectTextureImageCache cache;
    const auto wave = SciFiShockwave3DEffect::Create(cache);
    // The clone is made from a source that has left its defaults, so the later checks on the
    // source can tell its ripple look from the plasma look of a new effect.
    wave->Animation().SetStaticValue("type", 2);
    wave->DataChanged();

    const auto clone = wave->Clone();
    EXPECT_NE(clone->ID(), wave->ID());
    EXPECT_EQ(clone->EffectID(), wave->EffectID());
    EXPECT_NE(&PresetTestAccess::Inner(clone), &PresetTestAccess::Inner(wave));
    clone->Animation().SetStaticValue("type", 0);
    clone->Animation().SetStaticValue("trailAmount", 5.0f);
    clone->DataChanged();
    // The clone has changed its type and its trail amount by now. The source must still show the
    // ripple trail and emit 300 particles per second.
    EXPECT_EQ(Files(System(wave, 1)), std::vector<std::wstring>{L"sciFiShockwaveRippleTrail.png"});
    EXPECT_EQ(FloatKeys(System(wave, 1).Animation(), "particlesPerSecond")[0].second, 300.0f);
    EXPECT_EQ(Files(System(clone, 1)), std::vector<std::wstring>{L"sciFiShockwaveFlameTrail.png"});
    // The clone's lists hold copies: new IDs, shared images.
    wave->Animation().SetStaticValue("type", 0);
    // The source is brought to the clone's type, so that both bands show the same flame texture
    // and can be compared one to one.
    wave->DataChanged();
    const PyrelTexture& original = *System(wave, 0).TextureList()->Textures()[0];
    const PyrelTexture& copied = *System(clone, 0).TextureList()->Textures()[0];
    EXPECT_NE(original.ID(), copied.ID());
    EXPECT_EQ(original.Image(), copied.Image());

    const std::wstring text = wave->Serialize(cache);
    const presetcase::ElementShape shape = presetcase::ShapeOf(text);
    EXPECT_EQ(shape.tag, "SciFiShockwave3DEffect");
    EXPECT_EQ(shape.version, "0");
    EXPECT_EQ(shape.children, (QStringList{"ID", "ParentLayerID", "PropertyManager"}));
    // This calls the effect's own reader directly; the way through the factory, which has to find
    // the class by its tag, is tested at the end.
    const auto read = SciFiShockwave3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), wave->ID());
    // The source was saved with type 0, hence the flame band. The textures are not in the element,
    // so reading has to choose them from "type" without a DataChanged call by the test.
    EXPECT_EQ(Files(System(read, 0)), std::vector<std::wstring>{L"sciFiShockwaveFlameBand.png"});
    EXPECT_EQ(read->Serialize(cache), text);

    // "type" holding a float is refused by its key.
    presetcase::ExpectRefused(
        [&] { SciFiShockwave3DEffect::CreateFromXml(pyreltest::WithStaticFloat(text, "type"), cache); },
        "type");
}

TEST(SciFiShockwavePreset, TheFactoryMakesAndReadsIt) {
    project::ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::SciFiShockwave3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Sci-Fi Shockwave Effect");
    // What the factory made is saved and read through the factory again, and the ID survives
    // because it is read from the element, not generated anew.
    const auto read = presetcase::ReadThroughFactory(layer->Effect()->Serialize(cache), cache);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->EffectID(), EffectGUID::SciFiShockwave3DEffect);
    EXPECT_EQ(read->ID(), layer->Effect()->ID());
}

} // namespace
} // namespace oxel::pyrel
