#include <pyrel/Particle.h>

#include "ParticleBlocks.h"

#include <pyrel/Emitter.h>
#include <pyrel/ParticleSystem.h>

#include <new>

namespace oxel::pyrel {

namespace {

ParticleDetails* NewDetails(const ParticleDetails* from) {
    detail::BlockPool& pool = detail::ParticleDetailsPool();
    void* memory = pool.Allocate();
    try {
        return from ? new (memory) ParticleDetails(*from) : new (memory) ParticleDetails();
    } catch (...) {
        pool.Deallocate(memory);
        throw;
    }
}

} // namespace

ParticleDetailsBlock::ParticleDetailsBlock() : details_(NewDetails(nullptr)) {}

ParticleDetailsBlock::ParticleDetailsBlock(const ParticleDetailsBlock& other)
    : details_(NewDetails(other.details_)) {}

ParticleDetailsBlock& ParticleDetailsBlock::operator=(const ParticleDetailsBlock& other) {
    *details_ = *other.details_;
    return *this;
}

ParticleDetailsBlock::~ParticleDetailsBlock() {
    details_->~ParticleDetails();
    detail::ParticleDetailsPool().Deallocate(details_);
}

void Particle::StoreMotionBlurState() {
    ParticleMotionBlurState& state = Details().MotionBlurState;
    state.Life = Life;
    state.Scale = Details().Scale;
    state.Position = Position;
    state.CenterOfMass = CenterOfMass;
    state.Orientation = Orientation;
    state.Direction = Direction;
    state.Angle = Angle;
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
    snapshot.Scale = Details().Scale;
    snapshot.Position = Position;
    snapshot.CenterOfMass = CenterOfMass;
    snapshot.Orientation = Orientation;
    snapshot.Direction = Direction;
    snapshot.Angle = Angle;
    Details().MotionBlurHistory.Append(frame, snapshot, historyLength);
}

void Particle::RestoreMotionBlurState(std::int32_t firstFrame) {
    ParticleDetails& details = Details();
    if (!details.MotionBlurHistory.empty() && details.MotionBlurHistory.front().Frame == firstFrame)
        details.MotionBlurState = details.MotionBlurHistory.front().State;
}

} // namespace oxel::pyrel
