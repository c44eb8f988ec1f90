// Evaluation of a particle effect: the restart rule, stepping and the two clocks, retiring at the
// end of life, fixed emitters, motion-blur history, the direction of motion, the guards, and the
// same records at any thread count.

#include "SimulationTestSupport.h"

#include "Simulation.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/SimulationHelper.h>

#include <project/ProjectTextureImageCache.h>
#include <project/PropertyKeys.h>

#include <QtGlobal>

#include <tbb/global_control.h>

#include <algorithm>
#include <thread>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// Asking for layers is not a pure query. It steps the effect's solver to the frame, so the order
// of calls matters in the tests below, and an earlier frame or changed settings make it start
// again.
std::vector<ParticleLayerPtr> Layers(const CompositionFixture& f, const Effect3DPtr& effect, int frame) {
    std::vector<ParticleLayerPtr> layers;
    effect->GetParticleLayers(f.project, f.composition, f.effectLayer, frame, layers);
    return layers;
}

// Evaluates with an open shutter from the first to the last frame. The solver ends at the last
// frame, and the records also carry their state for the start of the shutter.
std::vector<ParticleLayerPtr> MotionBlurLayers(const CompositionFixture& f, const Effect3DPtr& effect,
                                               int first, int last) {
    std::vector<ParticleLayerPtr> layers;
    effect->GetParticleLayers(f.project, f.composition, f.effectLayer, first, last, last, layers);
    return layers;
}

// Gives the tests the fixture's first emitter system and its first particle system. The members
// are references into the effect, so they hold only as long as the effect keeps these objects.
struct Evaluation : CompositionFixture {
    Evaluation()
        : particles(AsParticleEffect(effect)), system(*particles.EmitterSystems()[0]->ParticleSystems()[0]) {}
    // Looks the solver up through the effect at each call, to reach state that the public
    // interface does not give.
    ParticleSolver& Solver() { return Access::Solver(effect); }
    PropertyManager& Properties() { return system.Animation(); }

    // Declared before the particle system because members are initialised in this order, and the
    // second one is found through the first.
    Particle3DEffect& particles;
    ParticleSystem& system;
};

TEST(Evaluation, AnEarlierFrameRestartsTheSameFrameTakesNoStep) {
    Evaluation f;
    const std::size_t count = Layers(f, f.effect, 10).size();
    EXPECT_EQ(count, f.Solver().LiveParticles.size());
    // This copy of the list also keeps the particles alive. A new particle cannot then take the
    // address of an old one and pass for it.
    const std::vector<ParticlePtr> cached = f.Solver().LiveParticles;
    // Two empty lists would be equal as well and would show nothing about the cache.
    ASSERT_FALSE(cached.empty());
    Layers(f, f.effect, 10);
    // Compares pointers, so the particles have to be the same objects and not merely equal ones.
    EXPECT_EQ(f.Solver().LiveParticles, cached);
    // Ten frames of 40 ms.
    EXPECT_EQ(f.Solver().SimulationTime, 400.0);

    // Holding the old emitter keeps its address in use, so the comparison after the restart can
    // tell old from new.
    const ParticlePtr emitter = f.Solver().FixedEmitters[0];
    // Going back to frame 0 restarts and takes no step, so nothing has been born yet.
    EXPECT_TRUE(Layers(f, f.effect, 0).empty());
    EXPECT_NE(f.Solver().FixedEmitters[0], emitter) << "a restart makes new emitters";
    EXPECT_EQ(f.Solver().CurrentFrame, 0);
    EXPECT_EQ(f.Solver().SimulationTime, 0.0);
}

