#pragma once
// The commands that put one object of a composite shot into the ordered list that owns it, take it
// out, or move it to another place in that list or into the list of the same kind of another
// owner: masks and 2D effects of layers, forces, deflectors and emitter systems of a particle
// effect, particle systems of an emitter system, path points of a mask, and the shot's layers.
// Each command shares ownership of its object (and owners) for its whole life, keeps the object's
// parent reference in step with the list, and notifies the model.
//
// Construction checks everything before the command joins the open transaction: an object its
// owner's list does not hold, or an index past the end of the list, is refused with
// std::logic_error "Index invalid"; an identifier the model does not hold with std::domain_error
// "item id not cached".

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <model/CodedObjects.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/MoveBetweenLists.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <pyrel/Particle3DEffect.h>

#include <QVariant>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace oxel::ui::composition {

namespace objectlists {

// A layer link of an effect instance that a command clears: the effect and the link's key.
struct LayerLink {
    DataType type;
    QVariant effect;
    std::string key;
};

// The layer that an effect's link names, empty when the link is null or names a layer the model
// does not hold (a dangling link reads as none).
project::LayerPtr LinkedLayer(const CompositionModelPtr& model, const project::EffectInstancePtr& effect,
                              const std::string& key);
// Position of the layer in the shot's list; std::logic_error "Index invalid" when it is not there.
LORVEX_APP_API unsigned LayerPosition(const CompositionModelPtr& model, const project::LayerPtr& layer);
// The links that effects of the shot's other asset, grade and text layers hold to layer, when keep
// accepts the holding layer.
std::vector<LayerLink> LinksNaming(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                   const std::function<bool(const project::LayerPtr& holder)>& keep);
// The links of the effect that name a grade layer which clear accepts.
std::vector<LayerLink> GradeLinksOf(const CompositionModelPtr& model,
                                    const project::EffectInstancePtr& effect,
                                    const std::function<bool(const project::LayerPtr& grade)>& clear);
// Adds one child per link that sets it to the null identifier.
void AddLinkClearings(const CompositionModelPtr& model, const std::vector<LayerLink>& links,
                      QUndoCommand* parent);

[[noreturn]] void ThrowIndexInvalid();

inline QString Text(const std::wstring& name) {
    return QString::fromStdWString(name);
}

// What the commands need to know of each kind of list: the list of an owner, the parent
// reference, the notification's DataType and value, the texts.
struct MaskKind {
    using Owner = project::AbstractLayer;
    using Object = project::Mask;
    static constexpr bool kRemovalCarriesObject = false;
    static constexpr bool kTakenByIndex = false;
    static constexpr bool kAttachFirst = false;
    static constexpr int kIndexField = common::DataFieldMaskIndex;
    static const project::MaskList& List(const std::shared_ptr<Owner>& owner,
                                         const std::shared_ptr<Object>&) {
        return common::DataUtilities::GetLayerMasks(owner);
    }
    static void Insert(const std::shared_ptr<Owner>& owner, std::size_t index,
                       const std::shared_ptr<Object>& o) {
        common::DataUtilities::InsertLayerMask(owner, index, o);
    }
    static void Remove(const std::shared_ptr<Owner>& owner, const std::shared_ptr<Object>& o) {
        common::DataUtilities::RemoveLayerMask(owner, o);
    }
    static void RemoveAt(const std::shared_ptr<Owner>& owner, std::size_t index,
                         const std::shared_ptr<Object>&) {
        common::DataUtilities::RemoveLayerMaskAt(owner, index);
    }
    static void Attach(const std::shared_ptr<Object>& o, const std::shared_ptr<Owner>& owner) {
        o->SetParentLayerID(owner->ID());
    }
    static void Detach(const std::shared_ptr<Object>& o) { o->ClearParentLayerID(); }
    static DataType Type(const std::shared_ptr<Object>&) { return common::DataTypeMask; }
    static DataType MoveType(const std::shared_ptr<Object>& o) { return Type(o); }
    static std::shared_ptr<Object> Lookup(const CompositionModelPtr& m, const kcore::KtID& id) {
        return m->GetMask(id);
    }
    static std::shared_ptr<Owner> OwnerOf(const CompositionModelPtr& m, const std::shared_ptr<Object>& o) {
        return m->GetLayer(o->ParentLayerID());
    }
    static QString InsertText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Insert Mask ('%1')").arg(Text(o->Name()));
    }
    static QString RemoveText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Remove Mask ('%1')").arg(Text(o->Name()));
    }
    static QString MoveText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Move Mask ('%1')").arg(Text(o->Name()));
    }
};

