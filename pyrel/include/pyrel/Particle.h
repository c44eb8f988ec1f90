#pragma once
// The record of one simulated particle. Fixed emitters and free emitters are particles too: they
// carry an Emitter. Fields are public; the simulation fills them at birth and at every step.

#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::pyrel {

class Emitter;
class ParticleSystem;

struct PYREL_API Particle {
    // The particle system that generated the particle: its properties decide how the particle is
    // forced and deflected.
    std::shared_ptr<ParticleSystem> System;
    // The emitter riding on this particle (fixed and free emitters only).
    std::shared_ptr<oxel::pyrel::Emitter> Emitter;
    double Time = 0.0;         // simulation time of the last update, ms
    double PropertyTime = 0.0; // layer time at which the properties are sampled for it, ms
    std::uint32_t Seed = 0;    // each random use adds its own offset to it
    kcore::matl::KtPoint3_32f Position;
    float Mass = 0.0f; // divides force vectors
};

using ParticlePtr = std::shared_ptr<Particle>;

} // namespace oxel::pyrel