TEST(Evaluation, FrameDurationChangesAndShutterChangesRestart) {
    Evaluation f;
    // Evaluates frame 5, applies the change and evaluates frame 5 again. The same frame takes no
    // step by itself, so different particle objects can only come from a restart. The list from
    // before is held meanwhile, so addresses are not used twice.
    const auto restartsAfter = [&](const std::function<void()>& change, bool motionBlur) {
        Layers(f, f.effect, 5);
        const std::vector<ParticlePtr> before = f.Solver().LiveParticles;
        change();
        if (motionBlur)
            MotionBlurLayers(f, f.effect, 4, 5);
        else
            Layers(f, f.effect, 5);
        return f.Solver().LiveParticles != before;
    };
    AudioVideoSettings& settings = f.composition->Settings();
    // The frame duration is compared with a tolerance. A change of 1e-13 ms, which rounding can
    // cause, keeps the simulation, while 1e-6 ms already restarts it.
    EXPECT_FALSE(restartsAfter([&] { settings.SetFrameRate(1000.0 / (40.0 + 1e-13)); }, false));
    EXPECT_TRUE(restartsAfter([&] { settings.SetFrameRate(1000.0 / (40.0 + 1e-6)); }, false));
    // Back to the usual rate. The first evaluation in the next check takes up this change, so the
    // restart seen there comes from the shutter alone.
    settings.SetFrameRate(25.0);
    EXPECT_TRUE(restartsAfter([] {}, true)) << "plain to a shutter of one frame";
    // No value differs here: the notification alone is enough to discard the simulation.
    EXPECT_TRUE(restartsAfter([&] { f.effect->DataChanged(); }, false));
}

TEST(Evaluation, TimeScaleAndTimeShiftDriveTheSimulationClock) {
    Evaluation f;
    PropertyManager& effect = f.effect->Animation();
    effect.SetStaticValue("timeScale", 200.0f);
    f.Solver().Initialize(f.project, f.composition, f.effectLayer, 40.0, 0.0, 0);
    // Ten frames of 40 ms at 200 percent make 800 ms.
    EXPECT_EQ(f.Solver().ComputeEndTime(10, effect), 800.0);
    // A keyed time scale has to be added up over time, unlike a static one. Keys with the constant
    // value 200 must give the same 800 exactly.
    Key(effect, "timeScale", 0, 200.0f);
    Key(effect, "timeScale", 1000, 200.0f);
    EXPECT_EQ(f.Solver().ComputeEndTime(10, effect), 800.0);
    Layers(f, f.effect, 10);
    EXPECT_EQ(f.Solver().SimulationTime, 800.0);

    // A frozen clock: the frames move on, nothing is born, nothing ages.
    effect.ClearKeyFrames("timeScale");
    effect.SetStaticValue("timeScale", 0.0f);
    // The solver already stands at frame 10, where a new request takes no step. The notification
    // makes it start again with the new scale.
    f.effect->DataChanged();
    EXPECT_TRUE(Layers(f, f.effect, 10).empty());
    // Frame and simulation time are separate clocks: ten frames have been counted while no time
    // has passed.
    EXPECT_EQ(f.Solver().SimulationTime, 0.0);
    EXPECT_EQ(f.Solver().CurrentFrame, 10);

    // Two seconds ahead at 25 frames per second: frames up to 50 show nothing and restart each time.
    effect.SetStaticValue("timeScale", 100.0f);
    effect.SetStaticValue("timeShift", 2.0f);
    f.effect->DataChanged();
    EXPECT_TRUE(Layers(f, f.effect, 49).empty());
    // A shift of 2 s is 2000 / 40 = 50 frames. Asked for frame 49, the solver goes to its start at
    // frame 50 and shows nothing.
    EXPECT_EQ(f.Solver().CurrentFrame, 50);
    EXPECT_TRUE(Layers(f, f.effect, 50).empty());
    EXPECT_FALSE(Layers(f, f.effect, 51).empty());
    // The clock includes the shift: the first step past the start ends at 51 * 40 = 2040 ms, not
    // at 40.
    EXPECT_EQ(f.Solver().SimulationTime, 2040.0);
}