struct Effect2DKind {
    using Owner = project::AbstractLayer;
    using Object = project::EffectInstance;
    static constexpr bool kRemovalCarriesObject = false;
    static constexpr bool kTakenByIndex = false;
    static constexpr bool kAttachFirst = false;
    static constexpr int kIndexField = common::DataFieldEffectIndex;
    static const project::EffectInstanceList& List(const std::shared_ptr<Owner>& owner,
                                                   const std::shared_ptr<Object>&) {
        return common::DataUtilities::GetLayerEffects(owner);
    }
    static void Insert(const std::shared_ptr<Owner>& owner, std::size_t index,
                       const std::shared_ptr<Object>& o) {
        common::DataUtilities::InsertLayerEffect(owner, index, o);
    }
    static void Remove(const std::shared_ptr<Owner>& owner, const std::shared_ptr<Object>& o) {
        common::DataUtilities::RemoveLayerEffect(owner, o);
    }
    static void RemoveAt(const std::shared_ptr<Owner>& owner, std::size_t index,
                         const std::shared_ptr<Object>&) {
        common::DataUtilities::RemoveLayerEffectAt(owner, index);
    }
    static void Attach(const std::shared_ptr<Object>& o, const std::shared_ptr<Owner>& owner) {
        o->SetParent(owner->ID(), owner->ParentCompositionID());
    }
    static void Detach(const std::shared_ptr<Object>& o) { o->ClearParent(); }
    static DataType Type(const std::shared_ptr<Object>& o) {
        if (!o->Plugin())
            throw std::invalid_argument("Unknown object type");
        return common::DataUtilities::SequenceEffectObjectType(std::uint32_t(o->Plugin()->Type()));
    }
    static DataType MoveType(const std::shared_ptr<Object>& o) { return Type(o); }
    static std::shared_ptr<Object> Lookup(const CompositionModelPtr& m, const kcore::KtID& id) {
        return m->GetEffectInstance(id);
    }
    static std::shared_ptr<Owner> OwnerOf(const CompositionModelPtr& m, const std::shared_ptr<Object>& o) {
        return m->GetLayer(o->ParentID());
    }
    static QString InsertText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Insert Effect ('%1')").arg(Text(o->Name()));
    }
    static QString RemoveText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Remove Effect ('%1')").arg(Text(o->Name()));
    }
    static QString MoveText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Move Effect ('%1')").arg(Text(o->Name()));
    }
};

// The particle effect that owns a force, deflector or root emitter system, by its parent reference.
std::shared_ptr<pyrel::Particle3DEffect> ParticleEffectOf(const CompositionModelPtr& model,
                                                          const kcore::KtID& parent);

