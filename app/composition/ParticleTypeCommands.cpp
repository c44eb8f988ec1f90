#include <composition/ParticleTypeCommands.h>

namespace oxel::ui::composition {

using pyrel::Collider;
using pyrel::Deflector;
using pyrel::DirectionStrategy;
using pyrel::EmitterShape;
using pyrel::EmitterSystem;
using pyrel::Force;
using pyrel::ForceStrategy;

SetDirectionStrategyCmd::SetDirectionStrategyCmd(const CompositionModelPtr& model,
                                                 const pyrel::EmitterSystemPtr& system,
                                                 const pyrel::DirectionStrategyPtr& strategy,
                                                 QUndoCommand* parent)
    : SetParticlePartCmd(model, common::DataTypeDirectionStrategy, system, strategy,
                         &EmitterSystem::DirectionStrategy, &EmitterSystem::SetDirectionStrategy,
                         QT_TRANSLATE_NOOP("AbstractCommand", "Set Direction Strategy Type (%1 -> %2"),
                         parent) {}

SetEmitterShapeCmd::SetEmitterShapeCmd(const CompositionModelPtr& model,
                                       const pyrel::EmitterSystemPtr& system,
                                       const pyrel::EmitterShapePtr& shape, QUndoCommand* parent)
    : SetParticlePartCmd(model, common::DataTypeEmitterShape, system, shape, &EmitterSystem::Shape,
                         &EmitterSystem::SetShape,
                         QT_TRANSLATE_NOOP("AbstractCommand", "Set Emitter Shape Type (%1 -> %2)"), parent) {
    const pyrel::DirectionStrategyPtr& direction = system->DirectionStrategy();
    if (shape->Type() == EmitterShape::Point && direction &&
        (direction->Type() == DirectionStrategy::Outwards || direction->Type() == DirectionStrategy::Inwards))
        new SetDirectionStrategyCmd(model, system, DirectionStrategy::Create(DirectionStrategy::Random),
                                    this);
}

SetForceStrategyCmd::SetForceStrategyCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                                         const pyrel::ForceStrategyPtr& strategy, QUndoCommand* parent)
    : SetParticlePartCmd(model, common::DataTypeForceStrategy, force, strategy, &Force::Strategy,
                         &Force::SetStrategy,
                         QT_TRANSLATE_NOOP("AbstractCommand", "Set Force strategy Type (%1 -> %2)"), parent) {
}

SetForceColliderCmd::SetForceColliderCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                                         const pyrel::ColliderPtr& collider, QUndoCommand* parent)
    : SetParticlePartCmd(model, common::DataTypeForceCollider, force, collider, &Force::Shape,
                         &Force::SetShape,
                         QT_TRANSLATE_NOOP("AbstractCommand", "Set Force Collider Type (%1 -> %2)"), parent) {
}

SetDeflectorColliderCmd::SetDeflectorColliderCmd(const CompositionModelPtr& model,
                                                 const pyrel::DeflectorPtr& deflector,
                                                 const pyrel::ColliderPtr& collider, QUndoCommand* parent)
    : SetParticlePartCmd(model, common::DataTypeDeflectorCollider, deflector, collider, &Deflector::Shape,
                         &Deflector::SetShape,
                         QT_TRANSLATE_NOOP("AbstractCommand", "Set Deflector Collider Type (%1 -> %2)"),
                         parent) {}

} // namespace oxel::ui::composition