TEST(Evaluation, AParticleAtTheEndOfItsLifeIsRemovedBeforeItsUpdate) {
    // One birth per frame, exactly at the frame's time, living exactly 600 ms.
    Evaluation f;
    // 25 births per second are one in each 40 ms frame, so serial number and birth time are tied:
    // number 1 at 40 ms, number 2 at 80 ms.
    f.Properties().SetStaticValue("particlesPerSecond", 25.0f);
    f.Properties().SetStaticValue("life", 0.6f);
    f.Properties().SetStaticValue("speed", 0.0f);
    Layers(f, f.effect, 15);
    // Holds the particle by a shared pointer, so that it can still be examined after the solver
    // has dropped it.
    const ParticlePtr first = f.Solver().LiveParticles.at(0);
    EXPECT_EQ(first->Details().ID.Serial, 1u);
    EXPECT_EQ(first->BirthTime, 40.0);
    // Life is the part of the life span already used. At frame 15 the time is 600 ms, and the
    // particle born at 40 is 560 ms old.
    EXPECT_EQ(first->Life, 560.0 / 600.0);

    const std::vector<ParticleLayerPtr> layers = Layers(f, f.effect, 16);
    const std::vector<ParticlePtr>& live = f.Solver().LiveParticles;
    EXPECT_EQ(std::find(live.begin(), live.end(), first), live.end());
    // At 640 ms the age equals the life span of 600 ms, and that counts as the end. Life is set to
    // 1 first and the particle is then removed, while its own time still shows the step before.
    EXPECT_EQ(first->Life, 1.0);
    EXPECT_EQ(first->Time, 600.0) << "not updated in the step that retired it";
    ASSERT_EQ(layers.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Number 1 is gone, so index 0 holds number 2. Removal must not reorder the rest, because
        // the records are built in the order of this list.
        EXPECT_EQ(live[i]->Details().ID.Serial, i + 2) << "the survivors keep their order";
        EXPECT_EQ(layers[i]->ID.Serial, live[i]->Details().ID.Serial);
    }
}

TEST(Evaluation, FixedEmittersFollowTheirShapesAtTheFrameTime) {
    Evaluation f;
    const EmitterShapePtr& shape = f.particles.EmitterSystems()[0]->Shape();
    // No call to InitializeChosenLayer is needed here, since the evaluation looks up the layer
    // itself.
    shape->Animation().SetStaticValue("layerID", f.layer2->ID());
    Key(shape->Animation(), "position", 0, KtPoint3_32f(0, 0, 0));
    Key(shape->Animation(), "position", 1000, KtPoint3_32f(100, 0, 0));
    Layers(f, f.effect, 7);
    const Particle& emitter = *f.Solver().FixedEmitters[0];
    // Frame 7 is at 280 ms and the frame before at 240. The emitter keeps both times as well as
    // its place.
    EXPECT_EQ(emitter.PropertyTime, 280.0);
    EXPECT_EQ(emitter.PreviousPropertyTime, 240.0);
    // The emitter stands where the shape's matrix takes the origin. The zero guard is off, as the
    // exact comparison requires the same call as in the simulation.
    EXPECT_TRUE(emitter.Position.Identical(kcore::matl::TransformPoint3(
        shape->TransformationAtTime(f.project, f.effectLayer, 280.0, false), KtPoint3_32f(0, 0, 0))));
}