// Forces, deflectors and emitter systems of a particle effect.
template <typename T, DataType kType, int kField, bool kCarries> struct ParticleEffectPartKind {
    using Owner = pyrel::Particle3DEffect;
    using Object = T;
    static constexpr bool kRemovalCarriesObject = kCarries;
    static constexpr bool kTakenByIndex = kCarries;
    static constexpr bool kAttachFirst = false;
    static constexpr int kIndexField = kField;
    static const kcore::KtList<std::shared_ptr<T>>& List(const std::shared_ptr<Owner>& owner,
                                                         const std::shared_ptr<Object>&) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            return owner->Forces();
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            return owner->Deflectors();
        else
            return owner->EmitterSystems();
    }
    static void Insert(const std::shared_ptr<Owner>& owner, std::size_t index,
                       const std::shared_ptr<Object>& o) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            owner->InsertForce(index, o);
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            owner->InsertDeflector(index, o);
        else
            owner->InsertEmitterSystem(index, o);
    }
    static void Remove(const std::shared_ptr<Owner>& owner, const std::shared_ptr<Object>& o) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            owner->RemoveForce(o);
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            owner->RemoveDeflector(o);
        else
            owner->RemoveEmitterSystem(o);
    }
    static void RemoveAt(const std::shared_ptr<Owner>& owner, std::size_t index,
                         const std::shared_ptr<Object>&) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            owner->RemoveForceAt(index);
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            owner->RemoveDeflectorAt(index);
        else
            owner->RemoveEmitterSystemAt(index);
    }
    static void Attach(const std::shared_ptr<Object>& o, const std::shared_ptr<Owner>& owner) {
        // The identifier the effect reports as a 3D effect is the one its parts store.
        o->SetParentID(static_cast<const project::Abstract3DEffect&>(*owner).ID());
    }
    static void Detach(const std::shared_ptr<Object>& o) { o->ClearParentID(); }
    static DataType Type(const std::shared_ptr<Object>&) { return kType; }
    static DataType MoveType(const std::shared_ptr<Object>& o) { return Type(o); }
    static std::shared_ptr<Object> Lookup(const CompositionModelPtr& m, const kcore::KtID& id) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            return m->GetForce(id);
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            return m->GetDeflector(id);
        else
            return m->GetEmitterSystem(id);
    }
    static std::shared_ptr<Owner> OwnerOf(const CompositionModelPtr& m, const std::shared_ptr<Object>& o) {
        return ParticleEffectOf(m, o->ParentID());
    }
    static QString InsertText(const std::shared_ptr<Object>& o) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            return common::AbstractCommand::tr("Insert Force ('%1')").arg(Text(o->Name()));
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            return common::AbstractCommand::tr("Insert Deflector ('%1')").arg(Text(o->Name()));
        else
            return common::AbstractCommand::tr("Insert Emitter System ('%1')").arg(Text(o->Name()));
    }
    static QString RemoveText(const std::shared_ptr<Object>& o) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            return common::AbstractCommand::tr("Remove Force ('%1')").arg(Text(o->Name()));
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            return common::AbstractCommand::tr("Remove Deflector ('%1')").arg(Text(o->Name()));
        else
            return common::AbstractCommand::tr("Remove Emitter System ('%1')").arg(Text(o->Name()));
    }
    static QString MoveText(const std::shared_ptr<Object>& o) {
        if constexpr (std::is_same_v<T, pyrel::Force>)
            return common::AbstractCommand::tr("Move Force ('%1')").arg(Text(o->Name()));
        else if constexpr (std::is_same_v<T, pyrel::Deflector>)
            return common::AbstractCommand::tr("Move Deflector ('%1')").arg(Text(o->Name()));
        else
            return common::AbstractCommand::tr("Move Emitter ('%1')").arg(Text(o->Name()));
    }
};
using ForceKind =
    ParticleEffectPartKind<pyrel::Force, common::DataTypeForce, common::DataFieldForceIndex, false>;
using DeflectorKind = ParticleEffectPartKind<pyrel::Deflector, common::DataTypeDeflector,
                                             common::DataFieldDeflectorIndex, false>;
using EmitterSystemKind = ParticleEffectPartKind<pyrel::EmitterSystem, common::DataTypeEmitterSystem,
                                                 common::DataFieldEmitterSystemIndex, true>;

