#include <composition/ObjectListCommands.h>

#include <composition/PropertyDataCommands.h>

#include <model/CodedObjects.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/TreeItem.h>

#include <project/PropertyManager.h>

namespace oxel::ui::composition {

namespace objectlists {

void ThrowIndexInvalid() {
    throw std::logic_error("Index invalid");
}

std::shared_ptr<pyrel::Particle3DEffect> ParticleEffectOf(const CompositionModelPtr& model,
                                                          const kcore::KtID& parent) {
    auto effect = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(model->GetEffect3D(parent));
    if (!effect)
        ThrowIndexInvalid(); // only a user-built particle effect has these lists
    return effect;
}

project::LayerPtr LinkedLayer(const CompositionModelPtr& model, const project::EffectInstancePtr& effect,
                              const std::string& key) {
    project::PropertyManager& manager = effect->Animation();
    if (!manager.HasProperty(key.c_str()))
        return {};
    const QVariant value =
        common::DataUtilities::GetPropertyStaticValue(manager, common::TreeItem::ControlPluginLayer, key);
    const kcore::KtID id = value.value<kcore::KtID>();
    if (id.IsNull())
        return {};
    try {
        return model->GetLayer(id);
    } catch (const std::domain_error&) {
        return {};
    }
}

unsigned LayerPosition(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    unsigned index = 0;
    if (!layer || !model->Composition()->Layers().IndexOf(layer, index))
        ThrowIndexInvalid();
    return index;
}

namespace {

bool HoldsEffects(const project::LayerPtr& layer) {
    const project::LayerType kind = layer->Type();
    return kind == project::LayerType::AssetLayer || kind == project::LayerType::GradeLayer ||
           kind == project::LayerType::TextLayer;
}

LayerLink LinkOf(const project::EffectInstancePtr& effect, const std::string& key) {
    return LayerLink{Effect2DKind::Type(effect), QVariant::fromValue(effect), key};
}

} // namespace

std::vector<LayerLink> LinksNaming(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                   const std::function<bool(const project::LayerPtr& holder)>& keep) {
    std::vector<LayerLink> links;
    for (const project::LayerPtr& holder : model->Composition()->Layers()) {
        if (holder == layer || !HoldsEffects(holder))
            continue;
        for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(holder))
            for (const std::string& key : effect->LayerPickerProperties())
                if (LinkedLayer(model, effect, key) == layer && keep(holder))
                    links.push_back(LinkOf(effect, key));
    }
    return links;
}

std::vector<LayerLink> GradeLinksOf(const CompositionModelPtr& model,
                                    const project::EffectInstancePtr& effect,
                                    const std::function<bool(const project::LayerPtr& grade)>& clear) {
    std::vector<LayerLink> links;
    for (const std::string& key : effect->LayerPickerProperties()) {
        const project::LayerPtr linked = LinkedLayer(model, effect, key);
        if (linked && linked->Type() == project::LayerType::GradeLayer && clear(linked))
            links.push_back(LinkOf(effect, key));
    }
    return links;
}

void AddLinkClearings(const CompositionModelPtr& model, const std::vector<LayerLink>& links,
                      QUndoCommand* parent) {
    for (const LayerLink& link : links)
        new SetStaticPropertyDataCmd(model, link.type, link.effect, common::TreeItem::ControlPluginLayer,
                                     link.key, QVariant::fromValue(kcore::KtID()), parent);
}

} // namespace objectlists

InsertMaskCmd::InsertMaskCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                             const project::MaskPtr& mask, unsigned index, QUndoCommand* parent)
    : InsertObjectCmd(model, layer, mask, index, parent) {}

InsertEffect2DCmd::InsertEffect2DCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                     const project::EffectInstancePtr& effect, unsigned index,
                                     QUndoCommand* parent)
    : InsertObjectCmd(model, layer, effect, index, parent) {}

