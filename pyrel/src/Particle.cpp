/*
 * Keeps a particle's larger details in pool blocks and copies its state for motion blur and
 * simulation. Each ParticleDetailsBlock owns one block from ParticleDetailsPool, taken when it is
 * constructed and given back when it is destroyed. Motion blur snapshots are built in one place
 * and stored in those details, either as the current state or as a history entry for a frame. The
 * simulation state is a separate value that callers take and put back.
 */
#include <pyrel/Particle.h>

#include "ParticleBlocks.h"

#include <pyrel/Emitter.h>
#include <pyrel/ParticleSystem.h>

#include <new>

namespace oxel::pyrel {

namespace {

// Copies *from, or makes default details when from is null. The caller owns the result and has to
// destroy it by hand, since the memory comes from the pool and not from plain new.
ParticleDetails* NewDetails(const ParticleDetails* from) {
    detail::BlockPool& pool = detail::ParticleDetailsPool();
    void* memory = pool.Allocate();
    try {
        return from ? new (memory) ParticleDetails(*from) : new (memory) ParticleDetails();
    } catch (...) {
        // Placement new frees nothing when a constructor throws, so the block would be lost to the
        // pool without this.
        pool.Deallocate(memory);
        throw;
    }
}

} // namespace

ParticleDetailsBlock::ParticleDetailsBlock() : details_(NewDetails(nullptr)) {}

ParticleDetailsBlock::ParticleDetailsBlock(const ParticleDetailsBlock& other)
    : details_(NewDetails(other.details_)) {}

// Assigns into the block already owned, so no pool call is made and references to these details
// stay valid.
ParticleDetailsBlock& ParticleDetailsBlock::operator=(const ParticleDetailsBlock& other) {
    *details_ = *other.details_;
    return *this;
}

ParticleDetailsBlock::~ParticleDetailsBlock() {
    // The destructor runs first, because Deallocate writes its free list link into the same
    // memory.
    details_->~ParticleDetails();
    detail::ParticleDetailsPool().Deallocate(details_);
}

namespace {

// What a particle shows now, as the opening of a shutter keeps it.
ParticleMotionBlurState DrawnState(const Particle& p) {
    ParticleMotionBlurState state;
    state.Life = p.Life;
    state.Scale = p.Details().Scale;
    state.Position = p.Position;
    state.CenterOfMass = p.CenterOfMass;
    state.Orientation = p.Orientation;
    state.Direction = p.Direction;
    state.Angle = p.Angle;
    return state;
}

} // namespace

void Particle::StoreMotionBlurState() {
    Details().MotionBlurState = DrawnState(*this);
}

// Holds the same fields that SetSimulationState writes back; a field added to one has to be added
// to the other. Direction and the details, including Scale, are not part of it.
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
    Details().MotionBlurHistory.Append(frame, DrawnState(*this), historyLength);
}

// Only a front entry recorded for exactly firstFrame is used. With a front entry of frame 11 and
// firstFrame 10, or with an empty history, the current MotionBlurState stays.
void Particle::RestoreMotionBlurState(std::int32_t firstFrame) {
    ParticleDetails& details = Details();
    if (!details.MotionBlurHistory.empty() && details.MotionBlurHistory.front().Frame == firstFrame)
        details.MotionBlurState = details.MotionBlurHistory.front().State;
}

} // namespace oxel::pyrel
