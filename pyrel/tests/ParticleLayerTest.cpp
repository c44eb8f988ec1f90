// Layer building: one record per live particle in particle order with the values of its particle
// system and of the helpers, and colour and alpha over life in every mode, worked out without
// touching the document.

#include "SimulationTestSupport.h"

#include "ParticleLayers.h"

#include <pyrel/ParticleHelper.h>

#include <random>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;
using kcore::KtColorRGBA_32f;
using oxel::pyrel::detail::LayerSystem;

// Evaluates a property at a time in milliseconds with an empty engine pointer and a null last
// argument, so the tests get their expected values from the manager's own sampling instead of from
// repeated interpolation code.
PropertyValue ValueOf(const PropertyManager& pm, const char* name, int time) {
    std::shared_ptr<AbstractExpressionEngine> engine;
    return pm.ValueAtTime(name, time, engine, nullptr);
}

// Gives the emitter two particle systems with opposite settings, runs the effect to one frame and
// compares record i with live particle i. A record that took its values from the wrong system, or
// stood in the wrong place, would differ in several fields at once.
TEST(ParticleLayers, OneRecordPerParticleInOrderWithItsSystemsValues) {
    CompositionFixture f;
    Particle3DEffect& effect = AsParticleEffect(f.effect);
    const EmitterSystemPtr& emitter = effect.EmitterSystems()[0];
    emitter->AddParticleSystem(ParticleSystem::Create());
    PropertyManager& second = emitter->ParticleSystems()[1]->Animation();
    // The switches set here differ from the values expected of the first system, which makes the
    // two kinds of record distinguishable. For example, billboard is 0 here and 1 there, blend 2
    // and 0, alphaBoost 1.5 and 0.
    second.SetStaticValue("alignToMotion", true);
    second.SetStaticValue("billboard", false);
    second.SetStaticValue("blend", 2);
    second.SetStaticValue("alphaBoost", 1.5f);
    second.SetStaticValue("splittable", true);
    second.SetStaticValue("applyColor", 0);
    second.SetStaticValue("applyAlpha", 0);
    // Scale runs from 1 to 3 over the life, so particles of different ages need different factors
    // and a record built from a neighbour's age would show.
    Key(second, "scaleOverlife", 0, 1.0f);
    Key(second, "scaleOverlife", 1000, 3.0f);
    Key(second, "orientationOverlifeZ", 0, 2.0f);
    Key(second, "angleOverlife", 1000, 0.5f);
    effect.Animation().SetStaticValue("preview", true);

    std::vector<ParticleLayerPtr> layers;
    f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 20, layers);
    // This is the solver's own list and is read after the call, when it holds the particles the
    // records were built from. Reading it earlier would compare against another state.
    const std::vector<ParticlePtr>& live = Access::Solver(f.effect).LiveParticles;
    ASSERT_EQ(layers.size(), live.size());
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GT(live.size(), 20u);
    for (std::size_t i = 0; i < live.size(); ++i) {
        const Particle& p = *live[i];
        const ParticleLayer& l = *layers[i];
        // Render ID 2 marks the particles of the added system, and each conditional expectation
        // below names the value of that system first.
        const bool other = p.Details().ID.RenderID == 2;
        EXPECT_EQ(l.ID.RenderID, p.Details().ID.RenderID);
        EXPECT_EQ(l.ID.Serial, p.Details().ID.Serial);
        EXPECT_EQ(l.RenderedSystemCount, 2u);
        EXPECT_TRUE(l.Preview);
        EXPECT_EQ(l.AlignToMotion, other ? 1 : 0);
        EXPECT_EQ(l.Billboard, other ? 0 : 1);
        EXPECT_EQ(l.Blend, other ? 2 : 0);
        EXPECT_EQ(l.AlphaBoost, other ? 1.5f : 0.0f);
        EXPECT_EQ(l.Splittable, other);
        // The record has to agree with the mode kept in the particle's details, and that mode in
        // turn with the system: applyColor 0 on the second system, 2 on the first.
        EXPECT_EQ(l.ColorMode, p.Details().ColorMode);
        EXPECT_EQ(l.ColorMode, other ? 0 : 2);
        // The helpers run on the same particle in the same state as the record, so exact equality
        // is expected here and in the following lines, with no tolerance.
        EXPECT_EQ(l.Scale, ParticleHelper::CalculateScale(live[i]));
        EXPECT_TRUE(l.Position.Identical(p.Position));
        EXPECT_TRUE(l.CenterOfMass.Identical(ParticleHelper::CalculateCenterOfMass(live[i])));
        EXPECT_TRUE(l.Orientation.Identical(ParticleHelper::CalculateOrientation(live[i])));
        EXPECT_EQ(l.Angle, ParticleHelper::CalculateAngle(live[i]));
        EXPECT_TRUE(l.Direction.Identical(p.Direction));
        // A call for a single frame leaves the motion blur scale, position and direction at zero.
        EXPECT_EQ(l.MotionBlurScale, 0.0f);
        EXPECT_TRUE(l.MotionBlurPosition.IsZero() && l.MotionBlurDirection.IsZero());
        // With both applyColor and applyAlpha at 0 the result is opaque white, whatever colour the
        // particle carries.
        if (other) {
            EXPECT_EQ(l.Color, (KtColorRGBA_32f{1, 1, 1, 1}));
        }
    }
}

