/*
 * Checks that the particle helpers scale a stored value by its over-life curve, and that the
 * matrices combine position, orientation and centre of mass. Scenario holds a system with keyed
 * curves and a particle of it; the family functions write a value and a life through a callback,
 * call the helper and compare. The callbacks choose which of the current, previous or motion blur
 * fields are used, so one family serves several helpers. Life is in seconds and curve keys in
 * milliseconds, so lives 0.0 and 0.5 land on the keys at 0 and 500.
 */
#include <pyrel/test/ParticleHelperTest.h>

#include "SelfTestSupport.h"

#include <pyrel/Particle.h>
#include <pyrel/ParticleHelper.h>
#include <pyrel/ParticleSystem.h>

#include <project/AbstractExpressionEngine.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <functional>
#include <initializer_list>
#include <utility>

namespace oxel::pyrel::test {

using kcore::matl::KtMatrix44_32f;

namespace {

// Quarter turns as floats. Multiplied by the whole-numbered orientation curves they stay quarter
// turns, which lets MatrixFamily expect whole coordinates.
constexpr float kHalfPi = 1.57079637f;
constexpr float kPi = 3.14159274f;
constexpr float kThreeHalfPi = 4.71238899f;

struct Key {
    const char* curve;
    int time;
    float value;
};

// The particle system with its curves keyed, and a default particle of it.
struct Scenario {
    ParticleSystemPtr system;
    ParticlePtr particle;

