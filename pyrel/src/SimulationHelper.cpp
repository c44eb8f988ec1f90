#include <pyrel/SimulationHelper.h>

#include "ElementSupport.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/lib/Numbers.h>

#include <cmath>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

bool SystemSwitch(const Particle& particle, ParticleSystemProperty property, int time) {
    const ParticleSystem& system = *particle.System;
    return detail::ValueAt<bool>(system.Animation(), system.GetPropertyID(property), time);
}

// Whether the deflector is asked about the particle at all.
bool TakesPart(const Deflector& deflector, const Particle& particle, int time) {
    const bool active = detail::ValueAt<bool>(deflector.Animation(), "active", time);
    const bool deflected = SystemSwitch(particle, ParticleSystemProperty::IsDeflected, time);
    return active && deflected && deflector.Shape()->Type() != Collider::Global;
}

template <typename Ask>
void CollectContacts(const DeflectorPtrList& deflectors, const Particle& particle,
                     std::vector<lib::Contact>& contacts, Ask&& ask) {
    const int time = lib::TruncToInt32(particle.PropertyTime);
    for (const std::shared_ptr<Deflector>& deflector : deflectors) {
        if (!TakesPart(*deflector, particle, time))
            continue;
        lib::Contact contact{KtPoint3_32f(0.0f, 0.0f, 0.0f), KtVector3_32f(0.0f, 0.0f, 0.0f)};
        if (ask(*deflector->Shape(), contact))
            contacts.push_back(contact);
    }
}

} // namespace

KtVector3_32f SimulationHelper::CalculateAccelerationDueToForces(const ForcePtrList& forces,
                                                                 const std::shared_ptr<Particle>& particle) {
    KtVector3_32f sum(0.0f, 0.0f, 0.0f);
    const int time = lib::TruncToInt32(particle->PropertyTime);
    for (const std::shared_ptr<Force>& force : forces) {
        const bool active = detail::ValueAt<bool>(force->Animation(), "active", time);
        const bool forced = SystemSwitch(*particle, ParticleSystemProperty::IsForced, time);
        if (!active || !forced || std::fabs(particle->Mass) < 1e-6f)
            continue;
        const KtVector3_32f f = force->Strategy()->Force(particle->Position, force->Shape(), particle->Seed,
                                                         particle->PropertyTime);
        sum += KtVector3_32f(f.x / particle->Mass, f.y / particle->Mass, f.z / particle->Mass);
    }
    return sum;
}

void SimulationHelper::CollectSweptContacts(const DeflectorPtrList& deflectors,
                                            const std::shared_ptr<Particle>& particle,
                                            std::vector<lib::Contact>& contacts) {
    CollectContacts(deflectors, *particle, contacts, [&](const Collider& collider, lib::Contact& contact) {
        return collider.SweptCollision(particle->Position, contact.Point, contact.Normal);
    });
}

void SimulationHelper::CollectSegmentContacts(const DeflectorPtrList& deflectors, const KtPoint3_32f& point,
                                              const std::shared_ptr<Particle>& particle,
                                              std::vector<lib::Contact>& contacts) {
    CollectContacts(deflectors, *particle, contacts, [&](const Collider& collider, lib::Contact& contact) {
        return collider.Collision(particle->Position, point, contact.Point, contact.Normal);
    });
}

} // namespace oxel::pyrel
