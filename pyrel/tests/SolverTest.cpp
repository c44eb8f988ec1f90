// The solver's start-up walk, the per-step collider walk, and the emitters and factories it makes.

#include "PyrelTestSupport.h"

#include <pyrel/Emitter.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleFactory.h>

#include <random>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// The fixture's effect with two emitter systems (the second bound to the grade layer and carrying
// a free emitter), and recording colliders in two deflectors and two forces.
struct SolverFixture : CompositionFixture {
    // The base fixture has already built the effect when the particles reference binds to it. The
    // two emitter systems are bound to different layers, text for the first and grade for the
    // second, so a mix-up shows in the looked-up widths. Deflectors and forces are added in the
    // order of their names, which is the order the log is compared against.
    SolverFixture() : particles(AsParticleEffect(effect)), log(std::make_shared<CallLog>()) {
        EmitterSystemPtr second = EmitterSystem::Create(EmitterShape::Circle);
        second->Shape()->Animation().SetStaticValue("layerID", grade->ID());
        // EmitterSystem::Create already brings one particle system, so this makes two, which tells
        // the second emitter's factory count from the first's.
        second->AddParticleSystem(ParticleSystem::Create());
        second->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
        particles.AddEmitterSystem(second);
        particles.EmitterSystems()[0]->Shape()->Animation().SetStaticValue("layerID", text->ID());
        for (const char* name : {"deflector1", "deflector2"}) {
            DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
            // Replaces the shape that Create made, so the solver's calls land in the shared log
            // under this name.
            deflector->SetShape(std::make_shared<RecordingCollider>(name, log));
            particles.AddDeflector(deflector);
        }
        for (const char* name : {"force1", "force2"}) {
            ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
            force->SetShape(std::make_shared<RecordingCollider>(name, log));
            // The strategy logs under its own name, such as "force1law", so its calls can be told
            // from those of the force's collider.
            force->SetStrategy(
                std::make_shared<FixedForceStrategy>(std::string(name) + "law", log, KtVector3_32f()));
            particles.AddForce(force);
        }
    }
    ParticleSolver& Solver() { return Access::Solver(effect); }

    // Refers into the effect held by the base fixture and owns nothing itself.
    Particle3DEffect& particles;
    std::shared_ptr<CallLog> log;
};

