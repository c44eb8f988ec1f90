#pragma once
// Shared pieces of the simulation suites: the bytes of a particle's and a record's values (for
// bit-for-bit comparisons and hashes), a factory driven step by step, and an effect in the
// composition fixture evaluated frame by frame.

#include "PyrelTestSupport.h"

#include <pyrel/Emitter.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleFactory.h>
#include <pyrel/lib/SimulationTimes.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace pyreltest {

class Bytes {
public:
    template <typename T> Bytes& operator<<(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const char* p = reinterpret_cast<const char*>(&value);
        text_.append(p, p + sizeof(T));
        return *this;
    }
    Bytes& operator<<(const std::wstring& value) {
        text_.append(reinterpret_cast<const char*>(value.data()), value.size() * sizeof(wchar_t));
        return *this << value.size();
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Every value of the particle, bit for bit (not its pointers, which differ from run to run).
inline std::string Fingerprint(const Particle& p) {
    Bytes b;
    b << p.Details().ID.RenderID << p.Details().ID.Serial << p.Details().TexturePath.str()
      << p.Details().TextureElementWidth << p.Details().TextureElementHeight
      << p.Details().TextureCoordinateMin << p.Details().TextureCoordinateMax << p.Details().ColorMode
      << p.Details().Color << p.Life << p.PreviousLife << p.BirthTime << p.LifeSpan << p.Time
      << p.PreviousTime << p.TimeStep << p.PropertyTime << p.PreviousPropertyTime << p.Seed
      << p.Details().Scale << p.Acceleration << p.Velocity << p.Position << p.PreviousPosition
      << p.CenterOfMass << p.PreviousCenterOfMass << p.Orientation << p.PreviousOrientation
      << p.OrientationSpeed << p.Direction << p.PreviousDirection << p.Angle << p.Spin << p.Details().Bounce
      << p.Details().Friction << p.Mass << p.Details().MotionBlurState.Life
      << p.Details().MotionBlurState.Scale << p.Details().MotionBlurState.Position
      << p.Details().MotionBlurState.CenterOfMass << p.Details().MotionBlurState.Orientation
      << p.Details().MotionBlurState.Direction << p.Details().MotionBlurState.Angle
      << (p.Details().Emitter != nullptr) << (p.System ? p.System->RenderID() : 0u);
    return b.str();
}

inline std::string Fingerprint(const ParticleLayer& l) {
    Bytes b;
    b << l.ID.RenderID << l.ID.Serial << l.RenderedSystemCount << l.Preview << l.TexturePath
      << l.TextureCoordinateMin << l.TextureCoordinateMax << l.TextureElementWidth << l.TextureElementHeight
      << l.AlignToMotion << l.Billboard << l.Blend << l.ColorMode << l.AlphaBoost << l.Color << l.Splittable
      << l.Scale << l.Position << l.CenterOfMass << l.Orientation << l.Angle << l.Direction
      << l.MotionBlurScale << l.MotionBlurPosition << l.MotionBlurCenterOfMass << l.MotionBlurOrientation
      << l.MotionBlurAngle << l.MotionBlurDirection;
    return b.str();
}

template <typename List> std::vector<std::string> Fingerprints(const List& items) {
    std::vector<std::string> prints;
    for (const auto& item : items)
        prints.push_back(Fingerprint(*item));
    return prints;
}

// A fixed emitter particle of the emitter system made at time 0, and its first factory (of the
// free emitters when it has any, else of the particle systems), stepped by hand.
struct DrivenFactory {
    explicit DrivenFactory(const EmitterSystemPtr& emitterSystem, double start = 0.0)
        : carrier(std::make_shared<Particle>()) {
        carrier->Details().Emitter = std::make_shared<Emitter>(emitterSystem, carrier, start, Emitter::Fixed);
        const Emitter& e = *carrier->Details().Emitter;
        factory = e.FreeEmitterFactories.Count() > 0 ? e.FreeEmitterFactories[0] : e.Factories[0];
    }
    // Steps of length step up to end, every one with EndTime endTime.
    void Run(double step, double end, double endTime) {
        for (double t = step; t <= end; t += step)
            Step(t - step, t, endTime);
    }
    void Step(double t0, double t1, double endTime) {
        carrier->PreviousTime = t0;
        carrier->Time = t1;
        carrier->TimeStep = t1 - t0;
        const double dt = t1 - t0;
        const oxel::pyrel::lib::SimulationTimes times{endTime, dt, t0, t1, t1 + dt, dt, t0, t1, t1 + dt};
        factory->Generate(times, nullptr, nullptr, out);
    }

    ParticlePtr carrier;
    ParticleFactoryPtr factory;
    std::vector<ParticlePtr> out;
};

// An emitter system with a point shape and one new particle system, the system's rate and life
// set (seconds).
inline EmitterSystemPtr Emitting(float rate, float life) {
    EmitterSystemPtr emitter = EmitterSystem::Create(EmitterShape::Point);
    PropertyManager& pm = emitter->ParticleSystems()[0]->Animation();
    pm.SetStaticValue("particlesPerSecond", rate);
    pm.SetStaticValue("life", life);
    return emitter;
}

} // namespace pyreltest
