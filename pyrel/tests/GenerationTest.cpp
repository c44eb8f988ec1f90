// Particle generation beyond the exported self-tests: culling against an unculled oracle, the
// births of carried emitters, repeatability, the limits of drawn values, textures, and the guards
// (an expired carrier, the birth and live budgets).

#include "SimulationTestSupport.h"

#include "Generation.h"

#include <pyrel/TextureList.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QImage>
#include <QTemporaryDir>

#include <tbb/global_control.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

namespace pyreltest {
namespace {

// A white w x h PNG of that name in the folder; its path, or an empty one when it cannot be written.
QString WhitePng(const QTemporaryDir& dir, const QString& name, int w, int h) {
    // Callers must test the returned path with isEmpty before using it, since a failed save is
    // reported in no other way.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QString file = dir.path() + "/" + name;
    return image.save(file, "PNG") ? file : QString();
}

// Twelve seeds are run together: 0, 1, 2, eight arbitrary ones and the largest 32-bit value. Each
// row of 25 outputs must equal what a separate std::mt19937 gives for that seed, because the other
// tests recompute particles from such engines.
TEST(Generation, StreamsSeededSideBySideGiveTheSingleStreamsOutputs) {
    std::vector<std::uint32_t> seeds;
    std::mt19937 pick(3);
    for (int i = 0; i < 11; ++i)
        seeds.push_back(i < 3 ? std::uint32_t(i) : pick());
    seeds.push_back(0xffffffffu);
    std::vector<std::array<std::uint32_t, 25>> outputs(seeds.size());
    oxel::pyrel::detail::FirstOutputsOfEach<25>(seeds.data(), seeds.size(), outputs.data());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::mt19937 reference(seeds[i]);
        for (std::size_t j = 0; j < 25; ++j)
            ASSERT_EQ(outputs[i][j], reference()) << i << " " << j;
    }
}

TEST(Generation, ThousandsOfBirthsInOneStepEachGetTheStreamsOfTheirOwnSeed) {
    // More births than fit in one chunk, seeded on many threads: every particle's life and
    // attribute draws are the outputs of its own seed's streams, in birth order.
    const EmitterSystemPtr emitter = Emitting(10000, 5);
    emitter->ParticleSystems()[0]->Animation().SetStaticValue("lifeVariation", 2.0f);
    // The limit lasts as long as this object lives, so it has to be created before the step and
    // stay in scope during it.
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, 16);
    DrivenFactory f(emitter);
    f.Step(0, 1000, 1000);
    ASSERT_EQ(f.out.size(), 10000u);
    for (std::size_t i = 0; i < f.out.size(); ++i) {
        const Particle& p = *f.out[i];
        // Serials start at 1 and follow the order of the output, so work shared among threads must
        // still be put back in birth order.
        ASSERT_EQ(p.Details().ID.Serial, i + 1);
        // The life comes from a stream of its own, seeded with Seed + 1, and the attributes from
        // one seeded with Seed + 2. A change to the number of attribute draws therefore leaves the
        // life spans alone.
        std::mt19937 life(p.Seed + 1u);
        // The unit draw is spread over -1 to 1: a draw of 0.25 gives 5 + 2 * (-0.5) = 4 seconds,
        // stored as 4000 ms. The arithmetic stays in float until the end because the comparison is
        // exact.
        const float drawn = 5.0f + 2.0f * (2.0f * oxel::pyrel::lib::UnitFloat(life()) - 1.0f);
        ASSERT_EQ(p.LifeSpan, double(std::max(0.0f, drawn) * 1000.0f)) << i;
        std::mt19937 attributes(p.Seed + 2u);
        for (const std::uint32_t draw : p.Details().AttributeDraws)
            ASSERT_EQ(draw, attributes()) << i;
    }
}

