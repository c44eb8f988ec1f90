#pragma once
// The rows of a particle 3D effect: its "General" group, and the rows of its emitter systems (with
// their shape and trajectory), particle systems, deflectors, forces, colliders and force
// strategies, which the model builds as those objects enter the shot and places into the effect's
// containers.

#include <model/DataType.h>
#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Abstract3DEffect.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/ParticleSystem.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

class Particle3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Particle3DEffectGroupFactory)

public:
    static common::TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    // parentRow: the effect's row for a root emitter system, the particle system's row for a free
    // one; the system's row is owned by that row's object.
    LORVEX_APP_API static common::TreeItemPtr CreateEmitterSystemItem(const common::TreeItemPtr& parentRow,
                                                                      const pyrel::EmitterSystemPtr& system);
    LORVEX_APP_API static common::TreeItemPtr CreateEmitterShapeItem(const pyrel::EmitterSystemPtr& system,
                                                                     const pyrel::EmitterShapePtr& shape,
                                                                     bool freeEmitter);
    LORVEX_APP_API static common::TreeItemPtr
    CreateDirectionStrategyItem(const pyrel::EmitterSystemPtr& system,
                                const pyrel::DirectionStrategyPtr& strategy);
    // A row of type 1707 for a particle system that carries a free emitter system, else 1703.
    LORVEX_APP_API static common::TreeItemPtr
    CreateParticleSystemItem(const pyrel::EmitterSystemPtr& system,
                             const pyrel::ParticleSystemPtr& particleSystem);
    LORVEX_APP_API static common::TreeItemPtr CreateDeflectorItem(const project::Effect3DPtr& effect,
                                                                  const pyrel::DeflectorPtr& deflector);
    LORVEX_APP_API static common::TreeItemPtr CreateForceItem(const project::Effect3DPtr& effect,
                                                              const pyrel::ForcePtr& force);
    // type: 1800 for a deflector's collider, 1801 for a force's.
    LORVEX_APP_API static common::TreeItemPtr
    CreateColliderItem(common::DataType type, const kcore::KtID& owner, const pyrel::ColliderPtr& collider);
    LORVEX_APP_API static common::TreeItemPtr CreateForceStrategyItem(const pyrel::ForceStrategyPtr& strategy,
                                                                      const pyrel::ForcePtr& force);
};

} // namespace oxel::ui::composition
