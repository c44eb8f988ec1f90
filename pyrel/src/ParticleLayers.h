#pragma once
// Layer building: one ParticleLayer record per live particle, in particle order. Everything the
// records need of the particle systems (their static switches, their colour settings, their curve
// values) is read once per call on the calling thread; the records are then filled in parallel and
// handed over only when all of them are made. Colour over life is worked out without touching the
// document: a gradient that takes the particle's own colour as an extra key is sampled from a copy
// of the curve that belongs to the task.

#include "PropertySnapshot.h"

#include <kcore/KtColor.h>
#include <project/KeyFrameList.h>
#include <project/ParticleLayer.h>
#include <pyrel/ColorSettings.h>
#include <pyrel/Particle.h>

#include <tbb/enumerable_thread_specific.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace oxel::pyrel::detail {

// What the records of one particle system read, gathered before the parallel loop.
struct LayerSystem {
    // drawnColorOverlife, when given, holds the "colorOverlife" read in place of the system's own.
    LayerSystem(const ParticleSystem& system, const SystemSnapshot* snapshot,
                const project::PropertyManager* drawnColorOverlife = nullptr);

    const ParticleSystem* system;
    SystemReader reader;
    bool alignToMotion;
    bool billboard;
    std::int32_t blend;
    float alphaBoost;
    bool splittable;
    std::int32_t applyColor;
    std::int32_t applyAlpha;
    ColorSettings colors;
    // One of "colorOverlife" and "alphaOverlife": its static value, its keys (and their values in
    // ascending time, the first key of a time) and, when keyed, its values at 0..1000 ms (empty when
    // one of them is not of the curve's kind).
    struct Curve {
        Curve(const project::PropertyManager& manager, const char* key, bool keyed, bool gradientWithKey);
        // The value at time, from the table when it has one.
        project::PropertyValue At(int time) const;
        // The value at time with an extra key of value at extraTime, on this thread's copy.
        project::PropertyValue WithKeyAt(int extraTime, const project::PropertyValue& value, int time) const;

        // The manager the curve was read from, which the layer building keeps alive.
        const project::PropertyManager* source;
        const char* key;
        project::PropertyManager::PropertyID id;
        project::PropertyValue staticValue;
        std::vector<project::PropertyValue> keyValues;
        std::vector<project::PropertyValue> table;
        // The curve alone, in a manager of each thread's own, for the sampling with an extra key.
        project::PropertyManagerPtr prototype;
        mutable tbb::enumerable_thread_specific<project::PropertyManagerPtr> copies;
    };
    Curve color, alpha;
};

// The systems of one call, found by particle.
class LayerSystems {
public:
    // The curve a draw reads in place of a system's "colorOverlife", or null for the system's own.
    using DrawnCurveOf = std::function<const project::PropertyManager*(const ParticleSystem&)>;
    LayerSystems(const std::vector<std::shared_ptr<Particle>>& particles, const SnapshotSet* snapshots,
                 const DrawnCurveOf& drawnColorOverlife = {});
    const LayerSystem& Of(const Particle& particle) const;

private:
    std::vector<std::unique_ptr<LayerSystem>> systems_;
};

struct LayerCall {
    std::uint64_t renderedSystemCount = 0;
    bool preview = false;
    const LayerSystems* systems = nullptr;
};

// The colour and alpha of the particle at its present life.
kcore::KtColorRGBA_32f ComputeParticleColor(const LayerSystem& system, const Particle& particle);

std::shared_ptr<project::ParticleLayer> BuildParticleLayer(const LayerCall& call, const Particle& particle);
std::shared_ptr<project::ParticleLayer> BuildMotionBlurParticleLayer(const LayerCall& call,
                                                                     const Particle& particle);

// Empties the list, letting go of its records in parallel, so that freeing the last frame's records
// is not a part of every frame that runs on one thread.
void ReleaseParticleLayers(std::vector<project::ParticleLayerPtr>& records);

// Runs build over every particle in parallel and stores the records in particle order. kept holds
// the records of the last call: those that only kept still holds are filled again in place (most
// of a frame's records, once the renderer has let go of the last frame), the others are made anew;
// kept then holds this call's records.
void BuildParticleLayers(const LayerCall& call, const std::vector<std::shared_ptr<Particle>>& particles,
                         bool motionBlur, std::vector<project::ParticleLayerPtr>& records,
                         std::vector<project::ParticleLayerPtr>& kept);

} // namespace oxel::pyrel::detail