// Storing a float in blend, which is declared as an int, is accepted by the setter. The mismatch
// surfaces only when the layers are built and the value is read as its declared kind.
TEST(ParticleLayers, AValueOfTheWrongKindThrowsAndLeavesNoRecords) {
    CompositionFixture f;
    AsParticleEffect(f.effect).EmitterSystems()[0]->ParticleSystems()[0]->Animation().SetStaticValue("blend",
                                                                                                     1.0f);
    // The list starts with one record, so finding it empty afterwards proves that the failed call
    // cleared it and did not merely add nothing.
    std::vector<ParticleLayerPtr> layers{std::make_shared<ParticleLayer>()};
    EXPECT_THROW(f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 10, layers),
                 boost::bad_get);
    EXPECT_TRUE(layers.empty());
    // A failed call must also leave the solver marked for a reset, not only the output empty.
    EXPECT_TRUE(Access::Solver(f.effect).ResetPending);
}

// --- colour and alpha over life ------------------------------------------------------------------------

struct Colored {
    // Builds one particle by hand and ties it to a system, with no project or emitter behind it.
    // The colour channels are exact binary fractions, which keeps products such as 0.5 * 0.25
    // exact, and the alpha of 0.5 tells the particle's alpha from a curve's 1. Life is left for
    // each test to set.
    Colored() : system(ParticleSystem::Create()), particle(std::make_shared<Particle>()) {
        particle->System = system;
        particle->Details().Color = KtColorRGBA_32f{0.5f, 0.25f, 1.0f, 0.5f};
        particle->Seed = 1234;
        particle->PropertyTime = 480.9;
        // A gradient from black to white over the life: its value at t ms is t / 1000.
        Key(Pm(), "colorOverlife", 0, KtColorRGBA_32f{0, 0, 0, 1});
        Key(Pm(), "colorOverlife", 1000, KtColorRGBA_32f{1, 1, 1, 1});
    }
    PropertyManager& Pm() { return system->Animation(); }
    // The layer system is built anew on each call, so property and colour setting edits made since
    // the previous call take effect.
    KtColorRGBA_32f Color() const {
        const LayerSystem layerSystem(*system, nullptr);
        return oxel::pyrel::detail::ComputeParticleColor(layerSystem, *particle);
    }
    // Gives the expected gradient colour at a whole millisecond. It throws boost::bad_get if the
    // property holds something other than a colour.
    KtColorRGBA_32f CurveAt(int time) {
        return boost::get<KtColorRGBA_32f>(ValueOf(Pm(), "colorOverlife", time));
    }

    ParticleSystemPtr system;
    ParticlePtr particle;
};