TEST(Evaluation, AShapeOnAChosenLayerSitsAtItsCentreUnlessTheEffectLayerIsSingular) {
    // A text layer whose content starts at (-50.45, -10.1) and moves; the point shape sits 3 right
    // and 4 down of that layer's centre.
    Evaluation f;
    Key(f.text->Animation(), keys::kPosition, 0, KtPoint3_32f(100, 50, 0));
    Key(f.text->Animation(), keys::kPosition, 1000, KtPoint3_32f(300, -50, 20));
    const EmitterShapePtr& shape = f.particles.EmitterSystems()[0]->Shape();
    shape->Animation().SetStaticValue("layerID", f.text->ID());
    shape->Animation().SetStaticValue("position", KtPoint3_32f(3, 4, 0));
    // The size is cut to whole numbers before it is halved, so the expected centre has to do the
    // same.
    const int w = int(f.text->Width()), h = int(f.text->Height());
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // Half the size plus the start of the content gives the centre, and the shape's own position
    // of (3, 4) is added on top.
    const KtPoint3_32f centre(float(w) * 0.5f + f.text->MinX() + 3.0f,
                              float(h) * 0.5f + f.text->MinY() + 4.0f, 0.0f);
    // Returns a copy of the position, since a restart replaces the emitter.
    const auto emitterAt = [&](int frame) {
        Layers(f, f.effect, frame);
        return f.Solver().FixedEmitters.at(0)->Position;
    };
    for (const int frame : {3, 11}) {
        const int t = frame * 40;
        // With an identity matrix for the effect layer its inverse can be left out of the expected
        // position below. The assertion guards that shortcut.
        ASSERT_TRUE(f.effectLayer->WorldTransformationAtTime(t, f.project, false).IsIdentity());
        const int g = f.effectLayer->RelativeTimeToLayerRelativeTime(t, f.text, f.project);
        const KtPoint3_32f expected =
            kcore::matl::TransformPoint3(f.text->WorldTransformationAtTime(g, f.project, false), centre);
        const KtPoint3_32f placed = emitterAt(frame);
        EXPECT_NEAR(placed.x, expected.x, 1e-3f) << frame;
        EXPECT_NEAR(placed.y, expected.y, 1e-3f) << frame;
        EXPECT_NEAR(placed.z, expected.z, 1e-3f) << frame;
    }

    // An effect layer scaled to zero at 520 ms has no inverse there: the shape's own place counts.
    Key(f.effectLayer->Animation(), keys::kScale, 480, Scale3D{100, 100, 100});
    // Flattening a single axis is enough to make the determinant zero. The keys on either side
    // limit this to the one frame at 520 ms, which is 13 * 40.
    Key(f.effectLayer->Animation(), keys::kScale, 520, Scale3D{100, 0, 100});
    Key(f.effectLayer->Animation(), keys::kScale, 560, Scale3D{100, 100, 100});
    f.effect->DataChanged();
    ASSERT_EQ(f.effectLayer->WorldTransformationAtTime(520, f.project, false).Determinant(), 0.0f);
    // The layer is ignored and the shape's own position remains. One frame later the scale is back
    // at 100, and the layer counts again.
    EXPECT_TRUE(emitterAt(13) == KtPoint3_32f(3, 4, 0));
    EXPECT_FALSE(emitterAt(14) == KtPoint3_32f(3, 4, 0));
}

TEST(Evaluation, MotionBlurKeepsTheStateAtTheShutterOrAtBirth) {
    Evaluation f;
    const EmitterShapePtr& shape = f.particles.EmitterSystems()[0]->Shape();
    // The shape moves 1000 units in 10000 ms, so its x is a tenth of the time in milliseconds. The
    // birth place of a particle can be worked out from its birth time.
    Key(shape->Animation(), "position", 0, KtPoint3_32f(0, 0, 0));
    Key(shape->Animation(), "position", 10000, KtPoint3_32f(1000, 0, 0));
    f.particles.EmitterSystems()[0]->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());

    // The same effect stepped plainly to the shutter's first frame gives the states to expect. The
    // first free emitter is born at 500 ms.
    const Effect3DPtr reference = f.effect->Clone();
    // The clone is taken before the first evaluation. It makes the same births with the same
    // serial numbers, so the two runs can be matched by number.
    Layers(f, reference, 14);
    std::map<std::uint64_t, KtPoint3_32f> atFirstFrame;
    for (const ParticlePtr& p : Access::Solver(reference).LiveParticles)
        if (p->Details().ID.RenderID == 2)
            atFirstFrame[p->Details().ID.Serial] = p->Position;

    // The shutter is open from 560 to 600 ms. The solver ends at frame 15 and has to keep for each
    // particle what it was at frame 14.
    const std::vector<ParticleLayerPtr> layers = MotionBlurLayers(f, f.effect, 14, 15);
    const ParticleSolver& solver = f.Solver();
    ASSERT_EQ(layers.size(), solver.LiveParticles.size());
    std::size_t alive = 0, born = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Particle& p = *solver.LiveParticles[i];
        const ParticleLayer& l = *layers[i];
        if (p.Details().ID.RenderID != 2)
            continue;
        // Particles already born when the shutter opens have a state at 560 ms, and the reference
        // run supplies it. Those born later have none and use their state at birth, for example x
        // = 58 for a birth at 580 ms.
        if (p.BirthTime <= 560.0) {
            ++alive;
            EXPECT_TRUE(l.MotionBlurPosition.Identical(atFirstFrame.at(p.Details().ID.Serial)));
        } else {
            ++born;
            EXPECT_NEAR(l.MotionBlurPosition.x, p.BirthTime * 0.1, 1e-3)
                << "the emitter's place at the birth";
            EXPECT_TRUE(l.MotionBlurDirection.Identical(p.Direction));
        }
        // Particles born in the last 10 ms are left out, since they have hardly had time to move.
        if (p.BirthTime < 590.0) {
            EXPECT_FALSE(l.MotionBlurPosition.Identical(l.Position)) << "it has moved since";
        }
    }
    // Both branches have to have run, or the loop would pass without testing one of them.
    EXPECT_GT(alive, 0u);
    EXPECT_GT(born, 0u);
    ASSERT_FALSE(solver.LiveFreeEmitters.empty());
    // Free emitters are simulated but give no records themselves, so no history is kept for them.
    for (const ParticlePtr& carrier : solver.LiveFreeEmitters)
        EXPECT_TRUE(carrier->Details().MotionBlurHistory.empty());

    // Equal shutter frames keep no history: the states of birth stay.
    MotionBlurLayers(f, f.effect, 12, 12);
    for (const ParticlePtr& p : solver.LiveParticles) {
        EXPECT_TRUE(p->Details().MotionBlurHistory.empty());
        if (p->Details().ID.RenderID == 2) {
            // Without a history the state stored at birth remains, and it still shows the
            // emitter's place at that moment.
            EXPECT_NEAR(p->Details().MotionBlurState.Position.x, p->BirthTime * 0.1, 1e-3);
        }
    }
}