// A particle system is free when it carries an emitter system of its own; the kind is read again
// at every step.
struct ParticleSystemKind {
    using Owner = pyrel::EmitterSystem;
    using Object = pyrel::ParticleSystem;
    static constexpr bool kRemovalCarriesObject = true;
    static constexpr bool kTakenByIndex = true;
    static constexpr bool kAttachFirst = true;
    static constexpr int kIndexField = common::DataFieldParticleSystemIndex;
    static bool IsFree(const std::shared_ptr<Object>& o) { return bool(o->FreeEmitterSystem()); }
    static const pyrel::ParticleSystemPtrList& List(const std::shared_ptr<Owner>& owner,
                                                    const std::shared_ptr<Object>& o) {
        return IsFree(o) ? owner->FreeEmitters() : owner->ParticleSystems();
    }
    static void Insert(const std::shared_ptr<Owner>& owner, std::size_t index,
                       const std::shared_ptr<Object>& o) {
        if (IsFree(o))
            owner->InsertFreeEmitter(index, o);
        else
            owner->InsertParticleSystem(index, o);
    }
    static void Remove(const std::shared_ptr<Owner>& owner, const std::shared_ptr<Object>& o) {
        if (IsFree(o))
            owner->RemoveFreeEmitter(o);
        else
            owner->RemoveParticleSystem(o);
    }
    static void RemoveAt(const std::shared_ptr<Owner>& owner, std::size_t index,
                         const std::shared_ptr<Object>& o) {
        if (IsFree(o))
            owner->RemoveFreeEmitterAt(index);
        else
            owner->RemoveParticleSystemAt(index);
    }
    static void Attach(const std::shared_ptr<Object>& o, const std::shared_ptr<Owner>& owner) {
        o->SetParentID(owner->ID());
    }
    static void Detach(const std::shared_ptr<Object>& o) { o->ClearParentID(); }
    static DataType Type(const std::shared_ptr<Object>& o) {
        return IsFree(o) ? common::DataTypeFreeParticleSystem : common::DataTypeParticleSystem;
    }
    static DataType MoveType(const std::shared_ptr<Object>&) { return common::DataTypeParticleSystem; }
    static std::shared_ptr<Object> Lookup(const CompositionModelPtr& m, const kcore::KtID& id) {
        return m->GetParticleSystem(id);
    }
    static std::shared_ptr<Owner> OwnerOf(const CompositionModelPtr& m, const std::shared_ptr<Object>& o) {
        return m->GetEmitterSystem(o->ParentID());
    }
    static QString InsertText(const std::shared_ptr<Object>& o) {
        return IsFree(o)
                   ? common::AbstractCommand::tr("Insert Free Particle System ('%1')").arg(Text(o->Name()))
                   : common::AbstractCommand::tr("Insert Particle System ('%1')").arg(Text(o->Name()));
    }
    static QString RemoveText(const std::shared_ptr<Object>& o) {
        return common::AbstractCommand::tr("Remove Particle System ('%1')").arg(Text(o->Name()));
    }
    static QString MoveText(const std::shared_ptr<Object>& o) {
        return IsFree(o)
                   ? common::AbstractCommand::tr("Move Free Particle System ('%1')").arg(Text(o->Name()))
                   : common::AbstractCommand::tr("Move Particle System ('%1')").arg(Text(o->Name()));
    }
};

// Path points keep no parent reference; the text names the mask.
struct PathPointKind {
    using Owner = project::Mask;
    using Object = project::PathPoint;
    static constexpr bool kRemovalCarriesObject = true;
    static constexpr bool kTakenByIndex = false;
    static constexpr bool kAttachFirst = false;
    static const project::PathPointList& List(const std::shared_ptr<Owner>& owner,
                                              const std::shared_ptr<Object>&) {
        return owner->PathPoints();
    }
    static void Insert(const std::shared_ptr<Owner>& owner, std::size_t index,
                       const std::shared_ptr<Object>& o) {
        owner->EditPath([&](project::MotionPath& path) { path.Points().Insert(index, o); });
    }
    static void Remove(const std::shared_ptr<Owner>& owner, const std::shared_ptr<Object>& o) {
        owner->EditPath([&](project::MotionPath& path) { path.Points().Remove(o); });
    }
    static void RemoveAt(const std::shared_ptr<Owner>& owner, std::size_t index,
                         const std::shared_ptr<Object>&) {
        owner->EditPath([&](project::MotionPath& path) { path.Points().RemoveAt(index); });
    }
    static void Attach(const std::shared_ptr<Object>&, const std::shared_ptr<Owner>&) {}
    static void Detach(const std::shared_ptr<Object>&) {}
    static DataType Type(const std::shared_ptr<Object>&) { return common::DataTypePathPoint; }
};

// Puts the object in: the parent reference (first for particle systems), the list, the notice.
template <typename Kind>
void PutIn(const CompositionModelPtr& model, const std::shared_ptr<typename Kind::Owner>& owner,
           const std::shared_ptr<typename Kind::Object>& object, std::size_t index) {
    if constexpr (Kind::kAttachFirst)
        Kind::Attach(object, owner);
    Kind::Insert(owner, index, object);
    if constexpr (!Kind::kAttachFirst)
        Kind::Attach(object, owner);
    model->NotifyInserted(Kind::Type(object), object->ID(), QVariant::fromValue(object));
}

