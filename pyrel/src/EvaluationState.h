#pragma once
// What one evaluation of a particle effect builds before it steps: the property snapshots of the
// effect's particle systems and the generation limits. It outlives the steps until layer building
// has read the particles, and is dropped at the start of the next evaluation.

#include "Generation.h"
#include "PropertySnapshot.h"

#include <pyrel/ParticleSolver.h>

namespace oxel::pyrel::detail {

struct EvaluationState {
    SnapshotSet snapshots;
    GenerationContext generation;
};

struct SolverAccess {
    // The snapshots of the last evaluation, or null.
    static const SnapshotSet* Snapshots(const ParticleSolver& solver) {
        return solver.evaluation_ ? &solver.evaluation_->snapshots : nullptr;
    }
};

} // namespace oxel::pyrel::detail