TEST(Evaluation, ANewbornAtRestLooksOneStepAheadAndIsPutBack) {
    const ParticlePtr p = std::make_shared<Particle>();
    p->System = ParticleSystem::Create();
    p->BirthTime = p->Time = 40.0;
    // The particle has a velocity but has not moved: position and previous position are equal. Its
    // direction can then be found only by looking at where it would go next.
    p->Velocity = KtVector3_32f(0, 0, 300);
    p->Position = p->PreviousPosition = KtPoint3_32f(1, 2, 3);
    p->Direction = KtVector3_32f(1, 0, 0);
    p->Life = 0.0;
    p->LifeSpan = 1000;
    const oxel::pyrel::lib::SimulationTimes times{1000, 40, 0, 40, 80, 40, 0, 40, 80};
    // Without deflectors and forces nothing but the velocity moves the particle in the look-ahead,
    // so the expected direction is simply that of the velocity.
    const DeflectorPtrList deflectors;
    const ForcePtrList forces;
    const oxel::pyrel::detail::UpdateContext context(deflectors, forces);
    // A snapshot of the simulated state, to show that the trial step leaves no trace.
    const ParticleSimulationState before = p->SimulationState();
    Simulation::UpdateDirection(times, context, *p);
    EXPECT_TRUE(p->Direction.Identical(KtVector3_32f(0, 0, 1)));
    // The state kept for motion blur takes the new direction too. Otherwise a newborn would keep a
    // direction from before its first look ahead.
    EXPECT_TRUE(p->Details().MotionBlurState.Direction.Identical(p->Direction));
    EXPECT_TRUE(p->PreviousDirection.Identical(KtVector3_32f(1, 0, 0)));
    const ParticleSimulationState after = p->SimulationState();
    // Comparing bytes is stricter than comparing numbers: even a zero that changed its sign would
    // be noticed.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the look-ahead is undone bit for bit";

    // Not born in the step: a particle at rest keeps its direction; a moving one takes its motion.
    p->BirthTime = 0.0;
    // The velocity is unchanged, but a particle born earlier gets no look-ahead. With no movement
    // to measure, it keeps (0, 0, 1).
    Simulation::UpdateDirection(times, context, *p);
    EXPECT_TRUE(p->Direction.Identical(KtVector3_32f(0, 0, 1)));
    // The move from z = 5 to z = 3 gives (0, 0, -1) although the velocity points along +z: the
    // distance covered decides, not the velocity.
    p->PreviousPosition = KtPoint3_32f(1, 2, 5);
    Simulation::UpdateDirection(times, context, *p);
    EXPECT_TRUE(p->Direction.Identical(KtVector3_32f(0, 0, -1)));
}