// Takes the object out: the list, the notice, the parent reference.
template <typename Kind>
void TakeOut(const CompositionModelPtr& model, const std::shared_ptr<typename Kind::Owner>& owner,
             const std::shared_ptr<typename Kind::Object>& object, std::size_t index) {
    if constexpr (Kind::kTakenByIndex)
        Kind::RemoveAt(owner, index, object);
    else
        Kind::Remove(owner, object);
    model->NotifyRemoved(Kind::Type(object), object->ID(),
                         Kind::kRemovalCarriesObject ? QVariant::fromValue(object) : QVariant());
    Kind::Detach(object);
}

template <typename Kind>
unsigned IndexIn(const std::shared_ptr<typename Kind::Owner>& owner,
                 const std::shared_ptr<typename Kind::Object>& object) {
    unsigned index = 0;
    if (!Kind::List(owner, object).IndexOf(object, index))
        ThrowIndexInvalid();
    return index;
}

} // namespace objectlists

// Inserts an object at an index of its owner's list (the list's size appends).
template <typename Kind> class InsertObjectCmd : public CompositionCommand {
public:
    using OwnerPtr = std::shared_ptr<typename Kind::Owner>;
    using ObjectPtr = std::shared_ptr<typename Kind::Object>;

    InsertObjectCmd(const CompositionModelPtr& model, const OwnerPtr& owner, const ObjectPtr& object,
                    unsigned index, QUndoCommand* parent)
        : CompositionCommand(model, ValidatedParent([&] { Validate(owner, object, index); }, parent)),
          m_owner(owner), m_object(object), m_index(index) {
        setText(Kind::InsertText(object));
    }

protected:
    void Apply() override { objectlists::PutIn<Kind>(Model(), m_owner, m_object, m_index); }
    void Revert() override { objectlists::TakeOut<Kind>(Model(), m_owner, m_object, m_index); }

private:
    static void Validate(const OwnerPtr& owner, const ObjectPtr& object, unsigned index) {
        if (!owner || !object)
            throw std::logic_error("null pointer passed to command");
        Kind::Type(object);
        if (index > Kind::List(owner, object).Count())
            objectlists::ThrowIndexInvalid();
    }

    OwnerPtr m_owner;
    ObjectPtr m_object;
    unsigned m_index;
};

// Takes an object out of its owner's list; undo puts it back at the position it had when the
// command was made.
template <typename Kind> class RemoveObjectCmd : public CompositionCommand {
public:
    using OwnerPtr = std::shared_ptr<typename Kind::Owner>;
    using ObjectPtr = std::shared_ptr<typename Kind::Object>;

    RemoveObjectCmd(const CompositionModelPtr& model, const kcore::KtID& id, QUndoCommand* parent)
        : RemoveObjectCmd(model, MakePlan(model, id), parent) {}

protected:
    struct Plan {
        ObjectPtr object;
        OwnerPtr owner;
        unsigned index = 0;
    };
    RemoveObjectCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
        : CompositionCommand(model, parent), m_object(plan.object), m_owner(plan.owner), m_index(plan.index) {
    }
    static Plan MakePlan(const OwnerPtr& owner, const ObjectPtr& object) {
        if (!owner || !object)
            throw std::logic_error("null pointer passed to command");
        Kind::Type(object);
        return Plan{object, owner, objectlists::IndexIn<Kind>(owner, object)};
    }

    void Apply() override { objectlists::TakeOut<Kind>(Model(), m_owner, m_object, m_index); }
    void Revert() override { objectlists::PutIn<Kind>(Model(), m_owner, m_object, m_index); }

    const ObjectPtr& Object() const { return m_object; }

private:
    static Plan MakePlan(const CompositionModelPtr& model, const kcore::KtID& id) {
        const ObjectPtr object = Kind::Lookup(model, id);
        return MakePlan(Kind::OwnerOf(model, object), object);
    }

    ObjectPtr m_object;
    OwnerPtr m_owner;
    unsigned m_index;
};

