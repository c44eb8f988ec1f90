// The library's exported self-test suites, one parameterised case per exported function, so that
// each shows by its own name.

#include <pyrel/test/EmitterTest.h>
#include <pyrel/test/ParticleFactoryTest.h>
#include <pyrel/test/ParticleHelperTest.h>
#include <pyrel/test/ParticleTest.h>
#include <pyrel/test/SimulationHelperTest.h>

#include "test/SelfTestSupport.h"

#include <pyrel/ParticleSystem.h>

#include <gtest/gtest.h>

#include <string>

namespace pyreltest {
namespace {

using namespace oxel::pyrel::test;

// Ties names to static bool functions and runs them through one parameterised body. Each table
// below becomes a set of cases: ValuesIn copies its rows, Passes calls the row's function and
// expects true, and CaseName turns the row's name into the last part of the test's name. The five
// instantiations share the SelfTests fixture and differ in prefix and table, so a new function
// needs just a new row. A separate plain test at the end checks CheckGeneratedCount, adding
// factories step by step to one emitter system, so its blocks depend on their order.
struct SelfTest {
    // Ends up in the gtest name, so it may hold only ASCII letters, digits and underscores, and
    // must be unique within its table. The same name in two tables is fine, as with "Create",
    // because the prefixes differ.
    const char* name;
    // A plain function pointer without arguments: the exported function sets up its own data and
    // reports nothing but pass or fail.
    bool (*run)();
};

// A function runs only if it has a row here; nothing discovers the exported functions by itself.
const SelfTest kParticleTest[] = {
    {"Create", &ParticleTest::Create},
    {"SimulationState", &ParticleTest::SimulationState},
    {"MotionBlur", &ParticleTest::MotionBlur},
};

const SelfTest kParticleHelperTest[] = {
    {"CalculateAngle", &ParticleHelperTest::CalculateAngle},
    {"CalculateMotionBlurAngle", &ParticleHelperTest::CalculateMotionBlurAngle},
    {"CalculateCenterOfMass", &ParticleHelperTest::CalculateCenterOfMass},
    {"CalculatePreviousCenterOfMass", &ParticleHelperTest::CalculatePreviousCenterOfMass},
    {"CalculateMotionBlurCenterOfMass", &ParticleHelperTest::CalculateMotionBlurCenterOfMass},
    {"CalculateScale", &ParticleHelperTest::CalculateScale},
    {"CalculateMotionBlurScale", &ParticleHelperTest::CalculateMotionBlurScale},
    {"CalculateOrientation", &ParticleHelperTest::CalculateOrientation},
    {"CalculatePreviousOrientation", &ParticleHelperTest::CalculatePreviousOrientation},
    {"CalculateMotionBlurOrientation", &ParticleHelperTest::CalculateMotionBlurOrientation},
    {"CurrentMatrix", &ParticleHelperTest::CurrentMatrix},
    {"PreviousMatrix", &ParticleHelperTest::PreviousMatrix},
};

const SelfTest kEmitterTest[] = {
    {"CreateFree", &EmitterTest::CreateFree},
    {"CreateFixed", &EmitterTest::CreateFixed},
};

const SelfTest kParticleFactoryTest[] = {
    {"Create", &ParticleFactoryTest::Create},
    {"GenerateWithoutCulling", &ParticleFactoryTest::GenerateWithoutCulling},
    {"GenerateWithCulling", &ParticleFactoryTest::GenerateWithCulling},
    {"ParticleSystemActive", &ParticleFactoryTest::ParticleSystemActive},
    {"EmitterSystemActive", &ParticleFactoryTest::EmitterSystemActive},
    {"FreeEmitterActive", &ParticleFactoryTest::FreeEmitterActive},
};

// The underscores in these names are accepted by gtest in parameter names; a dash or a space would
// be refused when the cases are registered.
const SelfTest kSimulationHelperTest[] = {
    {"UpdateParticle_Velocity", &SimulationHelperTest::UpdateParticle_Velocity},
    {"UpdateParticle_Acceleration", &SimulationHelperTest::UpdateParticle_Acceleration},
    {"UpdateParticle_NoMovement", &SimulationHelperTest::UpdateParticle_NoMovement},
    {"UpdateParticle_Times", &SimulationHelperTest::UpdateParticle_Times},
    {"UpdateParticleAge", &SimulationHelperTest::UpdateParticleAge},
    {"UpdateParticle_Angle", &SimulationHelperTest::UpdateParticle_Angle},
    {"UpdateParticle_Orientation", &SimulationHelperTest::UpdateParticle_Orientation},
    {"UpdateParticle_AccelerationOverlife", &SimulationHelperTest::UpdateParticle_AccelerationOverlife},
    {"UpdateParticle_SpeedOverlife", &SimulationHelperTest::UpdateParticle_SpeedOverlife},
    {"UpdateParticle_OrientationSpeedOverlife",
     &SimulationHelperTest::UpdateParticle_OrientationSpeedOverlife},
    {"UpdateParticle_SpinOverlife", &SimulationHelperTest::UpdateParticle_SpinOverlife},
    {"UpdateParticle_Force", &SimulationHelperTest::UpdateParticle_Force},
    {"UpdateParticle_MultipleForces", &SimulationHelperTest::UpdateParticle_MultipleForces},
    {"UpdateParticle_ForceAndDeflector", &SimulationHelperTest::UpdateParticle_ForceAndDeflector},
    {"UpdateParticle_DeflectorMaximumBounce", &SimulationHelperTest::UpdateParticle_DeflectorMaximumBounce},
    {"UpdateParticle_DeflectorBounceAndFriction",
     &SimulationHelperTest::UpdateParticle_DeflectorBounceAndFriction},
    {"UpdateParticle_DeflectorMaximumFriction",
     &SimulationHelperTest::UpdateParticle_DeflectorMaximumFriction},
};

class SelfTests : public testing::TestWithParam<SelfTest> {};

TEST_P(SelfTests, Passes) {
    // The result is a bare bool, so a failure shows which case failed but not which comparison
    // inside it.
    EXPECT_TRUE(GetParam().run());
}

// Without this generator gtest would number the cases 0, 1, 2 and so on, and inserting a row would
// rename those after it.
std::string CaseName(const testing::TestParamInfo<SelfTest>& info) {
    return info.param.name;
}

// The first argument is the prefix, so the first row shows as
// ParticleTest/SelfTests.Passes/Create. Prefixes must differ among the instantiations of one
// fixture.
INSTANTIATE_TEST_SUITE_P(ParticleTest, SelfTests, testing::ValuesIn(kParticleTest), CaseName);
INSTANTIATE_TEST_SUITE_P(ParticleHelperTest, SelfTests, testing::ValuesIn(kParticleHelperTest), CaseName);
INSTANTIATE_TEST_SUITE_P(EmitterTest, SelfTests, testing::ValuesIn(kEmitterTest), CaseName);
INSTANTIATE_TEST_SUITE_P(ParticleFactoryTest, SelfTests, testing::ValuesIn(kParticleFactoryTest), CaseName);
INSTANTIATE_TEST_SUITE_P(SimulationHelperTest, SelfTests, testing::ValuesIn(kSimulationHelperTest), CaseName);

// The count check behind ParticleFactoryTest::Create: which factory it asks, and its failures.
TEST(CheckGeneratedCount, AsksTheFirstFreeEmitterElseTheFirstSystemAndFailsWithoutEither) {
    // Hands back the handle it was given, so that a system can be created, given its rate and
    // added in one expression.
    const auto rate = [](const oxel::pyrel::ParticleSystemPtr& system, float perSecond) {
        system->Animation().SetStaticValue("particlesPerSecond", perSecond);
        return system;
    };
    const oxel::pyrel::EmitterSystemPtr emitter = PointEmitterSystem();
    struct Row {
        std::int32_t expected;
        bool passes;
    };
    // Expecting 0 fails as well: with no factory to ask, there is no count that a zero could
    // match.
    for (const Row& row : {Row{0, false}, Row{5, false}})
        EXPECT_EQ(CheckGeneratedCount(emitter, 0, 1000, row.expected), row.passes) << "no factory";

    // Five per second over 0 to 1000 ms makes 5 particles. The neighbours 4 and 6 fail, so the
    // comparison is exact, and -5 shows that the sign counts.
    emitter->AddParticleSystem(rate(oxel::pyrel::ParticleSystem::Create(), 5.0f));
    for (const Row& row : {Row{5, true}, Row{4, false}, Row{6, false}, Row{-5, false}})
        EXPECT_EQ(CheckGeneratedCount(emitter, 0, 1000, row.expected), row.passes) << row.expected;

    // The system with rate 5 is still there. That 50 now passes and 5 fails shows that the free
    // emitter is asked in its place, not in addition to it, which would give 55.
    emitter->AddFreeEmitter(rate(oxel::pyrel::ParticleSystem::CreateFreeEmitters(), 50.0f));
    for (const Row& row : {Row{50, true}, Row{5, false}})
        EXPECT_EQ(CheckGeneratedCount(emitter, 0, 1000, row.expected), row.passes) << "free " << row.expected;
}

} // namespace
} // namespace pyreltest
