#pragma once
// The commands that give an emitter system, a force or a deflector a new sub-object of another kind
// (shape, direction, force strategy, collider). The replaced sub-object is kept whole by the
// command, so undo puts that very object back with its identity, properties and key frames, and
// redo the same new one. Each exchange reaches the model's observers as a removal and an
// insertion, so the trees rebuild the sub-object's rows; the new row keeps the old row's
// expanded state.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>
#include <model/ParticleMetaTypes.h>

#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>

#include <QVariant>

namespace oxel::ui::composition {

namespace typechange {

// Swaps outgoing for incoming in owner and tells the model, keeping the row's expanded state.
template <typename Owner, typename Part>
void Exchange(const CompositionModelPtr& model, common::DataType type, const std::shared_ptr<Owner>& owner,
              const std::shared_ptr<Part>& outgoing, const std::shared_ptr<Part>& incoming,
              void (Owner::*set)(const std::shared_ptr<Part>&)) {
    const common::TreeItemPtr before = model->FindObjectInfo(outgoing->ID());
    const bool expanded = before && before->IsExpanded();
    model->NotifyRemoved(type, outgoing->ID(), QVariant());
    (owner.get()->*set)(incoming);
    incoming->SetParentID(owner->ID());
    model->NotifyInserted(type, incoming->ID(), QVariant::fromValue(incoming));
    if (const common::TreeItemPtr after = model->FindObjectInfo(incoming->ID())) {
        after->SetExpanded(expanded);
        model->NotifyDataChanged(after->ObjectType(), incoming->ID(), common::DataFieldIgnored, 1,
                                 QVariant());
    }
}

} // namespace typechange

// One exchange of the sub-object that getter answers and set replaces; the undo text carries the
// two kinds' numbers.
template <typename Owner, typename Part> class SetParticlePartCmd : public CompositionCommand {
public:
    using OwnerPtr = std::shared_ptr<Owner>;
    using PartPtr = std::shared_ptr<Part>;
    using Getter = const PartPtr& (Owner::*)() const;
    using Setter = void (Owner::*)(const PartPtr&);

protected:
    SetParticlePartCmd(const CompositionModelPtr& model, common::DataType type, const OwnerPtr& owner,
                       const PartPtr& part, Getter get, Setter set, const char* text, QUndoCommand* parent)
        : CompositionCommand(model, ValidatedParent([&] { Validate(owner, part); }, parent)), m_owner(owner),
          m_new(part), m_old((owner.get()->*get)()), m_type(type), m_set(set) {
        setText(common::AbstractCommand::tr(text).arg(int(m_old->Type())).arg(int(m_new->Type())));
    }

    void Apply() override { typechange::Exchange(Model(), m_type, m_owner, m_old, m_new, m_set); }
    void Revert() override { typechange::Exchange(Model(), m_type, m_owner, m_new, m_old, m_set); }

private:
    static void Validate(const OwnerPtr& owner, const PartPtr& part) {
        if (!owner || !part)
            throw std::logic_error("null pointer passed to command");
    }

    OwnerPtr m_owner;
    PartPtr m_new;
    PartPtr m_old;
    common::DataType m_type;
    Setter m_set;
};

class SetDirectionStrategyCmd : public SetParticlePartCmd<pyrel::EmitterSystem, pyrel::DirectionStrategy> {
public:
    LORVEX_APP_API SetDirectionStrategyCmd(const CompositionModelPtr& model,
                                           const pyrel::EmitterSystemPtr& system,
                                           const pyrel::DirectionStrategyPtr& strategy,
                                           QUndoCommand* parent = nullptr);
};

// Giving a point shape to a system that sends its particles outwards or inwards also makes the
// direction random, in the same step: those directions need a surface.
class SetEmitterShapeCmd : public SetParticlePartCmd<pyrel::EmitterSystem, pyrel::EmitterShape> {
public:
    LORVEX_APP_API SetEmitterShapeCmd(const CompositionModelPtr& model, const pyrel::EmitterSystemPtr& system,
                                      const pyrel::EmitterShapePtr& shape, QUndoCommand* parent = nullptr);
};

class SetForceStrategyCmd : public SetParticlePartCmd<pyrel::Force, pyrel::ForceStrategy> {
public:
    LORVEX_APP_API SetForceStrategyCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                                       const pyrel::ForceStrategyPtr& strategy,
                                       QUndoCommand* parent = nullptr);
};

class SetForceColliderCmd : public SetParticlePartCmd<pyrel::Force, pyrel::Collider> {
public:
    LORVEX_APP_API SetForceColliderCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                                       const pyrel::ColliderPtr& collider, QUndoCommand* parent = nullptr);
};

class SetDeflectorColliderCmd : public SetParticlePartCmd<pyrel::Deflector, pyrel::Collider> {
public:
    LORVEX_APP_API SetDeflectorColliderCmd(const CompositionModelPtr& model,
                                           const pyrel::DeflectorPtr& deflector,
                                           const pyrel::ColliderPtr& collider,
                                           QUndoCommand* parent = nullptr);
};

} // namespace oxel::ui::composition