TEST(ParticleColor, GradientsSampleTheLoopedLifeAndMixWithTheParticlesColour) {
    Colored c;
    c.Pm().SetStaticValue("applyColor", 1);
    c.Pm().SetStaticValue("applyAlpha", 1);
    ParticleSystem& colored = *c.system;
    colored.EditColor([&](ColorSettings& cs) { cs.ColorType = 1; });
    struct Row {
        std::uint32_t loops;
        double life;
        int sampled;
    };
    // The sampled time is the fraction of life times loops, scaled to 1000 and cut to a whole
    // number. 0.75 * 2 = 1.5 leaves 0.5 and gives 500; 0.9999 gives 999.9 and so 999, not 1000;
    // 1.0 * 3 = 3 leaves nothing and wraps to 0.
    for (const Row& row : {Row{2, 0.75, 500}, Row{1, 0.9999, 999}, Row{3, 1.0, 0}}) {
        colored.EditColor([&](ColorSettings& cs) { cs.ColorLoops = row.loops; });
        c.particle->Life = row.life;
        const KtColorRGBA_32f sample = c.CurveAt(row.sampled);
        // Only red, green and blue come from the curve. AlphaType is still 0, so alpha is the
        // particle's 0.5 and not the gradient's 1.
        EXPECT_EQ(c.Color(), (KtColorRGBA_32f{sample.R, sample.G, sample.B, 0.5f}))
            << row.loops << " " << row.life;
    }
    // Mix 1 multiplies the curve by the particle's colour. Half a life samples 500 ms, a grey of
    // 0.5, and the particle's 0.5, 0.25 and 1 become 0.25, 0.125 and 0.5.
    colored.EditColor([&](ColorSettings& cs) { cs.ColorMix = 1; });
    c.particle->Life = 0.5;
    colored.EditColor([&](ColorSettings& cs) { cs.ColorLoops = 1; });
    EXPECT_EQ(c.Color(), (KtColorRGBA_32f{0.5f * 0.5f, 0.5f * 0.25f, 0.5f * 1.0f, 0.5f}));

    // Not applied: the gradient is ignored and the colour is white.
    c.Pm().SetStaticValue("applyColor", 0);
    // Alpha is decided apart from colour: applyAlpha is still 1, so the particle's 0.5 stays
    // although its colour is dropped.
    EXPECT_EQ(c.Color(), (KtColorRGBA_32f{1, 1, 1, 0.5f}));
}

TEST(ParticleColor, TheParticlesColourAsAKeyIsSampledWithoutTouchingTheDocument) {
    Colored c;
    // The fixture's key at 0 ms has to go. It would lie between the particle's key at -1 and the
    // sample at 50 ms and hide the particle's colour.
    c.Pm().ClearKeyFrames("colorOverlife");
    Key(c.Pm(), "colorOverlife", 100, KtColorRGBA_32f{0, 1, 0, 1});
    Key(c.Pm(), "colorOverlife", 1000, KtColorRGBA_32f{0, 0, 1, 1});
    c.Pm().SetStaticValue("applyColor", 1);
    c.system->EditColor([&](ColorSettings& colors) { colors.ColorType = 1; });
    c.particle->Life = 0.05;
    // Identifiers are kept as well as times, because a key removed and put back at the same time
    // would pass a check of times alone.
    const std::vector<KtID> keysBefore = c.Pm().KeyFrames("colorOverlife").Identifiers();

    // The expectation: the same sampling on a copy of the manager with the key put in.
    for (const auto& [mix, keyTime] : {std::pair{2, -1}, {3, 1001}}) {
        c.system->EditColor([&](ColorSettings& colors) { colors.ColorMix = mix; });
        // The extra key goes into a copy, so working out the expectation leaves the list under
        // test as it was.
        const PropertyManagerPtr copy = PropertyManager::Copy(c.Pm());
        Key(*copy, "colorOverlife", keyTime, KtColorRGBA_32f{0.5f, 0.25f, 1.0f, 0.5f});
        const auto expected = boost::get<KtColorRGBA_32f>(ValueOf(*copy, "colorOverlife", 50));
        const KtColorRGBA_32f color = c.Color();
        EXPECT_EQ(color, (KtColorRGBA_32f{expected.R, expected.G, expected.B, 0.5f})) << mix;
        if (mix == 2) {
            EXPECT_GT(color.R, 0.0f) << "between the particle's colour and the first key";
        }
    }
    EXPECT_EQ(c.Pm().KeyFrames("colorOverlife").Identifiers(), keysBefore);
    EXPECT_EQ(c.Pm().KeyFrames("colorOverlife").Locations(), (std::vector<int>{100, 1000}));

    // A key of the document at -1 ms is its own: every particle sees it replaced by its colour, and
    // it is there afterwards.
    Key(c.Pm(), "colorOverlife", -1, KtColorRGBA_32f{1, 1, 1, 1});
    c.system->EditColor([&](ColorSettings& colors) { colors.ColorMix = 2; });
    // Two evaluations in a row must agree; a first one that left its replacement key behind or
    // dropped the document's key could change what follows.
    const KtColorRGBA_32f once = c.Color();
    EXPECT_EQ(c.Color(), once);
    EXPECT_EQ(c.Pm().KeyFrames("colorOverlife").Locations(), (std::vector<int>{-1, 100, 1000}));
}

