/*
 * Checks how many particles a factory makes, and when, by stepping an emitter particle through
 * time. Run does the driving: it sets a static rate and life, makes a new emitter particle and
 * calls Generate step by step, and CountCheck and BirthTimeCheck judge the collected result.
 * Create instead keys its rates and leaves the counting to CheckGeneratedCount. Times are in
 * milliseconds, rates per second and lives in seconds. Settings stay on the emitter system between
 * runs, so the order of the checks matters once a switch is changed.
 */
#include <pyrel/test/ParticleFactoryTest.h>

#include "SelfTestSupport.h"

#include <pyrel/Emitter.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleFactory.h>
#include <pyrel/lib/SimulationTimes.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace oxel::pyrel::test {

namespace {

// The particles of a run of steps of length step up to end, from a fresh emitter particle made at 0
// whose tested factory is driven with the emitter system's first systems set to rate and life. Empty
// when a listed system is missing or there is no factory; ok tells.
std::vector<ParticlePtr> Run(const EmitterSystemPtr& emitter, float rate, float life, double end, double step,
                             bool& ok) {
    // Stays false on the early returns, which tells a failed setup from a run that rightly made no
    // particles.
    ok = false;
    for (const ParticleSystemPtrList* list : {&emitter->ParticleSystems(), &emitter->FreeEmitters()}) {
        if (list->Count() == 0)
            continue;
        const ParticleSystemPtr& first = (*list)[0];
        if (!first)
            return {};
        first->Animation().SetStaticValue("particlesPerSecond", rate);
        first->Animation().SetStaticValue("life", life);
    }
    const auto particle = std::make_shared<Particle>();
    particle->Details().Emitter = std::make_shared<Emitter>(emitter, particle, 0.0, Emitter::Fixed);
    const Emitter& e = *particle->Details().Emitter;
    // Free emitters win when both kinds exist. Index 0 is taken because the loop above set the
    // rate and life on the first system of each list.
    const ParticleFactoryPtr factory = e.FreeEmitterFactories.Count() > 0 ? e.FreeEmitterFactories[0]
                                       : e.Factories.Count() > 0          ? e.Factories[0]
                                                                          : nullptr;
    if (!factory)
        return {};
    std::vector<ParticlePtr> out;
    // A step that does not divide end stops short of it: 73 in 14000 makes 191 steps and ends at
    // 13943.
    for (double t = step; t <= end; t += step) {
        // Has to precede the new Time, or the end of the last step would be lost.
        particle->PreviousTime = particle->Time;
        particle->Time = t;
        particle->TimeStep = step;
        // The step is passed twice with equal values: for step 40 the first call gets 0, 40 and 80
        // in both sets.
        const lib::SimulationTimes times{end, step, t - step, t, t + step, step, t - step, t, t + step};
        factory->Generate(times, nullptr, nullptr, out);
    }
    ok = true;
    return out;
}

bool CountCheck(const EmitterSystemPtr& emitter, float rate, float life, double end, double step,
                long expected) {
    bool ok = false;
    const std::vector<ParticlePtr> out = Run(emitter, rate, life, end, step, ok);
    // One particle either way is accepted, as a birth due right at the end of the run may fall on
    // either side of it.
    return ok && std::labs(static_cast<long>(out.size()) - expected) <= 1;
}

std::vector<double> ExpectedTimes(float rate, double end) {
    std::vector<double> times;
    // The interval between births, which is also the first birth time, as nothing is due at 0.
    // Rate 2.5 gives 400, 800 and so on up to 14000, 35 births.
    const double c = 1000.0 / double(rate);
    for (double t = c; t <= end; t += c)
        times.push_back(t);
    return times;
}

bool BirthTimeCheck(const EmitterSystemPtr& emitter, float rate, float life, double end, double step) {
    bool ok = false;
    const std::vector<ParticlePtr> out = Run(emitter, rate, life, end, step, ok);
    if (!ok)
        return false;
    const std::vector<double> expected = rate > 0.0f ? ExpectedTimes(rate, end) : std::vector<double>();
    // With step 73 the birth due at 14000 lies after the last step at 13943, so 34 against 35 must
    // pass.
    if (std::labs(static_cast<long>(out.size()) - static_cast<long>(expected.size())) > 1)
        return false;
    // Compares the births both lists have. The negated test also fails a birth time that is not a
    // number.
    for (std::size_t i = 0; i < out.size() && i < expected.size(); ++i)
        if (!(std::fabs(out[i]->BirthTime - expected[i]) <= 1e-5))
            return false;
    return true;
}

// An emitter system holding one new particle system, its holder set.
EmitterSystemPtr WithOneSystem() {
    const EmitterSystemPtr emitter = PointEmitterSystem();
    if (!emitter || !AppendSystem(emitter, false, ParticleSystem::Create(), true))
        return nullptr;
    return emitter;
}

// Rate, life, step: the count before any switch, none with the switch off, and the count of the
// keyed switch over its end.
bool GateChecks(const EmitterSystemPtr& emitter, project::PropertyManager& switches, float rate, double end,
                long expected, std::initializer_list<std::pair<int, bool>> keys, double keyedEnd) {
    if (!CountCheck(emitter, rate, 10.0f, end, 40.0, expected))
        return false;
    // The plain count above has to come first, because this value stays on the system for later
    // runs.
    switches.SetStaticValue("active", false);
    if (!CountCheck(emitter, rate, 10.0f, end, 40.0, 0))
        return false;
    // The keys must override the static false set above, otherwise the last count would find
    // nothing.
    for (const auto& [time, on] : keys)
        switches.SetKeyFrame("active", time, on);
    return CountCheck(emitter, rate, 10.0f, keyedEnd, 40.0, expected);
}

} // namespace