class InsertMaskCmd : public InsertObjectCmd<objectlists::MaskKind> {
public:
    LORVEX_APP_API InsertMaskCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                 const project::MaskPtr& mask, unsigned index,
                                 QUndoCommand* parent = nullptr);
};
class InsertEffect2DCmd : public InsertObjectCmd<objectlists::Effect2DKind> {
public:
    LORVEX_APP_API InsertEffect2DCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                     const project::EffectInstancePtr& effect, unsigned index,
                                     QUndoCommand* parent = nullptr);
};
class InsertForceCmd : public InsertObjectCmd<objectlists::ForceKind> {
public:
    LORVEX_APP_API InsertForceCmd(const CompositionModelPtr& model,
                                  const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                                  const pyrel::ForcePtr& force, unsigned index,
                                  QUndoCommand* parent = nullptr);
};
class InsertDeflectorCmd : public InsertObjectCmd<objectlists::DeflectorKind> {
public:
    LORVEX_APP_API InsertDeflectorCmd(const CompositionModelPtr& model,
                                      const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                                      const pyrel::DeflectorPtr& deflector, unsigned index,
                                      QUndoCommand* parent = nullptr);
};
class InsertEmitterSystemCmd : public InsertObjectCmd<objectlists::EmitterSystemKind> {
public:
    LORVEX_APP_API InsertEmitterSystemCmd(const CompositionModelPtr& model,
                                          const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                                          const pyrel::EmitterSystemPtr& system, unsigned index,
                                          QUndoCommand* parent = nullptr);
};
class InsertParticleSystemCmd : public InsertObjectCmd<objectlists::ParticleSystemKind> {
public:
    LORVEX_APP_API InsertParticleSystemCmd(const CompositionModelPtr& model,
                                           const pyrel::EmitterSystemPtr& system,
                                           const pyrel::ParticleSystemPtr& particleSystem, unsigned index,
                                           QUndoCommand* parent = nullptr);
};

class RemoveMaskCmd : public RemoveObjectCmd<objectlists::MaskKind> {
public:
    LORVEX_APP_API RemoveMaskCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                 QUndoCommand* parent = nullptr);
};
class RemoveEffect2DCmd : public RemoveObjectCmd<objectlists::Effect2DKind> {
public:
    LORVEX_APP_API RemoveEffect2DCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                     QUndoCommand* parent = nullptr);
};
class RemoveForceCmd : public RemoveObjectCmd<objectlists::ForceKind> {
public:
    LORVEX_APP_API RemoveForceCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                  QUndoCommand* parent = nullptr);
};
class RemoveDeflectorCmd : public RemoveObjectCmd<objectlists::DeflectorKind> {
public:
    LORVEX_APP_API RemoveDeflectorCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                      QUndoCommand* parent = nullptr);
};
class RemoveEmitterSystemCmd : public RemoveObjectCmd<objectlists::EmitterSystemKind> {
public:
    LORVEX_APP_API RemoveEmitterSystemCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                          QUndoCommand* parent = nullptr);
};
class RemoveParticleSystemCmd : public RemoveObjectCmd<objectlists::ParticleSystemKind> {
public:
    LORVEX_APP_API RemoveParticleSystemCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                           QUndoCommand* parent = nullptr);
};
// Removing the last point leaves the mask in place.
class RemovePathPointCmd : public RemoveObjectCmd<objectlists::PathPointKind> {
public:
    LORVEX_APP_API RemovePathPointCmd(const CompositionModelPtr& model, const project::MaskPtr& mask,
                                      const project::PathPointPtr& point, QUndoCommand* parent = nullptr);
};

// Moves an object to the target index of the target owner's list, the index counted once the
// object has left its source list; undo puts it back where it was.
template <typename Kind> class MoveObjectCmd : public CompositionCommand {
public:
    using OwnerPtr = std::shared_ptr<typename Kind::Owner>;
    using ObjectPtr = std::shared_ptr<typename Kind::Object>;

protected:
    struct Plan {
        ObjectPtr object;
        OwnerPtr source;
        unsigned sourceIndex = 0;
        OwnerPtr target;
        unsigned targetIndex = 0;
        std::vector<objectlists::LayerLink> links;
    };
    static Plan MakePlan(const CompositionModelPtr& model, const ObjectPtr& object, const OwnerPtr& target,
                         unsigned targetIndex) {
        if (!object || !target)
            throw std::logic_error("null pointer passed to command");
        Plan plan{object, Kind::OwnerOf(model, object), 0, target, targetIndex, {}};
        plan.sourceIndex = objectlists::IndexIn<Kind>(plan.source, object);
        const std::size_t room = Kind::List(target, object).Count() - (plan.source == target ? 1 : 0);
        if (targetIndex > room)
            objectlists::ThrowIndexInvalid();
        Kind::MoveType(object);
        return plan;
    }
    MoveObjectCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
        : CompositionCommand(model, parent), m_object(plan.object), m_source(plan.source),
          m_sourceIndex(plan.sourceIndex), m_target(plan.target), m_targetIndex(plan.targetIndex) {
        setText(Kind::MoveText(plan.object));
        objectlists::AddLinkClearings(model, plan.links, this);
    }

    void Apply() override { Step(m_source, m_sourceIndex, m_target, m_targetIndex); }
    void Revert() override { Step(m_target, m_targetIndex, m_source, m_sourceIndex); }

private:
    void Step(const OwnerPtr& from, unsigned fromIndex, const OwnerPtr& to, unsigned toIndex) {
        // Out of the one list at its place, then into the other at the place counted once it left.
        Kind::RemoveAt(from, fromIndex, m_object);
        Kind::Insert(to, toIndex, m_object);
        Kind::Attach(m_object, to);
        Model()->NotifyDataChanged(Kind::MoveType(m_object), m_object->ID(), DataField(Kind::kIndexField), 1,
                                   QVariant::fromValue(toIndex));
    }

    ObjectPtr m_object;
    OwnerPtr m_source;
    unsigned m_sourceIndex;
    OwnerPtr m_target;
    unsigned m_targetIndex;
};