// Everything a key list holds of its keys.
struct StoredKey {
    KtID id;
    int time;
    std::int32_t type;
    PropertyValue value;
    // Compares identity and interpolation type besides time and value, so a key that was recreated
    // or reset to another type counts as changed.
    bool operator==(const StoredKey& o) const {
        return id == o.id && time == o.time && type == o.type && value == o.value;
    }
};
// Copies the keys out by value in the order of their times. The snapshot therefore stays as it was
// while the manager's list is being evaluated.
std::vector<StoredKey> StoredKeys(PropertyManager& pm, const char* curve) {
    std::vector<StoredKey> keys;
    const KeyFrameList& list = pm.KeyFrames(curve);
    for (const int time : list.Locations()) {
        const KeyFrame& key = list.At(time);
        keys.push_back({key.ID(), key.Time(), key.Type(), key.Value()});
    }
    return keys;
}

TEST(ParticleColor, EvaluationLeavesBothOverLifeListsAsTheyWereWithTheirOwnKeysAtTheEnds) {
    // Keys of the document at -1 and 1001 ms, where the particle's colour and alpha go for mixes
    // 2 and 3, one of them holding its value until the next key.
    for (const auto& [colorMix, alphaMix] : {std::pair{2u, 3u}, {3u, 2u}}) {
        CompositionFixture f;
        ParticleSystem& system = *AsParticleEffect(f.effect).EmitterSystems()[0]->ParticleSystems()[0];
        PropertyManager& pm = system.Animation();
        // Mode 2 takes colour and alpha from the system, and the colour variation makes particles
        // differ, so the value placed at the end of the curve changes from particle to particle.
        pm.SetStaticValue("applyColor", 2);
        pm.SetStaticValue("applyAlpha", 2);
        pm.SetStaticValue("colorVariation", 30.0f);
        ParticleSystem& colored = system;
        colored.EditColor([&](ColorSettings& cs) { cs.ColorType = cs.AlphaType = 1; });
        colored.EditColor([&](ColorSettings& cs) { cs.ColorMix = colorMix; });
        colored.EditColor([&](ColorSettings& cs) { cs.AlphaMix = alphaMix; });
        for (const auto& [time, value] : {std::pair{-1, KtColorRGBA_32f{1, 1, 0, 1}},
                                          {100, KtColorRGBA_32f{0, 1, 0, 1}},
                                          {1000, KtColorRGBA_32f{0, 0, 1, 1}},
                                          {1001, KtColorRGBA_32f{1, 0, 1, 1}}})
            Key(pm, "colorOverlife", time, value);
        for (const auto& [time, value] : {std::pair{-1, 0.25f}, {300, 0.5f}, {1001, 0.75f}})
            Key(pm, "alphaOverlife", time, value);
        // This is the key that holds its value. Its type is part of the snapshot, so losing it
        // during evaluation would be noticed.
        EditKeyAt(pm, "colorOverlife", 100, [](KeyFrame& key) { key.SetType(2); });
        const std::vector<StoredKey> colorBefore = StoredKeys(pm, "colorOverlife");
        const std::vector<StoredKey> alphaBefore = StoredKeys(pm, "alphaOverlife");

        std::vector<ParticleLayerPtr> layers;
        for (const int frame : {4, 9, 15})
            f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, frame, layers);
        // The overload with three frame numbers is exercised as well, since it must leave the
        // lists alone just as the single-frame call does.
        f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 15, 16, 16, layers);
        // Records must exist, otherwise the unchanged lists would prove nothing.
        ASSERT_GT(layers.size(), 10u);
        EXPECT_TRUE(StoredKeys(pm, "colorOverlife") == colorBefore) << colorMix;
        EXPECT_TRUE(StoredKeys(pm, "alphaOverlife") == alphaBefore) << alphaMix;
    }
}