    // Must succeed before the other members are used; on failure the system or the particle may be
    // null.
    bool Make(std::initializer_list<Key> keys) {
        system = ParticleSystem::Create();
        if (!system)
            return false;
        particle = std::make_shared<Particle>();
        if (!particle)
            return false;
        // The particle shares the system, so the keys added below reach it too.
        particle->System = system;
        for (const Key& key : keys)
            system->Animation().SetKeyFrame(key.curve, key.time, key.value);
        return true;
    }
    // The curve by name at the case's time.
    float Curve(const char* name, int time) const {
        std::shared_ptr<project::AbstractExpressionEngine> engine;
        // Throws if the property holds something other than a float, so name must be one of the
        // float curves keyed in Make. No expression engine is supplied.
        return boost::get<float>(system->Animation().ValueAtTime(name, time, engine, nullptr));
    }
};

// The four cases of a scalar family: (value, life) pairs, the written fields and the operation.
bool ScalarFamily(const char* curve, float second, const std::function<void(Particle&, float, double)>& write,
                  const std::function<float(const Particle&)>& stored,
                  float (*operation)(const std::shared_ptr<Particle>&), float first, float third) {
    // The curve is 2 at time 0 and second at 500. With second 3, a value of 10 must give 20 at
    // life 0.0 and 30 at life 0.5.
    Scenario s;
    if (!s.Make({{curve, 0, 2.0f}, {curve, 500, second}}))
        return false;
    // The first element names the pair type; the braced ones after it convert to it.
    for (const auto& [value, life] : {std::pair{first, 0.0}, {first, 0.5}, {third, 0.0}, {third, 0.5}}) {
        write(*s.particle, value, life);
        const float result = operation(s.particle);
        const float expected = stored(*s.particle) * s.Curve(curve, life == 0.0 ? 0 : 500);
        // Exact equality is meant: the expected value is one float product of the same two
        // factors. Written negated, it also fails a result that is not a number.
        if (!(result == expected))
            return false;
    }
    return true;
}

// The four cases of a vector family over three curves X, Y, Z.
bool VectorFamily(const char* const curves[3], std::initializer_list<Key> keys,
                  const std::function<void(Particle&, const KtVector3_32f&, double)>& write,
                  const std::function<KtVector3_32f(const Particle&)>& stored,
                  KtVector3_32f (*operation)(const std::shared_ptr<Particle>&), const KtVector3_32f& first,
                  const KtVector3_32f& third) {
    Scenario s;
    if (!s.Make(keys))
        return false;
    // Runs both vectors at both lives on the same particle, so a helper that ignored life would
    // fail one of each two cases.
    for (const auto& [value, life] : {std::pair{first, 0.0}, {first, 0.5}, {third, 0.0}, {third, 0.5}}) {
        write(*s.particle, value, life);
        const KtVector3_32f result = operation(s.particle);
        const int time = life == 0.0 ? 0 : 500;
        const KtVector3_32f v = stored(*s.particle);
        // Each component has its own curve, so curves must be given in the order X, Y, Z.
        const KtVector3_32f expected(v.x * s.Curve(curves[0], time), v.y * s.Curve(curves[1], time),
                                     v.z * s.Curve(curves[2], time));
        // Compared through Close, unlike the scalar family, which asks for equality.
        if (!Close(result, expected))
            return false;
    }
    return true;
}

// The order matters, as VectorFamily takes index 0 for x, 1 for y and 2 for z.
const char* const kCenterOfMassCurves[3] = {"centerOfMassOverlifeX", "centerOfMassOverlifeY",
                                            "centerOfMassOverlifeZ"};
const char* const kOrientationCurves[3] = {"orientationOverlifeX", "orientationOverlifeY",
                                           "orientationOverlifeZ"};

bool CenterOfMassFamily(const std::function<void(Particle&, const KtVector3_32f&, double)>& write,
                        const std::function<KtVector3_32f(const Particle&)>& stored,
                        KtVector3_32f (*operation)(const std::shared_ptr<Particle>&)) {
    // The six key values all differ, so a swapped axis or time shows. (5, 10, 15) must become (10,
    // 40, 90) at life 0.0 and (15, 50, 105) at 0.5.
    return VectorFamily(kCenterOfMassCurves,
                        {{"centerOfMassOverlifeX", 0, 2.0f},
                         {"centerOfMassOverlifeX", 500, 3.0f},
                         {"centerOfMassOverlifeY", 0, 4.0f},
                         {"centerOfMassOverlifeY", 500, 5.0f},
                         {"centerOfMassOverlifeZ", 0, 6.0f},
                         {"centerOfMassOverlifeZ", 500, 7.0f}},
                        write, stored, operation, KtVector3_32f(5, 10, 15), KtVector3_32f(-10, -20, -30));
}

bool OrientationFamily(const std::function<void(Particle&, const KtVector3_32f&, double)>& write,
                       const std::function<KtVector3_32f(const Particle&)>& stored,
                       KtVector3_32f (*operation)(const std::shared_ptr<Particle>&)) {
    // Same curve values as for the centre of mass, but the second vector mixes signs: (-2, 3, -4)
    // must become (-4, 12, -24) at life 0.0 and (-6, 15, -28) at 0.5.
    return VectorFamily(kOrientationCurves,
                        {{"orientationOverlifeX", 0, 2.0f},
                         {"orientationOverlifeX", 500, 3.0f},
                         {"orientationOverlifeY", 0, 4.0f},
                         {"orientationOverlifeY", 500, 5.0f},
                         {"orientationOverlifeZ", 0, 6.0f},
                         {"orientationOverlifeZ", 500, 7.0f}},
                        write, stored, operation, KtVector3_32f(10, 20, 30), KtVector3_32f(-2, 3, -4));
}

// The identity for a default particle, then four placements of the origin.
bool MatrixFamily(const std::function<void(Particle&, const KtPoint3_32f&, const KtVector3_32f&,
                                           const KtVector3_32f&, double)>& write,
                  KtMatrix44_32f (*operation)(const std::shared_ptr<Particle>&)) {
    Scenario s;
    if (!s.Make({{"orientationOverlifeX", 0, 2.0f},
                 {"orientationOverlifeX", 500, 4.0f},
                 {"orientationOverlifeY", 0, 3.0f},
                 {"orientationOverlifeY", 500, 2.0f},
                 {"orientationOverlifeZ", 0, 4.0f},
                 {"orientationOverlifeZ", 500, 3.0f},
                 {"centerOfMassOverlifeX", 0, 2.0f},
                 {"centerOfMassOverlifeX", 500, 3.0f},
                 {"centerOfMassOverlifeY", 0, 3.0f},
                 {"centerOfMassOverlifeY", 500, 4.0f},
                 {"centerOfMassOverlifeZ", 0, 4.0f},
                 {"centerOfMassOverlifeZ", 500, 2.0f}}))
        return false;
    // Has to run before the loop, which overwrites the default fields of the particle.
    if (!operation(s.particle).IsIdentity())
        return false;
    struct Case {
        KtPoint3_32f position;
        KtVector3_32f orientation, centerOfMass;
        double life;
        KtPoint3_32f expected;
    };
    // In the first row the curves at 0 turn the angles into pi, 3 pi and -2 pi and the centre of
    // mass into (-20, 90, 160). The rotation flips x and y, giving (20, -90, 160), and adding the
    // position gives (60, -80, 135). The third row depends on the order of rotation: its result
    // needs the turn about y before the one about x.
    const Case cases[] = {
        {{40, 10, -25}, {kHalfPi, kPi, -kHalfPi}, {-10, 30, 40}, 0.0, {60, -80, 135}},
        {{40, 10, -25}, {kHalfPi, kPi, -kHalfPi}, {-10, 30, 40}, 0.5, {-80, -20, 55}},
        {{10, -50, 30}, {kThreeHalfPi, kHalfPi, -kPi}, {-20, 10, 30}, 0.0, {-110, -80, 70}},
        {{10, -50, 30}, {kThreeHalfPi, kHalfPi, -kPi}, {-20, 10, 30}, 0.5, {-50, -90, -30}},
    };
    for (const Case& c : cases) {
        write(*s.particle, c.position, c.orientation, c.centerOfMass, c.life);
        // The origin picks out the matrix's translation. The rotation still shows in it, because
        // it turns the centre of mass offset; with a zero offset the orientation would go
        // unchecked.
        const KtPoint3_32f mapped =
            kcore::matl::TransformPoint3(operation(s.particle), KtPoint3_32f(0, 0, 0));
        // Needs a tolerance, as float multiples of pi do not give sines and cosines of exactly 0
        // or 1.
        if (!Close(mapped, c.expected))
            return false;
    }
    return true;
}

} // namespace

bool ParticleHelperTest::CalculateAngle() {
    return ScalarFamily(
        "angleOverlife", 3.0f,
        [](Particle& p, float v, double life) {
            p.Angle = v;
            p.Life = life;
        },
        [](const Particle& p) { return p.Angle; }, &ParticleHelper::CalculateAngle, 10.0f, 25.0f);
}

bool ParticleHelperTest::CalculateMotionBlurAngle() {
    return ScalarFamily(
        "angleOverlife", 3.0f,
        [](Particle& p, float v, double life) {
            // The particle's own Life is not written, here or in the other motion blur tests. A
            // helper that read it would see one fixed life and miss either the key at 0 or the one
            // at 500.
            p.Details().MotionBlurState.Angle = v;
            p.Details().MotionBlurState.Life = life;
        },
        [](const Particle& p) { return p.Details().MotionBlurState.Angle; },
        &ParticleHelper::CalculateMotionBlurAngle, 10.0f, 25.0f);
}

bool ParticleHelperTest::CalculateCenterOfMass() {
    return CenterOfMassFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            p.CenterOfMass = v;
            p.Life = life;
        },
        [](const Particle& p) { return p.CenterOfMass; }, &ParticleHelper::CalculateCenterOfMass);
}