InsertForceCmd::InsertForceCmd(const CompositionModelPtr& model,
                               const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                               const pyrel::ForcePtr& force, unsigned index, QUndoCommand* parent)
    : InsertObjectCmd(model, effect, force, index, parent) {}

InsertDeflectorCmd::InsertDeflectorCmd(const CompositionModelPtr& model,
                                       const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                                       const pyrel::DeflectorPtr& deflector, unsigned index,
                                       QUndoCommand* parent)
    : InsertObjectCmd(model, effect, deflector, index, parent) {}

InsertEmitterSystemCmd::InsertEmitterSystemCmd(const CompositionModelPtr& model,
                                               const std::shared_ptr<pyrel::Particle3DEffect>& effect,
                                               const pyrel::EmitterSystemPtr& system, unsigned index,
                                               QUndoCommand* parent)
    : InsertObjectCmd(model, effect, system, index, parent) {}

InsertParticleSystemCmd::InsertParticleSystemCmd(const CompositionModelPtr& model,
                                                 const pyrel::EmitterSystemPtr& system,
                                                 const pyrel::ParticleSystemPtr& particleSystem,
                                                 unsigned index, QUndoCommand* parent)
    : InsertObjectCmd(model, system, particleSystem, index, parent) {}

RemoveMaskCmd::RemoveMaskCmd(const CompositionModelPtr& model, const kcore::KtID& id, QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::MaskKind::RemoveText(Object()));
}

RemoveEffect2DCmd::RemoveEffect2DCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                     QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::Effect2DKind::RemoveText(Object()));
}

RemoveForceCmd::RemoveForceCmd(const CompositionModelPtr& model, const kcore::KtID& id, QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::ForceKind::RemoveText(Object()));
}

RemoveDeflectorCmd::RemoveDeflectorCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                       QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::DeflectorKind::RemoveText(Object()));
}

RemoveEmitterSystemCmd::RemoveEmitterSystemCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                               QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::EmitterSystemKind::RemoveText(Object()));
}

RemoveParticleSystemCmd::RemoveParticleSystemCmd(const CompositionModelPtr& model, const kcore::KtID& id,
                                                 QUndoCommand* parent)
    : RemoveObjectCmd(model, id, parent) {
    setText(objectlists::ParticleSystemKind::RemoveText(Object()));
}

RemovePathPointCmd::RemovePathPointCmd(const CompositionModelPtr& model, const project::MaskPtr& mask,
                                       const project::PathPointPtr& point, QUndoCommand* parent)
    : RemoveObjectCmd(model, MakePlan(mask, point), parent) {
    setText(AbstractCommand::tr("Remove Path Point from ('%1')").arg(objectlists::Text(mask->Name())));
}

MoveParticleSystemCmd::MoveParticleSystemCmd(const CompositionModelPtr& model,
                                             const pyrel::ParticleSystemPtr& particleSystem,
                                             const pyrel::EmitterSystemPtr& target, unsigned index,
                                             QUndoCommand* parent)
    : MoveObjectCmd(model, MakePlan(model, particleSystem, target, index), parent) {}

MoveEmitterSystemCmd::MoveEmitterSystemCmd(const CompositionModelPtr& model,
                                           const pyrel::EmitterSystemPtr& system,
                                           const std::shared_ptr<pyrel::Particle3DEffect>& target,
                                           unsigned index, QUndoCommand* parent)
    : MoveObjectCmd(model, MakePlan(model, system, target, index), parent) {}

MoveDeflectorCmd::MoveDeflectorCmd(const CompositionModelPtr& model, const pyrel::DeflectorPtr& deflector,
                                   const std::shared_ptr<pyrel::Particle3DEffect>& target, unsigned index,
                                   QUndoCommand* parent)
    : MoveObjectCmd(model, MakePlan(model, deflector, target, index), parent) {}

