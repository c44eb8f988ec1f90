/*
 * Hangs the revision nodes of an element's parts and children below the element's own node. Plain
 * parts go through LinkPart; child elements go through LinkElement, which links the child and then
 * calls the LinkTree overload for it, so emitter systems and particle systems recurse into each
 * other.
 */
#include "ElementLinks.h"

#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/TextureList.h>

namespace oxel::pyrel::detail {

namespace {

template <typename PartPtr> void LinkPart(const PartPtr& part, const project::RevisionNodePtr& owner) {
    // Optional parts may be empty, so callers pass them on without a check.
    if (part)
        part->RevisionNodeOf()->LinkTo(owner);
}

} // namespace

void LinkTree(const EmitterSystem& system) {
    const project::RevisionNodePtr& node = system.RevisionNodeOf();
    LinkPart(system.Shape(), node);
    LinkPart(system.DirectionStrategy(), node);
    for (const ParticleSystemPtr& particles : system.ParticleSystems())
        LinkElement(particles, node);
    for (const ParticleSystemPtr& carrier : system.FreeEmitters())
        LinkElement(carrier, node);
}

void LinkTree(const ParticleSystem& system) {
    const project::RevisionNodePtr& node = system.RevisionNodeOf();
    LinkPart(system.FrameStrategy(), node);
    LinkPart(system.TextureList(), node);
    // The recursion ends at a particle system that carries no emitter system.
    LinkElement(system.FreeEmitterSystem(), node);
}

void LinkTree(const Force& force) {
    LinkPart(force.Shape(), force.RevisionNodeOf());
    LinkPart(force.Strategy(), force.RevisionNodeOf());
}

void LinkTree(const Deflector& deflector) {
    LinkPart(deflector.Shape(), deflector.RevisionNodeOf());
}

} // namespace oxel::pyrel::detail
