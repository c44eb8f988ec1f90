/*
 * Self-tests that step a particle through simulated time and compare its motion, rotation, times
 * and age with values worked out here. Most cases set up a Frame, give its particle a start state
 * and let Frame::Steps call SimulationHelper::UpdateParticle up to 1000 ms, checking each step
 * against a copy taken just before it. As the runs cover one second, a constant rate per second
 * also gives the total change. Over-life factors come from curves on the particle system, while
 * forces and deflectors come from the frame's lists.
 */
#include <pyrel/test/SimulationHelperTest.h>

#include "SelfTestSupport.h"
#include "Simulation.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/SimulationHelper.h>

#include <project/AbstractExpressionEngine.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <functional>
#include <initializer_list>

namespace oxel::pyrel::test {

namespace {

// One particle of a new particle system, with the case's forces and deflectors.
struct Frame {
    // Shared by all particles the frame makes, so curves keyed once still apply after NewParticle.
    ParticleSystemPtr system;
    ParticlePtr particle;
    ForcePtrList forces;
    DeflectorPtrList deflectors;

    bool Make() {
        system = ParticleSystem::Create();
        if (!system)
            return false;
        return NewParticle();
    }
    // Replaces the particle and keeps the system, forces and deflectors. References to the old
    // particle must not be used afterwards, which is why the cases take theirs again after each
    // call.
    bool NewParticle() {
        particle = std::make_shared<Particle>();
        if (!particle)
            return false;
        // The link through which the particle reaches the curves set with Key.
        particle->System = system;
        return true;
    }
    void Key(const char* curve, int time, float value) {
        system->Animation().SetKeyFrame(curve, time, value);
    }
    float Curve(const char* name, int time) const {
        std::shared_ptr<project::AbstractExpressionEngine> engine;
        // This form of boost::get throws when the value is not a float, so a curve of another type
        // ends the test with an exception and not with false.
        return boost::get<float>(system->Animation().ValueAtTime(name, time, engine, nullptr));
    }
    // Steps t = t0, t0 + dt, ... up to 1000 ms, with check run around each update (given the
    // particle as it was before); false at the first check that fails.
    bool Steps(double t0, double dt, const std::function<bool(const Particle& before)>& check) {
        // The update gets a time and no step length, and derives the step from the particle's own
        // Time. A new particle stands at 0, so t0 has to equal dt for the first step to be as long
        // as the rest. Steps of 40 make 25 updates and steps of 20 make 50, and both land exactly
        // on 1000.
        for (double t = t0; t <= 1000.0; t += dt) {
            // Deflector shapes are brought to time t before the particle is tested against them at
            // that time.
            for (const DeflectorPtr& deflector : deflectors)
                deflector->Shape()->Update(nullptr, nullptr, t);
            // A copy, because the update changes the particle in place and the check needs both
            // sides of the step.
            const Particle before = *particle;
            SimulationHelper::UpdateParticle(deflectors, forces, particle, t, t);
            if (!check(before))
                return false;
        }
        return true;
    }
};

KtPoint3_32f Plus(const KtPoint3_32f& p, const KtVector3_32f& v) {
    return KtPoint3_32f(p.x + v.x, p.y + v.y, p.z + v.z);
}

// v' = v + a dt, p' = p + v' dt: the step that the case expects.
bool Integrated(const Particle& before, const Particle& after, const KtVector3_32f& a, float dt) {
    // The position moves with the new velocity, not the old one. From rest with a = -10 and dt =
    // 0.02, the first step gives v = -0.2 and a move of -0.004, where the old velocity would give
    // no move. Times are in milliseconds, but dt here is in seconds.
    const KtVector3_32f v = before.Velocity + a * dt;
    return Close(after.Velocity, v) && Close(after.PreviousPosition, before.Position) &&
           Close(after.Position, Plus(before.Position, v * dt));
}

// For cases that start at the origin at rest, where rotation alone may change.
bool Unmoved(const Particle& p) {
    return IsZero(p.Velocity) && IsZero(p.PreviousPosition) && IsZero(p.Position);
}

// The over-life cases run once at Life 0 and once at Life 0.5, each with a new particle.
bool AtBothLives(Frame& f, const std::function<bool(double life, int curveTime)>& run) {
    // The curve time is Life x 1000, so 0 and 0.5 fall on the keys at 0 and 500 and no value
    // between keys is needed. A new particle per run puts Time back to 0; the one from the run
    // before stands at 1000.
    for (const auto& [life, time] : {std::pair{0.0, 0}, {0.5, 500}}) {
        if (!f.NewParticle())
            return false;
        f.particle->Life = life;
        if (!run(life, time))
            return false;
    }
    return true;
}

// The force law's vector for one force, asked once before the loop as the update will ask it.
KtVector3_32f ForceOf(const Force& force) {
    // Asked at the origin, though the particle is elsewhere and moving. One answer can serve every
    // step only for a law that gives the same vector at any place and time, as these cases expect
    // of a directional force with a global collider.
    return force.Strategy()->Force(KtPoint3_32f(0, 0, 0), force.Shape(), 1, 0.0);
}

// Mass must not be 0 here, and it is 0 in a new particle, so callers set it before the call. They
// also set the start acceleration first, since it is read once, before the steps.
bool ForceSteps(Frame& f, const KtVector3_32f& sum) {
    const KtVector3_32f set = f.particle->Acceleration;
    const float mass = f.particle->Mass;
    // Forces are divided by the mass but the particle's own acceleration is not: mass 5 adds a
    // fifth of the sum and mass 0.5 adds double.
    const KtVector3_32f a = set + KtVector3_32f(sum.x / mass, sum.y / mass, sum.z / mass);
    return f.Steps(40, 40, [&](const Particle& before) {
        // Acceleration has to keep its set value after each update. If the force share were
        // written back into it, it would pile up from step to step.
        return Close(f.particle->Acceleration, set) && Integrated(before, *f.particle, a, 0.04f);
    });
}

// The common frame of the deflector cases: one cuboid deflector at the origin, stepped 25 times.
bool DeflectorCase(bool withForce, const KtVector3_32f& velocity, const KtPoint3_32f& position, float bounce,
                   float friction, float mass, const std::function<bool(const Particle&)>& atEnd) {
    Frame f;
    if (!f.Make())
        return false;
    if (withForce) {
        const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        if (!force)
            return false;
        f.forces.Append(force);
    }
    const DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
    if (!deflector)
        return false;
    // The deflector is initialized for time 0 before Steps updates its shape for the first time at
    // 40.
    deflector->Initialize(nullptr, nullptr, nullptr, 0.0);
    f.deflectors.Append(deflector);
    Particle& p = *f.particle;
    p.Velocity = velocity;
    p.Position = position;
    p.Details().Bounce = bounce;
    p.Details().Friction = friction;
    if (mass != 0.0f)
        p.Mass = mass;
    // The check accepts every step, so all 25 updates run and the result carries no information.
    f.Steps(40, 40, [](const Particle&) { return true; });
    return atEnd(p);
}

} // namespace

bool SimulationHelperTest::UpdateParticle_Velocity() {
    Frame f;
    if (!f.Make())
        return false;
    f.particle->Velocity = KtVector3_32f(200, 0, 0);
    f.particle->Position = KtPoint3_32f(-300, 200, -50);
    const bool steps = f.Steps(40, 40, [&](const Particle& before) {
        const Particle& p = *f.particle;
        return Close(p.Velocity, KtVector3_32f(200, 0, 0)) && Close(p.PreviousPosition, before.Position) &&
               Close(p.Position, Plus(before.Position, KtVector3_32f(200, 0, 0) * 0.04f));
    });
    // One second at 200 per second: x goes from -300 to -100.
    return steps && Close(f.particle->Position, KtPoint3_32f(-100, 200, -50));
}

bool SimulationHelperTest::UpdateParticle_Acceleration() {
    Frame f;
    if (!f.Make())
        return false;
    const KtVector3_32f a(0, -10, 0);
    f.particle->Acceleration = a;
    f.particle->Position = KtPoint3_32f(-50, 20, 10);
    const bool steps =
        f.Steps(20, 20, [&](const Particle& before) { return Integrated(before, *f.particle, a, 0.02f); });
    // The velocity ends at a x 1 s. For the position, 20 - 10/2 = 15 is the continuous result,
    // while 50 steps that use the new velocity add up to -5.1 and end at 14.9, hence the tolerance
    // of 0.1.
    return steps && Close(f.particle->Velocity, a) &&
           Within(f.particle->Position, KtPoint3_32f(-50, 15, 10), KtVector3_32f(0.1f, 0.1f, 0.1f));
}

bool SimulationHelperTest::UpdateParticle_NoMovement() {
    Frame f;
    if (!f.Make())
        return false;
    Particle& p = *f.particle;
    SimulationHelper::UpdateParticle(f.deflectors, f.forces, f.particle, 40, 40);
    if (!Unmoved(p))
        return false;
    // The position is set from outside between updates, and the intervals are uneven: 40 ms and
    // then 120 ms. With no velocity the update must keep the new position and also take it as the
    // previous one, not the position left by the last update.
    for (const auto& [position, time] :
         {std::pair{KtPoint3_32f(100, 50, 25), 80.0}, {KtPoint3_32f(-25, 200, 150), 200.0}}) {
        p.Position = position;
        SimulationHelper::UpdateParticle(f.deflectors, f.forces, f.particle, time, time);
        if (!Close(p.PreviousPosition, position) || !Close(p.Position, position) || !IsZero(p.Velocity))
            return false;
    }
    return true;
}

bool SimulationHelperTest::UpdateParticle_Times() {
    Frame f;
    if (!f.Make())
        return false;
    struct Row {
        double time, propertyTime, previousTime, previousPropertyTime, step;
    };
    // TimeStep follows the time and not the property time: in the second row it is 60 - 40 = 20,
    // although the property time moves by 60. The previous values in each row are the current ones
    // of the row before, so the rows must run in this order on one particle.
    const Row rows[] = {{40, 20, 0, 0, 40}, {60, 80, 40, 20, 20}, {120, 240, 60, 80, 60}};
    const Particle& p = *f.particle;
    for (const Row& row : rows) {
        SimulationHelper::UpdateParticle(f.deflectors, f.forces, f.particle, row.time, row.propertyTime);
        if (!CloseDouble(p.PreviousTime, row.previousTime) ||
            !CloseDouble(p.PreviousPropertyTime, row.previousPropertyTime) ||
            !CloseDouble(p.Time, row.time) || !CloseDouble(p.PropertyTime, row.propertyTime) ||
            !CloseDouble(p.TimeStep, row.step))
            return false;
    }
    return true;
}

bool SimulationHelperTest::UpdateParticleAge() {
    struct Run {
        double birth, span, first, step;
    };
    // The step has to divide the span, or the loop would stop short of Life 1. The second run goes
    // from 100 to 700 in 16 updates; at t = 140, Life is 40 / 600, about 0.067.
    for (const Run& run : {Run{0, 1000, 0, 20}, Run{100, 600, 100, 40}}) {
        const auto particle = std::make_shared<Particle>();
        if (!particle)
            return false;
        particle->BirthTime = run.birth;
        particle->LifeSpan = run.span;
        if (!CloseDouble(particle->Life, 0.0))
            return false;
        const ParticleList particles{particle};
        for (double t = run.first; t <= run.birth + run.span; t += run.step) {
            const double before = particle->Life;
            // Ageing is a call of its own. The over-life cases do not make it, so they expect the
            // factor for their set Life to hold through all steps.
            Simulation::AgeParticles(particles, t);
            if (!CloseDouble(particle->PreviousLife, before) ||
                !CloseDouble(particle->Life, (t - run.birth) / run.span))
                return false;
        }
        if (!CloseDouble(particle->Life, 1.0))
            return false;
    }
    return true;
}

bool SimulationHelperTest::UpdateParticle_Angle() {
    Frame f;
    if (!f.Make())
        return false;
    f.particle->Spin = 1.30899692f;
    // Spin turns Angle alone and must leave Orientation at zero. Each step adds 1.30899692 x 0.04
    // = 0.05236, and 25 steps bring Angle to the value of Spin.
    const bool steps = f.Steps(40, 40, [&](const Particle& before) {
        const Particle& p = *f.particle;
        return Unmoved(p) && IsZero(p.PreviousOrientation) && IsZero(p.Orientation) &&
               Close(p.Angle, before.Angle + 0.0523598753f);
    });
    return steps && Close(f.particle->Angle, 1.30899692f);
}

bool SimulationHelperTest::UpdateParticle_Orientation() {
    Frame f;
    if (!f.Make())
        return false;
    const KtVector3_32f speed(0.785398185f, 0.34906584f, -2.09439516f);
    f.particle->OrientationSpeed = speed;
    // The three components advance independently, each by its speed x 0.04 per step, so after one
    // second the orientation equals the speed.
    const bool steps = f.Steps(40, 40, [&](const Particle& before) {
        const Particle& p = *f.particle;
        return Unmoved(p) && Close(p.PreviousOrientation, before.Orientation) &&
               Close(p.Orientation, before.Orientation + speed * 0.04f);
    });
    return steps && Close(f.particle->Orientation, speed);
}

bool SimulationHelperTest::UpdateParticle_AccelerationOverlife() {
    Frame f;
    if (!f.Make())
        return false;
    f.Key("accelerationOverlifeX", 0, 2);
    f.Key("accelerationOverlifeX", 500, 4);
    f.Key("accelerationOverlifeY", 0, 3);
    f.Key("accelerationOverlifeY", 500, 2);
    f.Key("accelerationOverlifeZ", 0, 4);
    f.Key("accelerationOverlifeZ", 500, 3);
    return AtBothLives(f, [&](double life, int time) {
        Particle& p = *f.particle;
        p.Acceleration = KtVector3_32f(20, 10, -5);
        p.Position = KtPoint3_32f(10, -40, 30);
        // At Life 0 this is (20 x 2, 10 x 3, -5 x 4) = (40, 30, -20), and at Life 0.5 it is (80,
        // 20, -15). The product is formed per axis, as each axis has its own curve.
        const KtVector3_32f a(20 * f.Curve("accelerationOverlifeX", time),
                              10 * f.Curve("accelerationOverlifeY", time),
                              -5 * f.Curve("accelerationOverlifeZ", time));
        if (!f.Steps(40, 40, [&](const Particle& before) { return Integrated(before, p, a, 0.04f); }))
            return false;
        if (!Close(p.Velocity, a))
            return false;
        // The expected points are start + a / 2, for example 10 + 40 / 2 = 30. The 25 steps move
        // the particle by 0.52 x a instead, giving 30.8, so the tolerance grows with the
        // acceleration on each axis.
        return life == 0.0
                   ? Within(p.Position, KtPoint3_32f(30, -25, 20), KtVector3_32f(0.9f, 0.7f, 0.4f))
                   : Within(p.Position, KtPoint3_32f(50, -30, 22.5f), KtVector3_32f(1.7f, 0.5f, 0.4f));
    });
}

bool SimulationHelperTest::UpdateParticle_SpeedOverlife() {
    Frame f;
    if (!f.Make())
        return false;
    f.Key("speedOverlife", 0, 2);
    f.Key("speedOverlife", 500, 3);
    return AtBothLives(f, [&](double life, int time) {
        Particle& p = *f.particle;
        const KtVector3_32f velocity(0, 400, 0);
        p.Velocity = velocity;
        p.Position = KtPoint3_32f(10, -40, 20);
        const KtVector3_32f v = velocity * f.Curve("speedOverlife", time);
        const bool steps = f.Steps(40, 40, [&](const Particle& before) {
            // The factor scales the movement and must not be stored in Velocity, or it would be
            // applied again at the next step.
            return Close(p.Velocity, velocity) && Close(p.PreviousPosition, before.Position) &&
                   Close(p.Position, Plus(before.Position, v * 0.04f));
        });
        // 400 x 2 x 1 s takes y from -40 to 760, and 400 x 3 takes it to 1160.
        return steps &&
               Close(p.Position, life == 0.0 ? KtPoint3_32f(10, 760, 20) : KtPoint3_32f(10, 1160, 20));
    });
}

bool SimulationHelperTest::UpdateParticle_OrientationSpeedOverlife() {
    Frame f;
    if (!f.Make())
        return false;
    f.Key("orientationSpeedOverlifeX", 0, 2);
    f.Key("orientationSpeedOverlifeX", 500, 4);
    f.Key("orientationSpeedOverlifeY", 0, 3);
    f.Key("orientationSpeedOverlifeY", 500, 2);
    f.Key("orientationSpeedOverlifeZ", 0, 4);
    f.Key("orientationSpeedOverlifeZ", 500, 3);
    return AtBothLives(f, [&](double life, int time) {
        Particle& p = *f.particle;
        p.OrientationSpeed = KtVector3_32f(1.57079637f, -0.69813168f, 1.57079637f);
        const KtVector3_32f s(f.Curve("orientationSpeedOverlifeX", time) * 1.57079637f,
                              f.Curve("orientationSpeedOverlifeY", time) * -0.69813168f,
                              f.Curve("orientationSpeedOverlifeZ", time) * 1.57079637f);
        const bool steps = f.Steps(40, 40, [&](const Particle& before) {
            return Unmoved(p) && Close(p.PreviousOrientation, before.Orientation) &&
                   Close(p.Orientation, before.Orientation + s * 0.04f);
        });
        // Fixed numbers next to the values read from the curves: s alone would follow a wrong
        // curve value, and comparing it with expected catches that. For example, x is 2 x
        // 1.57079637 at Life 0 and 4 x 1.57079637 at Life 0.5.
        const KtVector3_32f expected = life == 0.0 ? KtVector3_32f(3.14159274f, -2.09439516f, 6.28318548f)
                                                   : KtVector3_32f(6.28318548f, -1.39626336f, 4.71238899f);
        return steps && Close(p.Orientation, s) && Close(s, expected);
    });
}

bool SimulationHelperTest::UpdateParticle_SpinOverlife() {
    Frame f;
    if (!f.Make())
        return false;
    f.Key("spinOverlife", 0, 2);
    f.Key("spinOverlife", 500, 3);
    return AtBothLives(f, [&](double life, int time) {
        Particle& p = *f.particle;
        p.Spin = -1.57079637f;
        const float w = f.Curve("spinOverlife", time) * p.Spin;
        const bool steps = f.Steps(40, 40, [&](const Particle& before) {
            return Unmoved(p) && IsZero(p.PreviousOrientation) && IsZero(p.Orientation) &&
                   Close(p.Angle, before.Angle + w * 0.04f);
        });
        // Both the steps and the curve are checked: -1.57079637 x 2 at Life 0, and x 3 at Life
        // 0.5.
        return steps && Close(p.Angle, w) && Close(w, life == 0.0 ? -3.14159274f : -4.71238899f);
    });
}

bool SimulationHelperTest::UpdateParticle_Force() {
    Frame f;
    if (!f.Make())
        return false;
    const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    if (!force)
        return false;
    f.forces.Append(force);
    // Asked once for all three masses, as the vector is taken before any division by mass.
    const KtVector3_32f sum = ForceOf(*force);
    for (const float mass : {1.0f, 5.0f, 0.5f}) {
        // Each mass needs a new particle, since Steps counts on a Time of 0 at the start.
        if (!f.NewParticle())
            return false;
        Particle& p = *f.particle;
        p.Acceleration = KtVector3_32f(5, 10, -20);
        p.Velocity = KtVector3_32f(200, 50, -400);
        p.Position = KtPoint3_32f(-10, 20, 100);
        p.Mass = mass;
        if (!ForceSteps(f, sum))
            return false;
    }
    return true;
}

bool SimulationHelperTest::UpdateParticle_MultipleForces() {
    Frame f;
    if (!f.Make())
        return false;
    struct Law {
        float strength, rotationX, rotationY, rotationZ;
    };
    KtVector3_32f sum(0, 0, 0);
    for (const Law& law : {Law{10, 0, 0, 90}, Law{20, 180, 0, 0}, Law{30, 0, 180, -90}}) {
        const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        if (!force)
            return false;
        project::PropertyManager& pm = force->Strategy()->Animation();
        pm.SetStaticValue("strength", law.strength);
        // A rotation of 0 in the table leaves the strategy's own value in place. The expected sum
        // still fits, because ForceOf asks the same force.
        if (law.rotationX != 0)
            pm.SetStaticValue("rotationX", law.rotationX);
        if (law.rotationY != 0)
            pm.SetStaticValue("rotationY", law.rotationY);
        if (law.rotationZ != 0)
            pm.SetStaticValue("rotationZ", law.rotationZ);
        f.forces.Append(force);
        // Has to come after the properties are set, or the sum would hold the vector of the
        // default settings.
        sum += ForceOf(*force);
    }
    Particle& p = *f.particle;
    p.Acceleration = KtVector3_32f(-20, 50, 60);
    p.Velocity = KtVector3_32f(-50, 100, 200);
    p.Position = KtPoint3_32f(250, -500, 100);
    // With mass 2, half of the summed force vectors is added to the particle's own acceleration.
    p.Mass = 2.0f;
    return ForceSteps(f, sum);
}

bool SimulationHelperTest::UpdateParticle_ForceAndDeflector() {
    // The force drives the particle down from y = 200 onto the face at y = 100. With bounce 0 and
    // friction 1 it must stay there at rest, although the force goes on acting in the remaining
    // steps.
    return DeflectorCase(
        true, KtVector3_32f(0, 0, 0), KtPoint3_32f(0, 200, 0), 0.0f, 1.0f, 1.0f, [](const Particle& p) {
            return IsZero(p.Acceleration) && IsZero(p.Velocity) && Close(p.Position, KtPoint3_32f(0, 100, 0));
        });
}

bool SimulationHelperTest::UpdateParticle_DeflectorMaximumBounce() {
    // A step covers 8 in y, so 12 steps lead from 200 to 104 and the 13th would cross the face at
    // 100. That step already uses the reversed velocity, from 104 to 112, and the other 12 reach
    // 208. With friction 0, x and z run on for the full second.
    return DeflectorCase(false, KtVector3_32f(-20, -200, -10), KtPoint3_32f(20, 200, -10), 1.0f, 0.0f, 0.0f,
                         [](const Particle& p) {
                             return IsZero(p.Acceleration) &&
                                    Close(p.Velocity, KtVector3_32f(-20, 200, -10)) &&
                                    Close(p.Position, KtPoint3_32f(0, 208, -20));
                         });
}

bool SimulationHelperTest::UpdateParticle_DeflectorBounceAndFriction() {
    // Hits the face at y = -100 from below. After 12 steps y is -104; the 13th turns 200 into -100
    // through bounce 0.5 and moves to -108, and 12 more steps of -4 end at -156. The expected x
    // and z velocities stay at 20 despite the friction of 0.5.
    return DeflectorCase(false, KtVector3_32f(20, 200, 20), KtPoint3_32f(-40, -200, 10), 0.5f, 0.5f, 0.0f,
                         [](const Particle& p) {
                             return IsZero(p.Acceleration) &&
                                    Close(p.Velocity, KtVector3_32f(20, -100, 20)) &&
                                    Close(p.Position, KtPoint3_32f(-20, -156, 30));
                         });
}

bool SimulationHelperTest::UpdateParticle_DeflectorMaximumFriction() {
    // Bounce 0 with friction 1 stops the particle on the face itself: it ends at y = 100, not at
    // 104 where the last free step left it.
    return DeflectorCase(false, KtVector3_32f(0, -200, 0), KtPoint3_32f(50, 200, -100), 0.0f, 1.0f, 0.0f,
                         [](const Particle& p) {
                             return IsZero(p.Acceleration) && IsZero(p.Velocity) &&
                                    Close(p.Position, KtPoint3_32f(50, 100, -100));
                         });
}

} // namespace oxel::pyrel::test
