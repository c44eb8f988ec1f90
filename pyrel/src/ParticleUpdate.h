#pragma once
// The per-particle update behind SimulationHelper::UpdateParticle: integration under the over-life
// curves, force accelerations, attachment to the parent and the deflector contacts. The simulation
// runs it from parallel tasks with a context that holds the step's property snapshots; the exported
// entry runs it with an empty context, reading the managers directly.

#include "PropertySnapshot.h"

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/lib/Contact.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::pyrel {
class Deflector;
class Force;
struct Particle;
} // namespace oxel::pyrel

namespace oxel::pyrel::detail {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// What every update of one step reads besides the particle.
struct UpdateContext {
    UpdateContext(const kcore::KtList<std::shared_ptr<Deflector>>& deflectorList,
                  const kcore::KtList<std::shared_ptr<Force>>& forceList)
        : deflectors(deflectorList), forces(forceList) {}

    // The "active" switches of the deflectors and forces at one whole millisecond, in list order.
    struct Switches {
        int time = 0;
        std::vector<std::uint8_t> deflectors;
        std::vector<std::uint8_t> forces;
    };
    // Reads the switches at that time now; the updates then find them instead of reading.
    void AddSwitches(int time);
    bool DeflectorActive(std::size_t index, int time) const;
    bool ForceActive(std::size_t index, int time) const;

    SystemReader Reader(const Particle& particle) const;

    const kcore::KtList<std::shared_ptr<Deflector>>& deflectors;
    const kcore::KtList<std::shared_ptr<Force>>& forces;
    const SnapshotSet* snapshots = nullptr;
    std::array<Switches, 2> switches;
    std::size_t switchCount = 0;
};

void UpdateParticle(const UpdateContext& context, Particle& particle, double time, double propertyTime);

KtVector3_32f CalculateAccelerationDueToForces(const UpdateContext& context, const Particle& particle);
KtVector3_32f IntegrateVelocity(const SystemReader& reader, const Particle& particle);
KtPoint3_32f IntegratePosition(const SystemReader& reader, const Particle& particle);
KtVector3_32f IntegrateOrientation(const SystemReader& reader, const Particle& particle);
float IntegrateAngle(const SystemReader& reader, const Particle& particle);
// The velocity after meeting a surface of unit normal n with friction f and bounce b.
KtVector3_32f DeflectVelocity(const KtVector3_32f& n, const KtVector3_32f& v, float f, float b);

// The contacts of the deflectors that take part ("active" and the system's "isDeflected" on, not
// global), in list order.
void CollectSweptContacts(const UpdateContext& context, const Particle& particle,
                          std::vector<lib::Contact>& contacts);
void CollectSegmentContacts(const UpdateContext& context, const KtPoint3_32f& point, const Particle& particle,
                            std::vector<lib::Contact>& contacts);

void HandleSweptCollision(const UpdateContext& context, Particle& particle);
void HandleCollidingContact(const UpdateContext& context, const KtPoint3_32f& point, Particle& particle);
void HandleRestingContact(const UpdateContext& context, const KtPoint3_32f& point, Particle& particle);
void HandleFinalContact(const UpdateContext& context, const KtPoint3_32f& point, Particle& particle);

} // namespace oxel::pyrel::detail
