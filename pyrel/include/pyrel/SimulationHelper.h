#pragma once
// The update of one particle by one simulation step: its times, then velocity and position (under
// the effect's forces and against its deflectors when it has any), orientation and angle, each
// integrated in single precision with dt = TimeStep x 0.001 s and scaled by the particle system's
// over-life curves. Switches and "attachStrength" are read at the particle's property time
// truncated to whole milliseconds, the curves at trunc(Life x 1000).

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>
#include <pyrel/lib/Contact.h>

#include <memory>
#include <vector>

namespace oxel::pyrel {

class Deflector;
class Force;
struct Particle;
using DeflectorPtrList = kcore::KtList<std::shared_ptr<Deflector>>;
using ForcePtrList = kcore::KtList<std::shared_ptr<Force>>;

class PYREL_API SimulationHelper {
public:
    // Advances the particle to time (simulation ms), sampling its properties at propertyTime (layer
    // ms). Acceleration is given back its value before the call; Life is not touched. The colliders
    // must already stand at the step's time.
    static void UpdateParticle(const DeflectorPtrList& deflectors, const ForcePtrList& forces,
                               const std::shared_ptr<Particle>& particle, double time, double propertyTime);

    // The sum over the forces, in list order, that act on the particle (the force's "active" and
    // the particle system's "isForced" both on) of the strategy's force at the particle's position,
    // for the force's collider, the particle's seed and its property time, divided by the particle's
    // mass. A particle whose mass is within 1e-6 of zero gets no force: its acceleration would not
    // be finite.
    static kcore::matl::KtVector3_32f
    CalculateAccelerationDueToForces(const ForcePtrList& forces, const std::shared_ptr<Particle>& particle);

    // The contacts of the deflectors that take part for the particle ("active" and the particle
    // system's "isDeflected" on), in list order: one (point, normal) per collider answering yes.
    // Point and normal are (0, 0, 0) before each collider is asked. A deflector whose collider is
    // global is skipped: it answers yes everywhere without a contact of its own.
    // Swept form: the collider moved over the particle's position.
    static void CollectSweptContacts(const DeflectorPtrList& deflectors,
                                     const std::shared_ptr<Particle>& particle,
                                     std::vector<lib::Contact>& contacts);
    // Segment form: the path from the particle's position to point meets the collider.
    static void CollectSegmentContacts(const DeflectorPtrList& deflectors,
                                       const kcore::matl::KtPoint3_32f& point,
                                       const std::shared_ptr<Particle>& particle,
                                       std::vector<lib::Contact>& contacts);
};

} // namespace oxel::pyrel