bool ParticleHelperTest::CalculatePreviousCenterOfMass() {
    return CenterOfMassFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            // Value and life both go to the previous fields, so a helper that mixed in the current
            // ones would not follow the cases.
            p.PreviousCenterOfMass = v;
            p.PreviousLife = life;
        },
        [](const Particle& p) { return p.PreviousCenterOfMass; },
        &ParticleHelper::CalculatePreviousCenterOfMass);
}

bool ParticleHelperTest::CalculateMotionBlurCenterOfMass() {
    return CenterOfMassFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            p.Details().MotionBlurState.CenterOfMass = v;
            p.Details().MotionBlurState.Life = life;
        },
        [](const Particle& p) { return p.Details().MotionBlurState.CenterOfMass; },
        &ParticleHelper::CalculateMotionBlurCenterOfMass);
}

bool ParticleHelperTest::CalculateScale() {
    // The curve ends at 4 here, not 3 as in the other scalar tests: 10 must give 20, then 40, and
    // 50 must give 100, then 200.
    return ScalarFamily(
        "scaleOverlife", 4.0f,
        [](Particle& p, float v, double life) {
            p.Details().Scale = v;
            p.Life = life;
        },
        [](const Particle& p) { return p.Details().Scale; }, &ParticleHelper::CalculateScale, 10.0f, 50.0f);
}

bool ParticleHelperTest::CalculateMotionBlurScale() {
    return ScalarFamily(
        "scaleOverlife", 3.0f,
        [](Particle& p, float v, double life) {
            p.Details().MotionBlurState.Scale = v;
            p.Details().MotionBlurState.Life = life;
        },
        [](const Particle& p) { return p.Details().MotionBlurState.Scale; },
        &ParticleHelper::CalculateMotionBlurScale, 10.0f, 50.0f);
}

bool ParticleHelperTest::CalculateOrientation() {
    return OrientationFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            p.Orientation = v;
            p.Life = life;
        },
        [](const Particle& p) { return p.Orientation; }, &ParticleHelper::CalculateOrientation);
}

bool ParticleHelperTest::CalculatePreviousOrientation() {
    return OrientationFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            p.PreviousOrientation = v;
            p.PreviousLife = life;
        },
        [](const Particle& p) { return p.PreviousOrientation; },
        &ParticleHelper::CalculatePreviousOrientation);
}

bool ParticleHelperTest::CalculateMotionBlurOrientation() {
    return OrientationFamily(
        [](Particle& p, const KtVector3_32f& v, double life) {
            p.Details().MotionBlurState.Orientation = v;
            p.Details().MotionBlurState.Life = life;
        },
        [](const Particle& p) { return p.Details().MotionBlurState.Orientation; },
        &ParticleHelper::CalculateMotionBlurOrientation);
}

bool ParticleHelperTest::CurrentMatrix() {
    return MatrixFamily(
        [](Particle& p, const KtPoint3_32f& position, const KtVector3_32f& orientation,
           const KtVector3_32f& centerOfMass, double life) {
            p.Position = position;
            p.Orientation = orientation;
            p.CenterOfMass = centerOfMass;
            p.Life = life;
        },
        &ParticleHelper::CurrentMatrix);
}

bool ParticleHelperTest::PreviousMatrix() {
    return MatrixFamily(
        [](Particle& p, const KtPoint3_32f& position, const KtVector3_32f& orientation,
           const KtVector3_32f& centerOfMass, double life) {
            // All four previous fields must be written together, since the expected points depend
            // on position, orientation, centre of mass and life at once.
            p.PreviousPosition = position;
            p.PreviousOrientation = orientation;
            p.PreviousCenterOfMass = centerOfMass;
            p.PreviousLife = life;
        },
        &ParticleHelper::PreviousMatrix);
}

} // namespace oxel::pyrel::test