TEST(Evaluation, GuardsGiveNoRecordsAndLeaveTheCache) {
    // No particles: the caller's records of an earlier call go, in both forms.
    Evaluation f;
    f.particles.SetEmitterSystems({});
    f.effect->DataChanged();
    for (const bool motionBlur : {false, true}) {
        // The list comes in filled. The evaluation has to empty it even when it has nothing to put
        // in.
        std::vector<ParticleLayerPtr> held{std::make_shared<ParticleLayer>(),
                                           std::make_shared<ParticleLayer>()};
        if (motionBlur)
            f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 19, 20, 20, held);
        else
            f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 20, held);
        EXPECT_TRUE(held.empty()) << motionBlur;
    }

    Evaluation g;
    Layers(g, g.effect, 8);
    const std::vector<ParticlePtr> cached = g.Solver().LiveParticles;
    Diagnostics diagnostics;
    // The list of lines is shared through a static function, so lines from earlier tests are
    // removed before counting.
    Diagnostics::Lines().clear();
    // A rate of zero gives no usable frame duration. The evaluation must not throw: it empties the
    // caller's list, writes one line and leaves the solver at frame 8 with its particles.
    g.composition->Settings().SetFrameRate(0.0);
    std::vector<ParticleLayerPtr> layers{std::make_shared<ParticleLayer>()};
    EXPECT_NO_THROW(g.effect->GetParticleLayers(g.project, g.composition, g.effectLayer, 12, layers));
    EXPECT_TRUE(layers.empty());
    // The solver was not restarted: a later call with a usable rate finds the particles it had.
    EXPECT_EQ(g.Solver().LiveParticles, cached);
    EXPECT_EQ(g.Solver().CurrentFrame, 8);
    EXPECT_EQ(Diagnostics::Lines().size(), 1u);
}

TEST(Evaluation, BirthsCutByTheBudgetAreReportedOncePerEvaluation) {
    // 1,200,000 births due in each 40 ms step, beyond the budget of one step; they live 0 s, so
    // none is built and only the draws of the budget's births are made.
    Evaluation f;
    f.Properties().SetStaticValue("particlesPerSecond", 3.0e7f);
    f.Properties().SetStaticValue("life", 0.0f);
    Diagnostics diagnostics;
    Diagnostics::Lines().clear();
    // Both steps reach the budget, but the frame counter still arrives at 2. Cutting births must
    // not hold up the clock.
    EXPECT_TRUE(Layers(f, f.effect, 2).empty());
    EXPECT_EQ(f.Solver().CurrentFrame, 2);
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(Diagnostics::Lines().size(), 1u) << "two steps cut, one line";
    EXPECT_NE(Diagnostics::Lines()[0].find("births"), std::string::npos) << Diagnostics::Lines()[0];
    Layers(f, f.effect, 2);
    EXPECT_EQ(Diagnostics::Lines().size(), 1u) << "no step, nothing cut";
}

TEST(Evaluation, AFailedStepMakesTheNextEvaluationStartAgain) {
    Evaluation f;
    // Cloned before anything goes wrong and never evaluated until the end, so it shows what an
    // undisturbed run gives.
    const Effect3DPtr fresh = f.effect->Clone();
    Layers(f, f.effect, 5);
    // Stores a bool where the simulation reads a float, which makes the step from frame 5 fail
    // with bad_get.
    f.Properties().SetStaticValue("particlesPerSecond", true);
    std::vector<ParticleLayerPtr> layers{std::make_shared<ParticleLayer>()};
    EXPECT_THROW(f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, 10, layers),
                 boost::bad_get);
    // The records are gone even though the call ended with an exception, so the caller cannot
    // mistake old ones for a result.
    EXPECT_TRUE(layers.empty());
    // The failure may have left the particles half stepped. The solver marks itself for a restart
    // instead of going on from there.
    EXPECT_TRUE(f.Solver().ResetPending);
    // This has to be the value the clone still holds, or the two runs could not match.
    f.Properties().SetStaticValue("particlesPerSecond", 50.0f);
    EXPECT_EQ(Fingerprints(Layers(f, f.effect, 10)), Fingerprints(Layers(f, fresh, 10)));
}