TEST(Solver, StartUpBindsShapesMakesFixedEmittersAndPreparesDeflectorsThenForces) {
    SolverFixture f;
    ParticleSolver& solver = f.Solver();
    // A leftover from an earlier run, put there so that the empty list checked below proves that
    // Initialize clears it.
    solver.LiveParticles.push_back(std::make_shared<Particle>());
    solver.Initialize(f.project, f.composition, f.effectLayer, 40.0, 1500.7, 3);

    EXPECT_FALSE(solver.ResetPending);
    EXPECT_EQ(solver.FrameDuration, 40.0);
    // The start time divided by the frame duration and cut down to a whole frame: 1500.7 / 40 =
    // 37.5, so 37. Rounding would give 38.
    EXPECT_EQ(solver.CurrentFrame, 37);
    // The fraction is kept here, although the frame number above drops it.
    EXPECT_EQ(solver.SimulationTime, 1500.7);
    EXPECT_EQ(solver.HistoryLength, 3);
    EXPECT_TRUE(solver.LiveParticles.empty());
    EXPECT_TRUE(solver.LiveFreeEmitters.empty());

    // Each shape looked its layer up.
    for (const auto& [index, width] : {std::pair{0, 100}, std::pair{1, 200}}) {
        // Starting values that no layer can have, so a lookup that leaves its outputs untouched
        // cannot pass.
        int w = -1, h = -1;
        KtPoint2_32f corner;
        Access::ChosenLayerDimensionsPostFilters(*f.particles.EmitterSystems()[index]->Shape(), f.project, 0,
                                                 w, h, corner);
        EXPECT_EQ(w, width) << index;
    }

    // One carrier particle per emitter system, in the effect's order; the loop indexes up to this
    // count, hence ASSERT.
    ASSERT_EQ(solver.FixedEmitters.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const ParticlePtr& carrier = solver.FixedEmitters[i];
        ASSERT_TRUE(carrier->Details().Emitter);
        EXPECT_EQ(carrier->Details().Emitter->Type, Emitter::Fixed);
        EXPECT_EQ(carrier->Details().Emitter->System, f.particles.EmitterSystems()[i]);
        // A fixed emitter's carrier stands for no particle system of its own, so its handle stays
        // empty.
        EXPECT_FALSE(carrier->System);
        // The factories point back at their carrier through a weak handle. The carrier owns the
        // emitter and the emitter its factories, so a strong handle would close a cycle and none
        // of them would be freed.
        for (const auto& factory : carrier->Details().Emitter->Factories)
            EXPECT_EQ(factory->parent.lock(), carrier);
    }
    EXPECT_EQ(solver.FixedEmitters[0]->Details().Emitter->Factories.Count(), 1u);
    EXPECT_EQ(solver.FixedEmitters[0]->Details().Emitter->FreeEmitterFactories.Count(), 0u);
    EXPECT_EQ(solver.FixedEmitters[1]->Details().Emitter->Factories.Count(), 2u);
    EXPECT_EQ(solver.FixedEmitters[1]->Details().Emitter->FreeEmitterFactories.Count(), 1u);

    // Both deflectors come before the first force, and within a force the collider comes before
    // its strategy. The colliders get the unrounded start time.
    EXPECT_EQ(*f.log, (CallLog{"deflector1.Initialize 1500.7", "deflector2.Initialize 1500.7",
                               "force1.Initialize 1500.7", "force1law.Initialize", "force2.Initialize 1500.7",
                               "force2law.Initialize"}));
    // The cast holds because the fixture put a RecordingCollider into this deflector. Looking at
    // the second one shows that the project, composition and layer are handed on beyond the first.
    const auto& collider = static_cast<const RecordingCollider&>(*f.particles.Deflectors()[1]->Shape());
    EXPECT_EQ(collider.initializedProject, f.project);
    EXPECT_EQ(collider.initializedComposition, f.composition);
    EXPECT_EQ(collider.initializedLayer, f.effectLayer);
}

TEST(Solver, StartUpNumbersTheDrawnSystemsInnerFreeEmitterSystemsFirst) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    Particle3DEffect& particles = AsParticleEffect(effect);
    const EmitterSystemPtr emitter = particles.EmitterSystems()[0];
    // The second drawn system of this emitter, which gets number 3 below.
    emitter->AddParticleSystem(ParticleSystem::Create());
    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    // Starts at a number that the walk would not hand out here, so a carrier numbered by mistake
    // would be noticed.
    carrier->SetRenderID(99);
    emitter->AddFreeEmitter(carrier);
    // A free emitter nested in the free emitter system is not drawn and not numbered.
    const ParticleSystemPtr nested = ParticleSystem::CreateFreeEmitters();
    carrier->FreeEmitterSystem()->AddFreeEmitter(nested);
    EmitterSystemPtr second = EmitterSystem::Create(EmitterShape::Point);
    particles.AddEmitterSystem(second);

    // No layer is bound in this effect, and start-up runs with a null project, composition and
    // layer.
    Access::Solver(effect).Initialize(nullptr, nullptr, nullptr, 40.0, 0.0, 0);
    // Numbers start at 1. Within an emitter system the drawn systems inside its free emitters come
    // first (1), then its own (2 and 3), and only then does the next emitter system follow (4).
    EXPECT_EQ(carrier->FreeEmitterSystem()->ParticleSystems()[0]->RenderID(), 1u);
    EXPECT_EQ(emitter->ParticleSystems()[0]->RenderID(), 2u);
    EXPECT_EQ(emitter->ParticleSystems()[1]->RenderID(), 3u);
    EXPECT_EQ(second->ParticleSystems()[0]->RenderID(), 4u);
    // The carrier itself keeps its 99, and the nested free emitter and the system inside it keep
    // 0, because the walk goes one level deep.
    EXPECT_EQ(carrier->RenderID(), 99u);
    EXPECT_EQ(nested->RenderID(), 0u);
    EXPECT_EQ(nested->FreeEmitterSystem()->ParticleSystems()[0]->RenderID(), 0u);
    // The total equals the last number handed out; the carrier and the nested systems are not
    // counted.
    EXPECT_EQ(Access::TotalRenderedParticleSystems(effect), 4u);
}