bool ParticleFactoryTest::Create() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter)
        return false;
    // Keys each rate twice, a second apart, so that it is constant over the window tested: a over
    // 0 to 1000, b over 2000 to 3000, c over 4000 to 5000. The count in a window then equals the
    // rate.
    const auto keyRates = [](const ParticleSystemPtr& system, float a, float b, float c) {
        project::PropertyManager& p = system->Animation();
        int time = 0;
        for (const float rate : {a, a, b, b, c, c}) {
            p.SetKeyFrame("particlesPerSecond", time, rate);
            time += 1000;
        }
    };
    keyRates(emitter->ParticleSystems()[0], 5.0f, 10.0f, 20.0f);
    if (!CheckGeneratedCount(emitter, 0, 1000, 5) || !CheckGeneratedCount(emitter, 2000, 3000, 10) ||
        !CheckGeneratedCount(emitter, 4000, 5000, 20))
        return false;

    // Leaves the free emitters as the sole source of the counts below.
    emitter->SetParticleSystems({});
    if (!AppendSystem(emitter, true, ParticleSystem::CreateFreeEmitters(), false))
        return false;
    keyRates(emitter->FreeEmitters()[0], 50.0f, 5.0f, 25.0f);
    return CheckGeneratedCount(emitter, 0, 1000, 50) && CheckGeneratedCount(emitter, 2000, 3000, 5) &&
           CheckGeneratedCount(emitter, 4000, 5000, 25);
}

bool ParticleFactoryTest::GenerateWithoutCulling() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter || emitter->ParticleSystems().Count() != 1 || !emitter->ParticleSystems()[0])
        return false;
    struct Row {
        float rate;
        double end;
        double steps[3];
    };
    const Row rows[] = {
        {0.0f, 2000, {10, 100, 40}},
        {0.5f, 20000, {10, 400, 85}},
        {2.5f, 14000, {50, 100, 73}},
        {173.3257f, 14300, {10, 100, 20}},
    };
    // A life of 30 seconds outlasts the longest run, 20 seconds, so no particle expires and every
    // birth can be compared.
    for (const Row& row : rows)
        for (const double step : row.steps)
            if (!BirthTimeCheck(emitter, row.rate, 30.0f, row.end, step))
                return false;
    return true;
}

bool ParticleFactoryTest::GenerateWithCulling() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter)
        return false;
    struct Row {
        float rate, life;
        double end;
        double steps[3];
        long expected;
    };
    // The runs outlast the lives, so the expected count is about rate times life, not rate times
    // run length: 30 a second living 3 seconds gives 90, where 7 seconds of births would be 210.
    const Row rows[] = {
        {0.0f, 1.0f, 100000, {100, 10, 25}, 0},
        {0.5f, 1.0f, 10000, {100, 10, 40}, 1},
        {1.0f, 1.0f, 10000, {200, 50, 25}, 1},
        {30.0f, 3.0f, 7000, {100, 10, 25}, 90},
    };
    for (const Row& row : rows)
        for (const double step : row.steps)
            if (!CountCheck(emitter, row.rate, row.life, row.end, step, row.expected))
                return false;
    return true;
}

bool ParticleFactoryTest::ParticleSystemActive() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter)
        return false;
    // On from 2000 to 3000 within a run of 3000: one second at 20 a second gives the same 20 as
    // the plain run.
    return GateChecks(emitter, emitter->ParticleSystems()[0]->Animation(), 20.0f, 1000, 20,
                      {{0, false}, {2000, true}, {3000, false}}, 3000);
}

bool ParticleFactoryTest::EmitterSystemActive() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter)
        return false;
    // The same pattern on the emitter system's own switch: on for the second half of 2000, so 10
    // again.
    return GateChecks(emitter, emitter->Animation(), 10.0f, 1000, 10,
                      {{0, false}, {1000, true}, {2000, false}}, 2000);
}

bool ParticleFactoryTest::FreeEmitterActive() {
    const EmitterSystemPtr emitter = WithOneSystem();
    if (!emitter)
        return false;
    emitter->SetParticleSystems({});
    if (!AppendSystem(emitter, true, ParticleSystem::CreateFreeEmitters(), false))
        return false;
    // Here the switch starts on and goes off at 1000, which gives 50 in the first second. The key
    // at 2000 falls on the end of the run.
    return GateChecks(emitter, emitter->FreeEmitters()[0]->Animation(), 50.0f, 1000, 50,
                      {{0, true}, {1000, false}, {2000, true}}, 2000);
}

} // namespace oxel::pyrel::test
