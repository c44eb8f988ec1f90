/*
 * Copies selected composition objects by handing one shared routine, DuplicateEach, two closures
 * per object: one finds the object in its list, the other builds the command that inserts a copy.
 * The public functions differ in how they look up an object, its parent and the list that holds
 * it. DuplicateEach resolves and checks all sources first and then pushes the insertions inside
 * one transaction, so a failed lookup comes before its first push. DuplicateSelection decides
 * which of these functions runs for a mixed selection.
 */
#include <composition/DuplicateOperations.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>

#include <project/CompositionAsset.h>
#include <pyrel/Particle3DEffect.h>

#include <QCoreApplication>

#include <functional>
#include <stdexcept>

namespace oxel::ui::composition {

using kcore::KtID;

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

// Where a duplicate goes: the source's present position in its list (-1 when the list lacks it),
// and the insertion of a fresh copy at an index.
struct Placement {
    // A function and not a stored number, because an insertion into the same list shifts the
    // sources behind it.
    std::function<qsizetype()> position;
    // The copy is made only when this is called, which DuplicateEach does after all sources have
    // been checked; the new command goes straight to the command processor.
    std::function<QUndoCommand*(unsigned)> insertCopy;
};

// The index counts only when IndexOf returns true, and the signed result leaves room for -1.
template <class List, class Ptr> qsizetype PositionIn(const List& list, const Ptr& object) {
    std::size_t index = 0;
    return list.IndexOf(object, index) ? qsizetype(index) : -1;
}

// Runs in two passes. With layers A, B, C and the ids of A and B, the checks find 0 and 1; the
// copy of A goes in at 1, which moves B to 2, so the copy of B goes in at 3 and the list reads A,
// A', B, B', C.
void DuplicateEach(const QString& text, const QList<KtID>& ids,
                   const std::function<Placement(const KtID&)>& place) {
    QList<Placement> placements;
    for (const KtID& id : ids) {
        Placement placement = place(id);
        if (placement.position() < 0)
            throw std::logic_error("Index invalid");
        placements.append(std::move(placement));
    }
    // Returning before a transaction opens keeps an empty list from adding an undo step;
    // DuplicateSelection relies on this when only masks or only effects are selected.
    if (placements.isEmpty())
        return;
    common::ScopedTransaction transaction(text);
    // Each position is read after the copies before it went in: every copy follows its own source.
    for (const Placement& placement : placements)
        common::CommandProcessor::Instance().Push(placement.insertCopy(unsigned(placement.position() + 1)));
}

// The cast gives null for a missing effect as well as for one of another kind, so both end in the
// exception that DuplicateEach also uses for a source without a position.
std::shared_ptr<pyrel::Particle3DEffect> ParticleEffect(const CompositionModelPtr& model, const KtID& id) {
    const auto effect = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(model->GetEffect3D(id));
    if (!effect)
        throw std::logic_error("Index invalid");
    return effect;
}

} // namespace

void DuplicateLayers(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Layer(s)"), ids, [&](const KtID& id) {
        const project::LayerPtr layer = model->GetLayer(id);
        // The inner closures capture by value: layer is local to this lambda, and they still run
        // after it has returned.
        return Placement{
            [=] { return PositionIn(model->Composition()->Layers(), layer); },
            [=](unsigned index) { return new InsertLayerCmd(model, layer->Clone(KtID()), index); }};
    });
}

void DuplicateMasks(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Mask(s)"), ids, [&](const KtID& id) {
        const project::MaskPtr mask = model->GetMask(id);
        // Each mask brings its own parent layer, so masks of several layers can share one undo
        // step, and an index counts only within the masks of that layer.
        const project::LayerPtr layer = model->GetLayer(mask->ParentLayerID());
        return Placement{[=] { return PositionIn(common::DataUtilities::GetLayerMasks(layer), mask); },
                         [=](unsigned index) {
                             return new InsertMaskCmd(model, layer, project::Mask::Copy(mask), index);
                         }};
    });
}

void DuplicateEffects(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Effect(s)"), ids, [&](const KtID& id) {
        const project::EffectInstancePtr effect = model->GetEffectInstance(id);
        const project::LayerPtr layer = model->GetLayer(effect->ParentID());
        return Placement{[=] { return PositionIn(common::DataUtilities::GetLayerEffects(layer), effect); },
                         [=](unsigned index) {
                             return new InsertEffect2DCmd(model, layer, project::EffectInstance::Copy(effect),
                                                          index);
                         }};
    });
}