MoveForceCmd::MoveForceCmd(const CompositionModelPtr& model, const pyrel::ForcePtr& force,
                           const std::shared_ptr<pyrel::Particle3DEffect>& target, unsigned index,
                           QUndoCommand* parent)
    : MoveObjectCmd(model, MakePlan(model, force, target, index), parent) {}

MoveMaskCmd::MoveMaskCmd(const CompositionModelPtr& model, const project::MaskPtr& mask,
                         const project::LayerPtr& target, unsigned index, QUndoCommand* parent)
    : MoveObjectCmd(model, MakePlan(model, mask, target, index), parent) {}

MoveEffect2DCmd::MoveEffect2DCmd(const CompositionModelPtr& model, const project::EffectInstancePtr& effect,
                                 const project::LayerPtr& target, unsigned index, QUndoCommand* parent)
    : MoveObjectCmd(model, LinkedPlan(model, effect, target, index), parent) {}

MoveEffect2DCmd::Plan MoveEffect2DCmd::LinkedPlan(const CompositionModelPtr& model,
                                                  const project::EffectInstancePtr& effect,
                                                  const project::LayerPtr& target, unsigned index) {
    Plan plan = MakePlan(model, effect, target, index);
    const unsigned targetPosition = objectlists::LayerPosition(model, target);
    plan.links = objectlists::GradeLinksOf(model, effect, [&](const project::LayerPtr& grade) {
        return targetPosition >= objectlists::LayerPosition(model, grade);
    });
    return plan;
}

// --- layers --------------------------------------------------------------------------------------

struct MoveLayerCmd::Plan {
    project::LayerPtr layer;
    unsigned sourceIndex = 0;
    unsigned targetIndex = 0;
    std::vector<objectlists::LayerLink> links;
};

MoveLayerCmd::Plan MoveLayerCmd::MakePlan(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                          unsigned index) {
    if (!layer)
        throw std::logic_error("null pointer passed to command");
    Plan plan{layer, objectlists::LayerPosition(model, layer), index, {}};
    if (index >= model->Composition()->Layers().Count())
        objectlists::ThrowIndexInvalid();
    switch (layer->Type()) {
    case project::LayerType::GradeLayer:
        plan.links = objectlists::LinksNaming(model, layer, [&](const project::LayerPtr& holder) {
            return objectlists::LayerPosition(model, holder) >= index;
        });
        break;
    case project::LayerType::AssetLayer:
    case project::LayerType::TextLayer:
        for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer)) {
            const auto links = objectlists::GradeLinksOf(model, effect, [&](const project::LayerPtr& grade) {
                return index >= objectlists::LayerPosition(model, grade);
            });
            plan.links.insert(plan.links.end(), links.begin(), links.end());
        }
        break;
    default:
        break;
    }
    return plan;
}

MoveLayerCmd::MoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer, unsigned index,
                           QUndoCommand* parent)
    : MoveLayerCmd(model, MakePlan(model, layer, index), parent) {}

MoveLayerCmd::MoveLayerCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_layer(plan.layer), m_sourceIndex(plan.sourceIndex),
      m_targetIndex(plan.targetIndex) {
    setText(AbstractCommand::tr("Move Layer ('%1')").arg(objectlists::Text(plan.layer->Name())));
    objectlists::AddLinkClearings(model, plan.links, this);
}

MoveLayerCmd::~MoveLayerCmd() = default;

void MoveLayerCmd::Step(unsigned from, unsigned to) {
    Model()->Composition()->MoveLayer(from, to);
    Model()->NotifyDataChanged(common::DataUtilities::LayerObjectType(std::uint32_t(m_layer->Type())),
                               m_layer->ID(), common::DataFieldLayerIndex, 1, QVariant::fromValue(to));
}

void MoveLayerCmd::Apply() {
    Step(m_sourceIndex, m_targetIndex);
}

void MoveLayerCmd::Revert() {
    Step(m_targetIndex, m_sourceIndex);
}

} // namespace oxel::ui::composition
