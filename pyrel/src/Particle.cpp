#include <pyrel/Particle.h>

#include <pyrel/Emitter.h>
#include <pyrel/ParticleSystem.h>

namespace oxel::pyrel {

void Particle::StoreMotionBlurState() {
    MotionBlurState.Life = Life;
    MotionBlurState.Scale = Scale;
    MotionBlurState.Position = Position;
    MotionBlurState.CenterOfMass = CenterOfMass;
    MotionBlurState.Orientation = Orientation;
    MotionBlurState.Direction = Direction;
    MotionBlurState.Angle = Angle;
}

ParticleSimulationState Particle::SimulationState() const {
    ParticleSimulationState state;
    state.Life = Life;
    state.PreviousLife = PreviousLife;
    state.Time = Time;
    state.PreviousTime = PreviousTime;
    state.TimeStep = TimeStep;
    state.PropertyTime = PropertyTime;
    state.PreviousPropertyTime = PreviousPropertyTime;
    state.Velocity = Velocity;
    state.Position = Position;
    state.PreviousPosition = PreviousPosition;
    state.CenterOfMass = CenterOfMass;
    state.PreviousCenterOfMass = PreviousCenterOfMass;
    state.Orientation = Orientation;
    state.PreviousOrientation = PreviousOrientation;
    state.Angle = Angle;
    return state;
}

void Particle::SetSimulationState(const ParticleSimulationState& state) {
    Life = state.Life;
    PreviousLife = state.PreviousLife;
    Time = state.Time;
    PreviousTime = state.PreviousTime;
    TimeStep = state.TimeStep;
    PropertyTime = state.PropertyTime;
    PreviousPropertyTime = state.PreviousPropertyTime;
    Velocity = state.Velocity;
    Position = state.Position;
    PreviousPosition = state.PreviousPosition;
    CenterOfMass = state.CenterOfMass;
    PreviousCenterOfMass = state.PreviousCenterOfMass;
    Orientation = state.Orientation;
    PreviousOrientation = state.PreviousOrientation;
    Angle = state.Angle;
}

void Particle::RecordMotionBlurState(std::int32_t historyLength, std::int32_t frame) {
    ParticleMotionBlurState snapshot;
    snapshot.Life = Life;
    snapshot.Scale = Scale;
    snapshot.Position = Position;
    snapshot.CenterOfMass = CenterOfMass;
    snapshot.Orientation = Orientation;
    snapshot.Direction = Direction;
    snapshot.Angle = Angle;
    MotionBlurHistory.Append(frame, snapshot, historyLength);
}

void Particle::RestoreMotionBlurState(std::int32_t firstFrame) {
    if (!MotionBlurHistory.empty() && MotionBlurHistory.front().Frame == firstFrame)
        MotionBlurState = MotionBlurHistory.front().State;
}

} // namespace oxel::pyrel