TEST(Evaluation, ACloneSimulatesOnItsOwnFromTheStart) {
    Evaluation f;
    const auto original = Fingerprints(Layers(f, f.effect, 12));
    const Effect3DPtr clone = f.effect->Clone();
    // The clone copies the settings and not the simulation, so its solver starts from the
    // beginning.
    EXPECT_TRUE(Access::Solver(clone).ResetPending);
    AsParticleEffect(clone).EmitterSystems()[0]->ParticleSystems()[0]->Animation().SetStaticValue("speed",
                                                                                                  5.0f);
    EXPECT_NE(Fingerprints(Layers(f, clone, 12)), original);
    // The original's cached particles are untouched by the clone's run: the same frame gives the
    // same records again.
    EXPECT_EQ(Fingerprints(Layers(f, f.effect, 12)), original);
}

TEST(Evaluation, AnEffectWrittenAndReadBackEvaluatesTheSame) {
    Evaluation f;
    // Values away from their defaults, one static and one keyed, so that a property lost in
    // writing or reading would change the simulation.
    f.Properties().SetStaticValue("scaleVariation", 40.0f);
    Key(f.Properties(), "speed", 0, 50.0f);
    Key(f.Properties(), "speed", 1000, 400.0f);
    ProjectTextureImageCache cache;
    const Effect3DPtr read = Particle3DEffect::CreateFromXml(f.effect->Serialize(cache), cache);
    // Comparing the results of 25 frames also catches differences in the seeds or the order of the
    // parts, which single properties would not show.
    EXPECT_EQ(Fingerprints(Layers(f, read, 25)), Fingerprints(Layers(f, f.effect, 25)));
}

TEST(Evaluation, RecordsStillHeldStayAsTheyWereAndRefilledOnesAreLikeNewOnes) {
    Evaluation f, fresh;
    // The shutter's values first, so that a record filled again for a plain frame must lose them.
    std::vector<ParticleLayerPtr> blurred = MotionBlurLayers(f, f.effect, 9, 10);
    ASSERT_GT(blurred.size(), 10u);
    // The record must carry a shutter value, or the check that a plain frame clears it would be
    // empty.
    ASSERT_NE(blurred[3]->MotionBlurScale, 0.0f);
    // One record stays in use by the caller. It must be neither changed nor handed out again while
    // this pointer exists.
    const ParticleLayerPtr held = blurred[3];
    const std::string heldPrint = Fingerprint(*held);
    // Plain pointers on purpose: shared ones would count as users and keep the records from being
    // filled again.
    std::vector<const ParticleLayer*> before;
    for (const ParticleLayerPtr& record : blurred)
        before.push_back(record.get());
    // Gives the records back, apart from the held one. Only now may the next evaluation use them
    // again.
    blurred.clear();

    const std::vector<ParticleLayerPtr> plain = Layers(f, f.effect, 11);
    EXPECT_EQ(Fingerprint(*held), heldPrint);
    // A second fixture that never used a shutter supplies records made new, so a leftover value in
    // a refilled one would show as a difference.
    EXPECT_EQ(Fingerprints(plain), Fingerprints(Layers(fresh, fresh.effect, 11)));
    std::size_t refilled = 0;
    for (const ParticleLayerPtr& record : plain) {
        EXPECT_NE(record, held);
        // Counts addresses seen before. Without at least one of them the comparison above would
        // have tested new records alone.
        refilled += std::count(before.begin(), before.end(), record.get());
    }
    EXPECT_GT(refilled, 0u);
}

// --- threads -----------------------------------------------------------------------------------------------

// A force that pushes along +y with no state of its own.
class ConstantForce : public ForceStrategy {
public:
    StrategyType Type() const override { return Directional; }
    void Serialize(void*, void*) const override {}

private:
    // Returning null is enough for the thread test, which neither copies nor writes the effect it
    // is used in.
    ForceStrategyPtr Clone() const override { return nullptr; }
    KtVector3_32f StrategyForce(const KtPoint3_32f& p, const ColliderPtr&, std::uint32_t,
                                double) const override {
        // The push depends slightly on the position, for example 21 at x = 1000. A particle
        // evaluated with the wrong position would therefore end up elsewhere. No member is read or
        // written, so several threads may call this at once.
        return KtVector3_32f(0.0f, 20.0f + 0.001f * p.x, 0.0f);
    }
};

