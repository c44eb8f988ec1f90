/*
 * Self-tests for a particle's default values, for the round trip of its simulation state and for
 * its stored motion-blur states. The tests build their own particles and return false at the first
 * mismatch. Apply writes a table row into a particle's live fields, and Holds later looks for the
 * same row in its MotionBlurState, so a row that is found there has passed through the record and
 * restore calls.
 */
#include <pyrel/test/ParticleTest.h>

#include "SelfTestSupport.h"

#include <pyrel/Particle.h>

namespace oxel::pyrel::test {

namespace {

// Accepts -0 and refuses NaN in each field. MotionBlur expects this same state when a restore asks
// for a frame that is not held.
bool StateIsZero(const ParticleMotionBlurState& s) {
    return Exact(s.Life, 0.0) && IsZero(s.Scale) && IsZero(s.Position) && IsZero(s.CenterOfMass) &&
           IsZero(s.Orientation) && IsZero(s.Direction) && IsZero(s.Angle);
}

// Life, Scale and Angle exact, the vectors close.
bool StateMatches(const ParticleMotionBlurState& s, double life, float scale, const KtPoint3_32f& position,
                  const KtVector3_32f& centerOfMass, const KtVector3_32f& orientation,
                  const KtVector3_32f& direction, float angle) {
    return Exact(s.Life, life) && Exact(s.Scale, scale) && Close(s.Position, position) &&
           Close(s.CenterOfMass, centerOfMass) && Close(s.Orientation, orientation) &&
           Close(s.Direction, direction) && Exact(s.Angle, angle);
}

// A template because the state struct and the particle share these field names: the round trip
// compares state with particle, then particle with particle. Only the fields listed take part;
// Acceleration and Direction, for instance, do not.
template <typename State> bool SimulationFieldsMatch(const State& s, const Particle& a) {
    return Exact(s.Life, a.Life) && Exact(s.PreviousLife, a.PreviousLife) && Exact(s.Time, a.Time) &&
           Exact(s.PreviousTime, a.PreviousTime) && Exact(s.TimeStep, a.TimeStep) &&
           Exact(s.PropertyTime, a.PropertyTime) && Exact(s.PreviousPropertyTime, a.PreviousPropertyTime) &&
           Close(s.Velocity, a.Velocity) && Close(s.Position, a.Position) &&
           Close(s.PreviousPosition, a.PreviousPosition) && Close(s.CenterOfMass, a.CenterOfMass) &&
           Close(s.PreviousCenterOfMass, a.PreviousCenterOfMass) && Close(s.Orientation, a.Orientation) &&
           Close(s.PreviousOrientation, a.PreviousOrientation) && Exact(s.Angle, a.Angle);
}

// The table in MotionBlur fills this by position, so the member order is part of the data. The
// frame is the key for recording and not a value of the particle.
struct Row {
    std::int32_t frame;
    double life;
    float scale;
    KtPoint3_32f position;
    KtVector3_32f centerOfMass, orientation, direction;
    float angle;
};

// Sets the live fields and leaves MotionBlurState alone, so a later match in Holds cannot come
// from here.
void Apply(Particle& p, const Row& row) {
    p.Life = row.life;
    p.Details().Scale = row.scale;
    p.Position = row.position;
    p.CenterOfMass = row.centerOfMass;
    p.Orientation = row.orientation;
    p.Direction = row.direction;
    p.Angle = row.angle;
}

bool Holds(const Particle& p, const Row& row) {
    return StateMatches(p.Details().MotionBlurState, row.life, row.scale, row.position, row.centerOfMass,
                        row.orientation, row.direction, row.angle);
}

} // namespace

bool ParticleTest::Create() {
    const auto particle = std::make_shared<Particle>();
    if (!particle)
        return false;
    const Particle& p = *particle;
    if (p.System || !p.Details().Parent.expired() || p.Details().Emitter)
        return false;
    if (p.Details().ID.RenderID != 0 || p.Details().ID.Serial != 0 || !p.Details().TexturePath.empty())
        return false;
    if (!IsZero(p.Details().TextureElementWidth) || !IsZero(p.Details().TextureElementHeight) ||
        !IsZero(p.Details().TextureCoordinateMin.x) || !IsZero(p.Details().TextureCoordinateMin.y) ||
        !IsZero(p.Details().TextureCoordinateMax.x) || !IsZero(p.Details().TextureCoordinateMax.y))
        return false;
    // The one default checked here that is not zero, empty or null.
    if (p.Details().ColorMode != 2)
        return false;
    if (!Exact(p.Details().Color.R, 0.0f) || !Exact(p.Details().Color.G, 0.0f) ||
        !Exact(p.Details().Color.B, 0.0f) || !Exact(p.Details().Color.A, 0.0f))
        return false;
    // NaN fails as well, since it compares unequal to 0.
    for (const double value : {p.Life, p.PreviousLife, p.BirthTime, p.LifeSpan, p.Time, p.PreviousTime,
                               p.TimeStep, p.PropertyTime, p.PreviousPropertyTime})
        if (value != 0.0)
            return false;
    if (p.Seed != 0 || !IsZero(p.Details().Scale))
        return false;
    for (const KtVector3_32f& v :
         {p.Acceleration, p.Velocity, p.CenterOfMass, p.PreviousCenterOfMass, p.Orientation,
          p.PreviousOrientation, p.OrientationSpeed, p.Direction, p.PreviousDirection})
        if (!IsZero(v))
            return false;
    if (!IsZero(p.Position) || !IsZero(p.PreviousPosition))
        return false;
    // Mass starts at 0 too, so a case that divides by the mass has to set it first.
    for (const float value : {p.Angle, p.Spin, p.Details().Bounce, p.Details().Friction, p.Mass})
        if (!IsZero(value))
            return false;
    return StateIsZero(p.Details().MotionBlurState);
}

bool ParticleTest::SimulationState() {
    const auto a = std::make_shared<Particle>();
    if (!a)
        return false;
    // Current and previous values differ in every pair, such as Life 10 against PreviousLife 8, so
    // a copy that mixes up the two fails.
    a->Life = 10;
    a->PreviousLife = 8;
    a->Time = 1000;
    a->PreviousTime = 960;
    a->TimeStep = 40;
    a->PropertyTime = 1000;
    a->PreviousPropertyTime = 960;
    a->Velocity = KtVector3_32f(10, -40, 200);
    a->Position = KtPoint3_32f(-5, 60, -25);
    a->PreviousPosition = KtPoint3_32f(0, 60, -25);
    a->CenterOfMass = KtVector3_32f(25, 0, 0);
    a->PreviousCenterOfMass = KtVector3_32f(0, 0, 25);
    a->Orientation = KtVector3_32f(30, 90, 45);
    a->PreviousOrientation = KtVector3_32f(20, 30, 40);
    a->Angle = 10;

    const ParticleSimulationState s = a->SimulationState();
    if (!SimulationFieldsMatch(s, *a))
        return false;
    const auto b = std::make_shared<Particle>();
    if (!b)
        return false;
    // A new particle is all zero in these fields and none of a's values is, so a field that the
    // setter left out would show up as a mismatch.
    b->SetSimulationState(s);
    return SimulationFieldsMatch(*b, *a);
}

bool ParticleTest::MotionBlur() {
    const auto a = std::make_shared<Particle>();
    if (!a)
        return false;
    a->Life = 5;
    a->Details().Scale = 2;
    a->Position = KtPoint3_32f(10, -25, 40);
    a->CenterOfMass = KtVector3_32f(0, -40, 0);
    a->Orientation = KtVector3_32f(25, -30, 70);
    a->Direction = KtVector3_32f(0, 1, 0);
    a->Angle = 75;
    // Storing takes no frame number: the live values go straight into MotionBlurState.
    a->StoreMotionBlurState();
    if (!StateMatches(a->Details().MotionBlurState, a->Life, a->Details().Scale, a->Position, a->CenterOfMass,
                      a->Orientation, a->Direction, a->Angle))
        return false;

    const auto b = std::make_shared<Particle>();
    if (!b)
        return false;
    // Nothing has been recorded for this particle, so the restore has to leave a zero state.
    b->RestoreMotionBlurState(0);
    if (!StateIsZero(b->Details().MotionBlurState))
        return false;
    const Row rows[] = {
        {10, 25, 10, {-40, 30, 100}, {50, -20, -10}, {30, -50, 40}, {1, 0, 0}, 20},
        {11, 40, 5, {-60, 25, 40}, {10, -60, 35}, {60, -30, 25}, {0, 1, 0}, 40},
        {12, 60, 10, {0, 10, 0}, {25, -60, -40}, {100, -25, 60}, {0, 0, 1}, 5},
    };
    // With a limit of 2, recording frames 10, 11 and 12 leaves 11 and 12.
    for (const Row& row : rows) {
        Apply(*b, row);
        b->RecordMotionBlurState(2, row.frame);
    }
    // Frame 10 has been dropped: nothing is restored.
    b->RestoreMotionBlurState(10);
    if (!StateIsZero(b->Details().MotionBlurState))
        return false;
    b->RestoreMotionBlurState(11);
    if (!Holds(*b, rows[1]))
        return false;
    // Frame 13 takes the place of frame 11 under the limit of 2, and frame 12 must still be there.
    b->RecordMotionBlurState(2, 13);
    b->RestoreMotionBlurState(12);
    return Holds(*b, rows[2]);
}

} // namespace oxel::pyrel::test