// Both factories take the same 25 ms steps up to 7000 ms, but the oracle's end time of -1e300 lies
// before any death, so nothing is culled there. Filtering its output afterwards must give the same
// particles as culling at birth. At 30 births a second living 3 seconds, about 90 are left.
TEST(Generation, CulledBirthsAreExactlyTheOraclesSurvivors) {
    const EmitterSystemPtr emitter = Emitting(30, 3);
    DrivenFactory culled(emitter), oracle(emitter);
    culled.Run(25, 7000, 7000);
    oracle.Run(25, 7000, -1e300);
    EXPECT_NEAR(double(culled.out.size()), 90.0, 1.0);

    std::vector<ParticlePtr> survivors;
    // The comparison is strict, so a particle whose death falls exactly on 7000 does not survive.
    std::copy_if(oracle.out.begin(), oracle.out.end(), std::back_inserter(survivors),
                 [](const ParticlePtr& p) { return p->BirthTime + p->LifeSpan > 7000; });
    EXPECT_GT(oracle.out.size(), survivors.size());
    EXPECT_EQ(Fingerprints(culled.out), Fingerprints(survivors));
    // Equal serials matter because a particle's identity must not depend on how many earlier
    // births were culled.
    EXPECT_EQ(culled.factory->serial, oracle.factory->serial) << "culled births still take their serials";
}

// The death times are 2000, 3000 and 4000 against an end time of 3000, so just the third birth
// remains. It keeps serial 3, which shows that the two culled births were counted.
TEST(Generation, ABirthThatDiesAtTheEndTimeIsNotBuilt) {
    // Births at 1000, 2000 and 3000 ms living exactly 1000 ms; the one of 2000 dies at the end time.
    DrivenFactory f(Emitting(1, 1));
    f.Run(1000, 3000, 3000);
    ASSERT_EQ(f.out.size(), 1u);
    EXPECT_EQ(f.out[0]->BirthTime, 3000.0);
    EXPECT_EQ(f.out[0]->Details().ID.Serial, 3u);
}

// The two factories share one emitter but advance separately, so equal fingerprints mean that no
// random state leaks from one run into the other. The keyed speed makes the result depend on the
// birth times as well.
TEST(Generation, TheSameStepsGiveTheSameParticles) {
    const EmitterSystemPtr emitter = Emitting(40, 2);
    emitter->SetShape(EmitterShape::Sphere);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    for (const char* spread : {"lifeVariation", "scaleVariation", "speedVariation", "massVariation",
                               "angleVariation", "spinVariation", "colorVariation", "alphaVariation"})
        pm.SetStaticValue(spread, 0.5f);
    pm.SetStaticValue("accelerationVariation", KtVector3_32f(1, 2, 3));
    Key(pm, "speed", 0, 10.0f);
    Key(pm, "speed", 10000, 500.0f);
    DrivenFactory first(emitter), second(emitter);
    first.Run(40, 20000, 20000);
    second.Run(40, 20000, 20000);
    // 40 births a second living 2 seconds on average leave about 80 particles. The lower bound
    // keeps two empty runs from passing as equal.
    ASSERT_GT(first.out.size(), 70u);
    EXPECT_EQ(Fingerprints(first.out), Fingerprints(second.out));
}