// Thousands of particles over several systems with keyed over-life curves, a force, colour over
// life, and particles that follow their free emitters.
void Populate(Particle3DEffect& effect) {
    const EmitterSystemPtr& emitter = effect.EmitterSystems()[0];
    emitter->SetShape(EmitterShape::Sphere);
    emitter->SetDirectionStrategy(DirectionStrategy::Outwards);
    // The emitter already has one particle system, so the loop below sets up two.
    emitter->AddParticleSystem(ParticleSystem::Create());
    emitter->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
    for (const ParticleSystemPtr& system : emitter->ParticleSystems()) {
        PropertyManager& pm = system->Animation();
        // Two systems at 2000 births per second reach a few thousand particles by frame 30, at 1.2
        // s. That is enough work to divide among threads.
        pm.SetStaticValue("particlesPerSecond", 2000.0f);
        pm.SetStaticValue("life", 2.0f);
        for (const char* spread : {"lifeVariation", "scaleVariation", "speedVariation", "spinVariation"})
            pm.SetStaticValue(spread, 0.5f);
        for (const char* curve : {"speedOverlife", "scaleOverlife", "orientationOverlifeX", "spinOverlife"}) {
            Key(pm, curve, 0, 0.5f);
            Key(pm, curve, 1000, 2.0f);
        }
        pm.SetStaticValue("applyColor", 2);
        system->EditColor([&](ColorSettings& colors) { colors.ColorType = 1; });
        Key(pm, "colorOverlife", 0, kcore::KtColorRGBA_32f{1, 0, 0, 1});
        Key(pm, "colorOverlife", 1000, kcore::KtColorRGBA_32f{0, 0, 1, 1});
    }
    for (const ParticleSystemPtr& carriers : emitter->FreeEmitters())
        for (const ParticleSystemPtr& system : carriers->FreeEmitterSystem()->ParticleSystems())
            system->Animation().SetStaticValue("attachStrength", 60.0f);
    // The force is created with the matching kind, and its strategy is then replaced by the one
    // above.
    ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    force->SetStrategy(std::make_shared<ConstantForce>());
    effect.AddForce(force);
}

TEST(Evaluation, RecordsAreTheSameAtAnyThreadCount) {
    // Two separate fixtures, since a shared effect would reuse its simulation and the second run
    // would test nothing.
    Evaluation single, many;
    Populate(single.particles);
    Populate(many.particles);
    // Before each evaluation the over-life curves are edited, so that the curve data kept for them
    // are made again during the evaluation.
    const auto edit = [](Particle3DEffect& effect, int frame) {
        for (const ParticleSystemPtr& system : effect.EmitterSystems()[0]->ParticleSystems()) {
            PropertyManager& pm = system->Animation();
            for (const char* curve :
                 {"speedOverlife", "scaleOverlife", "orientationOverlifeX", "spinOverlife"})
                Key(pm, curve, 250 + frame, 1.0f + 0.01f * float(frame));
            Key(pm, "colorOverlife", 500 + frame, kcore::KtColorRGBA_32f{0, 1, 0, 1});
        }
    };
    std::vector<std::string> one, all;
    {
        // The limit holds as long as this object lives. The braces matter: where several such
        // limits exist at once, TBB applies the lowest, so this one would also hold the second run
        // to a single thread.
        tbb::global_control control(tbb::global_control::max_allowed_parallelism, 1);
        for (const int frame : {10, 20, 30}) {
            edit(single.particles, frame);
            // Each pass overwrites the result, so the records of frame 30 are compared. They
            // depend on the steps before, and an earlier difference would carry through to them.
            one = Fingerprints(MotionBlurLayers(single, single.effect, frame - 1, frame));
        }
    }
    {
        // At least four threads are allowed, also on a small machine or when the number of cores
        // is unknown and reported as 0.
        const std::size_t threads = std::max(4u, std::thread::hardware_concurrency());
        tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
        for (const int frame : {10, 20, 30}) {
            edit(many.particles, frame);
            all = Fingerprints(MotionBlurLayers(many, many.effect, frame - 1, frame));
        }
    }
    // Guards against two short or empty results, which would be equal without having tested any
    // parallel work.
    EXPECT_GT(one.size(), 2000u);
    // Compared inside EXPECT_TRUE, so that a failure does not print thousands of fingerprints.
    EXPECT_TRUE(one == all);
}

} // namespace
} // namespace pyreltest