class MoveParticleSystemCmd : public MoveObjectCmd<objectlists::ParticleSystemKind> {
public:
    LORVEX_APP_API MoveParticleSystemCmd(const CompositionModelPtr& model,
                                         const pyrel::ParticleSystemPtr& particleSystem,
                                         const pyrel::EmitterSystemPtr& target, unsigned index,
                                         QUndoCommand* parent = nullptr);
};
class MoveEmitterSystemCmd : public MoveObjectCmd<objectlists::EmitterSystemKind> {
public:
    LORVEX_APP_API MoveEmitterSystemCmd(const CompositionModelPtr& model,
                                        const pyrel::EmitterSystemPtr& system,
                                        const std::shared_ptr<pyrel::Particle3DEffect>& target,
                                        unsigned index, QUndoCommand* parent = nullptr);
};
class MoveDeflectorCmd : public MoveObjectCmd<objectlists::DeflectorKind> {
public:
    LORVEX_APP_API MoveDeflectorCmd(const CompositionModelPtr& model, const pyrel::DeflectorPtr& deflector,
                                    const std::shared_ptr<pyrel::Particle3DEffect>& target, unsigned index,
                                    QUndoCommand* parent = nullptr);
};
class MoveForceCmd : public MoveObjectCmd<objectlists::ForceKind> {
public:
    LORVEX_APP_API MoveForceCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                                const std::shared_ptr<pyrel::Particle3DEffect>& target, unsigned index,
                                QUndoCommand* parent = nullptr);
};
class MoveMaskCmd : public MoveObjectCmd<objectlists::MaskKind> {
public:
    LORVEX_APP_API MoveMaskCmd(const CompositionModelPtr& model, const project::MaskPtr& mask,
                               const project::LayerPtr& target, unsigned index,
                               QUndoCommand* parent = nullptr);
};
// Clears the effect's links to grade layers at or before the target layer's position.
class MoveEffect2DCmd : public MoveObjectCmd<objectlists::Effect2DKind> {
public:
    LORVEX_APP_API MoveEffect2DCmd(const CompositionModelPtr& model, const project::EffectInstancePtr& effect,
                                   const project::LayerPtr& target, unsigned index,
                                   QUndoCommand* parent = nullptr);

private:
    static Plan LinkedPlan(const CompositionModelPtr& model, const project::EffectInstancePtr& effect,
                           const project::LayerPtr& target, unsigned index);
};

// Moves a layer within the model's shot. Moving a grade layer clears the links to it held by
// layers at or after its target index; moving another layer clears its effects' links to grade
// layers at or before its target index (positions as they stand before the move).
class MoveLayerCmd : public CompositionCommand {
public:
    LORVEX_APP_API MoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                unsigned index, QUndoCommand* parent = nullptr);
    ~MoveLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API MoveLayerCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
    static Plan MakePlan(const CompositionModelPtr& model, const project::LayerPtr& layer, unsigned index);
    void Step(unsigned from, unsigned to);

    project::LayerPtr m_layer;
    unsigned m_sourceIndex;
    unsigned m_targetIndex;
};

} // namespace oxel::ui::composition