// Bounce and friction are percentages limited to 0 to 1, so 150 becomes 1 and -20 becomes 0. Mass
// has a floor of 1, and colour channels are held between 0 and 1. Scale is a percentage too but
// has no such limit: -50 is stored as -0.5.
TEST(Generation, DrawnValuesAreLimitedAndTheUnitsConverted) {
    const EmitterSystemPtr emitter = Emitting(1, 10);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    pm.SetStaticValue("bounce", 150.0f);
    pm.SetStaticValue("friction", -20.0f);
    pm.SetStaticValue("mass", 0.2f);
    pm.SetStaticValue("scale", -50.0f);
    pm.SetStaticValue("angle", 90.0f);
    pm.SetStaticValue("color", kcore::KtColorRGBA_32f{2.0f, 0.5f, -1.0f, 1.0f});
    pm.SetStaticValue("alpha", 3.0f);
    pm.SetStaticValue("applyColor", 0);
    DrivenFactory f(emitter);
    f.Step(0, 1000, 1000);
    ASSERT_EQ(f.out.size(), 1u);
    const Particle& p = *f.out[0];
    EXPECT_EQ(p.Details().Bounce, 1.0f);
    EXPECT_EQ(p.Details().Friction, 0.0f);
    EXPECT_EQ(p.Mass, 1.0f);
    EXPECT_EQ(p.Details().Scale, -0.5f);
    EXPECT_EQ(p.Angle, -90.0f * 0.0174532924f) << "stored negated, in radians";
    EXPECT_EQ(p.Details().Color, (kcore::KtColorRGBA_32f{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(p.Details().ColorMode, 3) << "applyAlpha alone";
    EXPECT_EQ(p.Details().ID.RenderID, emitter->ParticleSystems()[0]->RenderID());
}

// The test replays the attribute stream by hand and compares exact floats. The order is colour,
// alpha, scale, acceleration, centre of mass, orientation, orientation speed, bounce, friction,
// mass, angle, spin and speed, which takes 23 draws. Adding a draw in the middle changes each
// value after it for existing seeds.
TEST(Generation, TheVariationsDrawTheAttributeStreamInTheirFixedOrder) {
    // Every variation set, so that a draw skipped or swapped anywhere moves the values after it.
    const EmitterSystemPtr emitter = Emitting(1, 10);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    pm.SetStaticValue("color", kcore::KtColorRGBA_32f{0.5f, 0.5f, 0.5f, 1.0f});
    pm.SetStaticValue("alpha", 0.5f);
    pm.SetStaticValue("colorVariation", 10.0f);
    pm.SetStaticValue("alphaVariation", 20.0f);
    pm.SetStaticValue("scale", 100.0f);
    pm.SetStaticValue("scaleVariation", 30.0f);
    pm.SetStaticValue("acceleration", KtVector3_32f(0, -10, 0));
    pm.SetStaticValue("accelerationVariation", KtVector3_32f(1, 2, 3));
    pm.SetStaticValue("centerOfMass", KtPoint3_32f(0, 0, 0));
    pm.SetStaticValue("centerOfMassVariation", KtPoint3_32f(4, 5, 6));
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        pm.SetStaticValue((std::string("orientation") + axes[i]).c_str(), 10.0f * float(i + 1));
        // The spreads differ by axis (5, 10 and 15 degrees here, 7, 14 and 21 for the speed), so
        // two swapped axes cannot give the same result.
        pm.SetStaticValue((std::string("orientationVariation") + axes[i]).c_str(), 5.0f * float(i + 1));
        pm.SetStaticValue((std::string("orientationSpeed") + axes[i]).c_str(), 0.0f);
        pm.SetStaticValue((std::string("orientationSpeedVariation") + axes[i]).c_str(), 7.0f * float(i + 1));
    }
    pm.SetStaticValue("bounce", 50.0f);
    pm.SetStaticValue("bounceVariation", 10.0f);
    pm.SetStaticValue("friction", 50.0f);
    pm.SetStaticValue("frictionVariation", 20.0f);
    pm.SetStaticValue("mass", 3.0f);
    pm.SetStaticValue("massVariation", 1.5f);
    pm.SetStaticValue("angle", 0.0f);
    pm.SetStaticValue("angleVariation", 15.0f);
    pm.SetStaticValue("spin", 0.0f);
    pm.SetStaticValue("spinVariation", 25.0f);
    pm.SetStaticValue("speed", 100.0f);
    pm.SetStaticValue("speedVariation", 50.0f);
    // With no share taken from motion, the expected velocity is simply the direction times the
    // drawn speed.
    pm.SetStaticValue("velocityFromMotion", 0.0f);
    DrivenFactory f(emitter);
    f.Step(0, 1000, 1000);
    ASSERT_EQ(f.out.size(), 1u);
    const Particle& p = *f.out[0];

    // This engine must start fresh and be advanced by nothing but the checks below, whose order is
    // part of the test. Moving one of them changes the draws that the later ones receive.
    std::mt19937 stream(p.Seed + 2u);
    const auto r = [&] { return oxel::pyrel::lib::UniformFromOutput(stream(), -1.0f, 1.0f); };
    // x and y are drawn in separate declarators, which run from left to right. Three calls to r()
    // as constructor arguments could be evaluated in any order and mix up the axes.
    const auto w = [&] {
        const float x = r(), y = r();
        return KtVector3_32f(x, y, r());
    };
    const float k = 0.0174532924f;
    const auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // Percent spreads are the property times 0.01f, which is not 0.1f for 10.
    const float colorSpread = 10.0f * 0.01f;
    // The three channels are declared one after another for the same reason: red must take the
    // first draw, green the second and blue the third. Alpha takes the fourth in the check that
    // follows.
    const float red = clamp(0.5f + r() * colorSpread), green = clamp(0.5f + r() * colorSpread),
                blue = clamp(0.5f + r() * colorSpread);
    EXPECT_EQ(p.Details().Color,
              (kcore::KtColorRGBA_32f{red, green, blue, clamp(0.5f + 20.0f * 0.01f * r())}));
    // The percentages are scaled before the draw is applied, giving 1 + 0.3 * r, so between 0.7
    // and 1.3. Regrouping the factors could change the last bit and fail the exact comparison.
    EXPECT_EQ(p.Details().Scale, 100.0f * 0.01f + (30.0f * 0.01f) * r());
    const auto spread = [](const KtVector3_32f& s, const KtVector3_32f& d) {
        return KtVector3_32f(s.x * d.x, s.y * d.y, s.z * d.z);
    };
    EXPECT_TRUE(p.Acceleration.Identical(KtVector3_32f(0, -10, 0) + spread({1, 2, 3}, w())));
    EXPECT_TRUE(p.CenterOfMass.Identical(spread({4, 5, 6}, w())));
    // The base angles are negated and turned into radians, while the spreads are converted but
    // keep their sign. A positive draw on X therefore moves -10 degrees towards -5.
    EXPECT_TRUE(p.Orientation.Identical(KtVector3_32f(-10.0f * k, -20.0f * k, -30.0f * k) +
                                        spread({5.0f * k, 10.0f * k, 15.0f * k}, w())));
    EXPECT_TRUE(p.OrientationSpeed.Identical(KtVector3_32f(-0.0f, -0.0f, -0.0f) +
                                             spread({7.0f * k, 14.0f * k, 21.0f * k}, w())));
    EXPECT_EQ(p.Details().Bounce, 0.5f + 10.0f * 0.01f * r());
    EXPECT_EQ(p.Details().Friction, 0.5f + 20.0f * 0.01f * r());
    // Mass is used as given, without the factor 0.01 of bounce and friction: 3 with a spread of
    // 1.5 gives 1.5 to 4.5, above the floor of 1.
    EXPECT_EQ(p.Mass, 3.0f + 1.5f * r());
    EXPECT_EQ(p.Angle, -0.0f + 15.0f * k * r());
    EXPECT_EQ(p.Spin, -0.0f + 25.0f * k * r());
    // Speed takes the last draw checked here, so this line also fails if an earlier attribute used
    // one draw too many or too few.
    EXPECT_TRUE(p.Velocity.Identical(p.Direction * (100.0f + 50.0f * r())));
}

// The strip is 12 pixels wide with 4 elements, so an element is 12 / 4 = 3 pixels wide and covers
// 0.25 of the texture coordinates. The same file is added twice to tell sharing by texture from
// sharing by path text.
TEST(Generation, ATextureIsPickedWithItsElementAndItsPathIsShared) {
    QTemporaryDir dir;
    const QString file = WhitePng(dir, "strip.png", 12, 3);
    ASSERT_FALSE(file.isEmpty());
    ProjectTextureImageCache cache;
    const EmitterSystemPtr emitter = Emitting(10, 10);
    const ParticleSystemPtr& system = emitter->ParticleSystems()[0];
    system->TextureList()->AddTexture(PyrelTexture::Create(file.toStdWString(), cache, 4, false));
    system->TextureList()->AddTexture(PyrelTexture::Create(file.toStdWString(), cache, 4, false));

    // Generate is called directly with this context so that the shared paths it gathered can be
    // counted afterwards.
    oxel::pyrel::detail::GenerationContext context;
    DrivenFactory f(emitter);
    const oxel::pyrel::lib::SimulationTimes times{1000, 1000, 0, 1000, 2000, 1000, 0, 1000, 2000};
    f.carrier->Time = 1000;
    f.carrier->TimeStep = 1000;
    f.factory->Generate(times, nullptr, nullptr, f.out, context);
    ASSERT_EQ(f.out.size(), 10u);
    std::set<const std::wstring*> storage;
    for (const ParticlePtr& p : f.out) {
        EXPECT_EQ(p->Details().TexturePath.str(), file.toStdWString());
        EXPECT_EQ(p->Details().TextureElementWidth, 3.0f);
        EXPECT_EQ(p->Details().TextureElementHeight, 3.0f);
        EXPECT_EQ(p->Details().TextureCoordinateMax.x - p->Details().TextureCoordinateMin.x, 0.25f);
        // The addresses are collected, not the texts, since both textures have equal path strings
        // and comparing text would not reveal copies.
        storage.insert(&p->Details().TexturePath.str());
    }
    // An upper bound is used because all ten particles may happen to pick the same texture,
    // whereas the context holds one entry for each of the two textures.
    EXPECT_LE(storage.size(), 2u) << "one shared path per texture";
    EXPECT_EQ(context.paths.size(), 2u);
}

TEST(Generation, ParticlesMadeOnManyThreadsKeepTheirSystemAndPathAliveAndLetThemGoWithTheLast) {
    QTemporaryDir dir;
    const QString file = WhitePng(dir, "dot.png", 4, 4);
    ASSERT_FALSE(file.isEmpty());
    ProjectTextureImageCache cache;
    std::vector<ParticlePtr> particles;
    // The weak pointer lets the test watch the system without keeping it alive. The particle
    // vector is declared outside the block so that it outlives the emitter.
    std::weak_ptr<ParticleSystem> system;
    {
        EmitterSystemPtr emitter = Emitting(5000, 10);
        system = emitter->ParticleSystems()[0];
        system.lock()->TextureList()->AddTexture(PyrelTexture::Create(file.toStdWString(), cache, 1, false));
        tbb::global_control control(tbb::global_control::max_allowed_parallelism, 16);
        oxel::pyrel::detail::GenerationContext context;
        DrivenFactory f(emitter);
        const oxel::pyrel::lib::SimulationTimes times{1000, 1000, 0, 1000, 2000, 1000, 0, 1000, 2000};
        f.carrier->Time = 1000;
        f.carrier->TimeStep = 1000;
        f.factory->Generate(times, nullptr, nullptr, particles, context);
        // The emitter, its factory and the step's shared paths go; the particles stay.
        f.carrier->Details().Emitter.reset();
    }
    ASSERT_EQ(particles.size(), 5000u);
    ASSERT_FALSE(system.expired()) << "the particles hold their system";
    for (const ParticlePtr& p : particles) {
        // The lock gives a temporary owner that is gone at the end of the statement, so it does
        // not disturb the expiry checks below.
        ASSERT_EQ(p->System.get(), system.lock().get());
        ASSERT_EQ(p->Details().TexturePath.str(), file.toStdWString());
    }
    // Dropping 4990 of the 5000 particles must not release the system, as the remaining ten still
    // own it. The check after clear() then shows that nothing else held on to it.
    particles.resize(10);
    EXPECT_FALSE(system.expired());
    particles.clear();
    EXPECT_TRUE(system.expired()) << "the last particle lets its system go";
}

TEST(Generation, CarriedEmittersTakeTheCarriersScaleAndDirection) {
    // A carrier at rest at the origin, heading along +x, whose free emitter system sits 10 along z.
    const ParticleSystemPtr carrierSystem = ParticleSystem::CreateFreeEmitters();
    PropertyManager& carrierProperties = carrierSystem->Animation();
    carrierProperties.SetStaticValue("scale", 50.0f);
    carrierProperties.SetStaticValue("scaleOverlife", 4.0f);
    const EmitterSystemPtr& freeSystem = carrierSystem->FreeEmitterSystem();
    freeSystem->Shape()->Animation().SetStaticValue("position", KtPoint3_32f(0, 0, 10));
    PropertyManager& child = freeSystem->ParticleSystems()[0]->Animation();
    child.SetStaticValue("scale", 80.0f);
    child.SetStaticValue("particlesPerSecond", 1.0f);

    // The alignment flag lives on the shared carrier system, so it is set anew for each call. Each
    // call also builds a new carrier and emitter, which keeps the birth count of one case from
    // affecting the next.
    const auto birthFrom = [&](bool aligned, const KtVector3_32f& heading = KtVector3_32f(1, 0, 0)) {
        carrierProperties.SetStaticValue("alignToFreeEmitter", aligned);
        auto carrier = std::make_shared<Particle>();
        carrier->System = carrierSystem;
        carrier->Life = 0.25;
        // Current and previous direction are set alike, so the carrier has a steady heading over
        // the step.
        carrier->Direction = carrier->PreviousDirection = heading;
        carrier->Details().Emitter = std::make_shared<Emitter>(freeSystem, carrier, 0.0, Emitter::Free);
        carrier->Time = 1000;
        carrier->TimeStep = 1000;
        std::vector<ParticlePtr> out;
        const oxel::pyrel::lib::SimulationTimes times{1000, 1000, 0, 1000, 2000, 1000, 0, 1000, 2000};
        carrier->Details().Emitter->Factories[0]->Generate(times, nullptr, nullptr, out);
        EXPECT_EQ(out.size(), 1u);
        // ASSERT macros cannot be used in a lambda that returns a value, so at() throws if there
        // was no birth instead of reading past the end.
        return out.at(0);
    };
    const ParticlePtr plain = birthFrom(false);
    // The child's 80 percent is multiplied by the carrier's 50 percent and by its scale over life,
    // which is a plain factor: 0.8 * 0.5 * 4 = 1.6.
    EXPECT_EQ(plain->Details().Scale, 80.0f * 0.01f * 0.5f * 4.0f);
    EXPECT_TRUE(plain->Position == KtPoint3_32f(0, 0, 10));
    // Turned onto the heading about the carrier: a heading along -z has no rotation axis and gives
    // the mirror image, one along +z leaves the emitter as it is.
    struct Row {
        KtVector3_32f heading;
        KtPoint3_32f expected;
    };
    // The offset of 10 along z is turned onto the heading and keeps its length: headings of length
    // 2 and 3 still give a distance of 10.
    for (const Row& row : {Row{{1, 0, 0}, {10, 0, 0}}, Row{{0, 0, -1}, {0, 0, -10}},
                           Row{{0, 0, 2}, {0, 0, 10}}, Row{{0, -3, 0}, {0, -10, 0}}}) {
        const ParticlePtr aligned = birthFrom(true, row.heading);
        EXPECT_TRUE(aligned->Position == row.expected)
            << row.heading.x << " " << row.heading.y << " " << row.heading.z << ": " << aligned->Position.x
            << " " << aligned->Position.y << " " << aligned->Position.z;
    }
}

TEST(Generation, SwitchKeysHoldTillTheNextKeyAndTheFirstHoldsBeforeIt) {
    // Keys at negative times count as any other (the sparks switch at -160 and -40 ms).
    const EmitterSystemPtr emitter = Emitting(10, 1);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    Key(pm, "active", -160, true);
    Key(pm, "active", -40, false);
    Key(pm, "active", 1500, true);
    DrivenFactory f(emitter);
    struct Row {
        double time;
        bool active;
    };
    // Times are truncated towards zero before the keys are searched. So -40.5 reads the key at -40
    // and is off, while -41 still holds the value from -160, and 1499.9 is read at 1499, before
    // the switch to on at 1500.
    for (const Row& row : {Row{-1000, true}, Row{-160, true}, Row{-41, true}, Row{-40.5, false},
                           Row{0, false}, Row{1499.9, false}, Row{1500, true}, Row{9000, true}})
        EXPECT_EQ(f.factory->IsActive(row.time), row.active) << row.time;
    // The emitter system's own switch is read as well, by the same rule.
    Key(emitter->Animation(), "active", 2000, false);
    Key(emitter->Animation(), "active", 3000, true);
    // Both switches must be on. At 1600 the particle system is on, but the emitter's first key, at
    // 2000, is off and holds backwards, so the result is off.
    for (const Row& row : {Row{1600, false}, Row{2500, false}, Row{9000, true}})
        EXPECT_EQ(f.factory->IsActive(row.time), row.active) << "emitter " << row.time;
}

TEST(Generation, AnExpiredCarrierEmitsNothing) {
    DrivenFactory f(Emitting(100, 1));
    const ParticleFactoryPtr factory = f.factory;
    // The factory outlives its carrier here. Generate must notice that before counting births, as
    // a rate of 100 over this one-second step would otherwise move the count off 0.
    f.carrier.reset();
    std::vector<ParticlePtr> out;
    const oxel::pyrel::lib::SimulationTimes times{1000, 1000, 0, 1000, 2000, 1000, 0, 1000, 2000};
    factory->Generate(times, nullptr, nullptr, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(factory->emittedCount, 0);
    EXPECT_FALSE(factory->IsActive(1000));
}

TEST(Generation, BirthsBeyondTheBudgetsAreCutNotPostponed) {
    // A rate far beyond the step budget, with particles that die at once: only the budget's births
    // are worked out, the count moves on in full.
    const EmitterSystemPtr emitter = Emitting(1e10f, 0);
    oxel::pyrel::detail::GenerationContext context;
    DrivenFactory f(emitter);
    f.carrier->Time = 1000;
    f.carrier->TimeStep = 1000;
    const oxel::pyrel::lib::SimulationTimes times{1000, 1000, 0, 1000, 2000, 1000, 0, 1000, 2000};
    f.factory->Generate(times, nullptr, nullptr, f.out, context);
    EXPECT_TRUE(f.out.empty());
    // The serial advances by the births worked out, so it stops at the step budget.
    EXPECT_EQ(f.factory->serial, std::uint64_t(oxel::pyrel::detail::kBirthBudgetPerStep));
    // The count of 1e10 does not fit in 32 bits, hence the 64-bit type. Because it moves on in
    // full, the next step does not try to make up for the births that were cut.
    EXPECT_EQ(f.factory->emittedCount, std::int64_t(1e10));
    EXPECT_TRUE(context.birthsCut);

    // No room left in the effect: births are dropped.
    DrivenFactory g(Emitting(10, 10));
    // A new context is needed, since the first one already has its birthsCut flag set and that
    // flag is checked again below.
    oxel::pyrel::detail::GenerationContext full;
    full.liveRoom = 3;
    g.carrier->Time = 1000;
    g.carrier->TimeStep = 1000;
    g.factory->Generate(times, nullptr, nullptr, g.out, full);
    // Ten births are due and three fit. The two limits report separately: running out of room sets
    // liveCut and leaves birthsCut alone.
    EXPECT_EQ(g.out.size(), 3u);
    EXPECT_TRUE(full.liveCut);
    EXPECT_FALSE(full.birthsCut);
}

} // namespace
} // namespace pyreltest