TEST(Solver, EachStepUpdatesDeflectorCollidersThenForceCollidersAtTheFrameTime) {
    SolverFixture f;
    oxel::pyrel::lib::SimulationTimes times;
    // The two times differ on purpose: the log shows 120, so the colliders follow the frame time
    // and not the current time.
    times.CurrentTime = 90.0;
    times.FrameTime = 120.0;
    f.Solver().SimulateFrame(f.project, f.effectLayer, times);
    // The force strategies leave no line here; in this step only the colliders are updated,
    // deflectors first.
    EXPECT_EQ(*f.log, (CallLog{"deflector1.Update 120", "deflector2.Update 120", "force1.Update 120",
                               "force2.Update 120"}));
}

TEST(ParticleFactory, ReadsTheRateAtTheTruncatedStartTimeAndStartsTheStreamOfSeedOne) {
    const EmitterSystemPtr system = EmitterSystem::Create(EmitterShape::Point);
    const ParticleSystemPtr drawn = system->ParticleSystems()[0];
    // Two keys one millisecond apart make the rounding visible. Starting at 1500.7, truncation
    // reads 10 at 1500; rounding would read 20 at 1501, and interpolating between them would give
    // about 17.
    Key(drawn->Animation(), "particlesPerSecond", 1500, 10.0f);
    Key(drawn->Animation(), "particlesPerSecond", 1501, 20.0f);
    system->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
    const auto carrier = std::make_shared<Particle>();
    const Emitter emitter(system, carrier, 1500.7, Emitter::Free);
    EXPECT_EQ(emitter.Type, Emitter::Free);
    // Drawn systems and free emitters get separate factory lists, so adding the free emitter
    // leaves this count at 1. ASSERT protects the indexing below.
    ASSERT_EQ(emitter.Factories.Count(), 1u);
    ASSERT_EQ(emitter.FreeEmitterFactories.Count(), 1u);

    const ParticleFactory& factory = *emitter.Factories[0];
    // The rate at the start is already stored here before anything has been emitted, while the
    // counters below begin at zero.
    EXPECT_EQ(factory.previousRate, 10.0f);
    EXPECT_EQ(factory.system, drawn);
    EXPECT_EQ(factory.parent.lock(), carrier);
    EXPECT_EQ(factory.serial, 0u);
    EXPECT_EQ(factory.emittedCount, 0);
    EXPECT_EQ(factory.accumulatedCount, 0.0);
    EXPECT_EQ(factory.carriesEmitters, 0);
    const ParticleFactory& free = *emitter.FreeEmitterFactories[0];
    EXPECT_EQ(free.carriesEmitters, 1);
    EXPECT_EQ(free.previousRate, 2.0f);

    // Every factory draws the sequence of seed 1, one after the other alike.
    ParticleFactory first(carrier, drawn, 0), second(carrier, drawn, 0);
    // An engine of its own with the same seed. Drawing from both factories in turn shows that they
    // share no engine; with a shared one, the second would be an output ahead.
    std::mt19937 reference(1);
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t expected = reference();
        EXPECT_EQ(first.random(), expected);
        EXPECT_EQ(second.random(), expected);
    }

    // The keys have to go first so that the static value is the one read. It holds an int where
    // the rate is expected as a float, and the constructor lets the resulting boost::bad_get out.
    drawn->Animation().ClearKeyFrames("particlesPerSecond");
    drawn->Animation().SetStaticValue("particlesPerSecond", 3);
    EXPECT_THROW(ParticleFactory(carrier, drawn, 0), boost::bad_get);
}

} // namespace
} // namespace pyreltest