TEST(ParticleColor, RandomModesPickAKeyOrAPointOfTheCurveAndStayPut) {
    Colored c;
    c.Pm().SetStaticValue("applyColor", 1);
    ParticleSystem& colored = *c.system;
    // Type 2 draws a point of the curve at random. The draw depends on neither the property time
    // nor the life, which is why changing both below must give the same colour.
    colored.EditColor([&](ColorSettings& cs) { cs.ColorType = 2; });
    const KtColorRGBA_32f drawn = c.Color();
    c.particle->PropertyTime = 2000;
    c.particle->Life = 0.7;
    EXPECT_EQ(c.Color(), drawn) << "the same draw at another frame";

    colored.EditColor([&](ColorSettings& cs) { cs.ColorUseKey = true; });
    // The particle's own alpha stays: only the colour comes from the curve.
    const auto withAlpha = [](KtColorRGBA_32f color) {
        color.A = 0.5f;
        return color;
    };
    const KtColorRGBA_32f picked = c.Color();
    // With ColorUseKey the draw chooses among the keys themselves, so the result is black or white
    // and not a grey in between.
    EXPECT_TRUE(picked == withAlpha(c.CurveAt(0)) || picked == withAlpha(c.CurveAt(1000)));
    c.Pm().RemoveKeyFramesAt("colorOverlife", 1000);
    EXPECT_EQ(c.Color(), withAlpha(c.CurveAt(0))) << "a single key";
    c.Pm().ClearKeyFrames("colorOverlife");
    c.Pm().SetStaticValue("colorOverlife", KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.4f});
    // The static colour's own alpha of 0.4 is dropped for the particle's 0.5, as it is for a
    // sampled colour.
    EXPECT_EQ(c.Color(), (KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.5f})) << "no keys: the static colour";
}

TEST(ParticleColor, AlphaFromTheSystemIsTheFourthDrawAndCurvesScaleIt) {
    Colored c;
    c.Pm().SetStaticValue("applyColor", 0);
    c.Pm().SetStaticValue("applyAlpha", 2);
    c.Pm().SetStaticValue("alpha", 0.5f);
    c.Pm().SetStaticValue("alphaVariation", 20.0f);
    // The attribute stream is seeded with the particle's seed plus 2. Three numbers are skipped
    // because alpha uses the fourth, even though applyColor is 0 here and no colour is drawn.
    oxel::pyrel::lib::PyrelRandom g(c.particle->Seed + 2);
    for (int i = 0; i < 3; ++i)
        g();
    // The variation is a percentage added to the base and not scaled by it: 20 gives up to 0.2
    // either way, so a draw of 0.5 yields 0.5 + 0.1 = 0.6.
    const float alpha = 0.5f + g.Uniform(-1, 1) * (20.0f * 0.01f);
    EXPECT_EQ(c.Color(), (KtColorRGBA_32f{1, 1, 1, alpha}));

    ParticleSystem& colored = *c.system;
    colored.EditColor([&](ColorSettings& cs) { cs.AlphaType = 1; });
    // Mix 1 multiplies here too. The curve falls from 1 to 0, so a quarter of the life samples
    // 0.75.
    colored.EditColor([&](ColorSettings& cs) { cs.AlphaMix = 1; });
    Key(c.Pm(), "alphaOverlife", 0, 1.0f);
    Key(c.Pm(), "alphaOverlife", 1000, 0.0f);
    c.particle->Life = 0.25;
    EXPECT_EQ(c.Color().A, 0.75f * alpha);
}

TEST(ParticleColor, TheDrawsKeptAtBirthAreTheStreamsOwn) {
    const EmitterSystemPtr emitter = Emitting(10, 10);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    // Modes and variations are set so that the draws affect the result. With a base of 0.5 and a
    // variation of 50, alpha stays between 0 and 1.
    pm.SetStaticValue("applyColor", 2);
    pm.SetStaticValue("applyAlpha", 2);
    pm.SetStaticValue("colorVariation", 50.0f);
    pm.SetStaticValue("alphaVariation", 50.0f);
    pm.SetStaticValue("alpha", 0.5f);
    DrivenFactory f(emitter);
    f.Step(0, 1000, 1000);
    ASSERT_EQ(f.out.size(), 10u);
    const LayerSystem layerSystem(*emitter->ParticleSystems()[0], nullptr);
    for (const ParticlePtr& p : f.out) {
        // The draws stored at birth are the raw outputs of a standard Mersenne Twister from its
        // first number on, in stream order.
        std::mt19937 stream(p->Seed + 2);
        for (const std::uint32_t draw : p->Details().AttributeDraws)
            EXPECT_EQ(draw, stream());
        const KtColorRGBA_32f kept = oxel::pyrel::detail::ComputeParticleColor(layerSystem, *p);
        // Clearing the flag makes the colour come from the stream again instead of the stored
        // draws. The kept colour has to be computed before this, and both ways must agree exactly.
        p->Details().HasAttributeDraws = false;
        EXPECT_EQ(oxel::pyrel::detail::ComputeParticleColor(layerSystem, *p), kept);
    }
}

} // namespace
} // namespace pyreltest