void DuplicateForces(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Force(s)"), ids, [&](const KtID& id) {
        const pyrel::ForcePtr force = model->GetForce(id);
        const auto effect = ParticleEffect(model, force->ParentID());
        return Placement{[=] { return PositionIn(effect->Forces(), force); },
                         [=](unsigned index) {
                             return new InsertForceCmd(model, effect, pyrel::Force::Copy(force), index);
                         }};
    });
}

void DuplicateDeflectors(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Deflectors(s)"), ids, [&](const KtID& id) {
        const pyrel::DeflectorPtr deflector = model->GetDeflector(id);
        const auto effect = ParticleEffect(model, deflector->ParentID());
        return Placement{[=] { return PositionIn(effect->Deflectors(), deflector); },
                         [=](unsigned index) {
                             return new InsertDeflectorCmd(model, effect, pyrel::Deflector::Copy(deflector),
                                                           index);
                         }};
    });
}

void DuplicateEmitterSystems(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Emitter Systems(s)"), ids, [&](const KtID& id) {
        const pyrel::EmitterSystemPtr system = model->GetEmitterSystem(id);
        const auto effect = ParticleEffect(model, system->ParentID());
        return Placement{[=] { return PositionIn(effect->EmitterSystems(), system); },
                         [=](unsigned index) {
                             return new InsertEmitterSystemCmd(model, effect,
                                                               pyrel::EmitterSystem::Copy(system), index);
                         }};
    });
}

void DuplicateParticleSystems(const CompositionModelPtr& model, const QList<KtID>& ids) {
    DuplicateEach(Tr("Duplicate Particle Systems(s)"), ids, [&](const KtID& id) {
        const pyrel::ParticleSystemPtr particles = model->GetParticleSystem(id);
        const pyrel::EmitterSystemPtr system = model->GetEmitterSystem(particles->ParentID());
        // A mobile emitter stays among the mobile emitters.
        const bool mobile = particles->FreeEmitterSystem() != nullptr;
        // The position is counted within the one list that the flag selects. The third of the free
        // emitters is found at 2 and its copy is inserted with index 3, however many ordinary
        // particle systems the emitter system also has.
        return Placement{[=] {
                             return PositionIn(mobile ? system->FreeEmitters() : system->ParticleSystems(),
                                               particles);
                         },
                         [=](unsigned index) {
                             return new InsertParticleSystemCmd(
                                 model, system, pyrel::ParticleSystem::Copy(particles), index);
                         }};
    });
}

void DuplicateSelection(const CompositionModelPtr& model) {
    // Both kinds of particle system are fetched by one query, so a mix of them is duplicated in a
    // single undo step.
    const QList<KtID> particles =
        model->SelectedIds({common::DataTypeFreeParticleSystem, common::DataTypeParticleSystem});
    if (!particles.isEmpty())
        return DuplicateParticleSystems(model, particles);
    const QList<KtID> emitters = model->SelectedIds({common::DataTypeEmitterSystem});
    if (!emitters.isEmpty())
        return DuplicateEmitterSystems(model, emitters);
    const QList<KtID> masks = model->SelectedIds({common::DataTypeMask});
    const QList<KtID> effects =
        model->SelectedIds({common::DataTypeAudioEffect, common::DataTypeVisualEffect});
    // The one branch that handles two kinds. Each call opens its own transaction, and the call
    // whose list is empty does nothing.
    if (!masks.isEmpty() || !effects.isEmpty()) {
        DuplicateMasks(model, masks);
        DuplicateEffects(model, effects);
        return;
    }
    const QList<KtID> forces = model->SelectedIds({common::DataTypeForce});
    if (!forces.isEmpty())
        return DuplicateForces(model, forces);
    const QList<KtID> deflectors = model->SelectedIds({common::DataTypeDeflector});
    if (!deflectors.isEmpty())
        return DuplicateDeflectors(model, deflectors);
    const QList<KtID> selected = model->SelectedIds(LayerTypes());
    if (!selected.isEmpty())
        DuplicateLayers(model, selected);
}

} // namespace oxel::ui::composition
