/*
 * Turns the clipboard's contents into undoable insertions in the composite shot. PasteClipboard
 * tries one kind of content after the other, and the insertion functions take the objects already
 * read, find their targets through the selection and push one command per inserted object to the
 * CommandProcessor. Masks, effects, forces, deflectors and emitter systems share InsertIntoEach,
 * which appends to each target's list, while layers and particle systems work out their own
 * positions. CanPaste answers from the formats and the selection alone and changes nothing, so the
 * row types it accepts have to agree with those the insertion functions look for.
 */
#include <composition/CompositionPaste.h>

#include <composition/CompositionClipboard.h>
#include <composition/CompositionSelectionQueries.h>
#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyPaste.h>
#include <composition/TextOperations.h>

#include <model/AssetQueries.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/LayerMakers.h>
#include <model/LayerQueries.h>
#include <model/UserPrompts.h>
#include <propertytree/TreeItemCache.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/Project.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>

#include <functional>

namespace oxel::ui::composition {

using common::DataType;
using common::TreeItemPtr;
using kcore::KtID;

namespace {

// The context is part of the key under which a translation is found, so changing it would leave
// the undo names and the prompts of this code untranslated.
QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

QString Mime(const char* kind) {
    return common::DragMimeType(kind);
}

// Asks the index at the moment of the call, so the answer for one identifier can change from one
// pushed command to the next within a single paste.
bool IsKnown(const CompositionModelPtr& model, const KtID& id) {
    return model->ObjectIndex().Contains(id);
}

// The layers the selected objects of the codes belong to, each once, in the order first named.
QList<project::LayerPtr> TargetLayers(const CompositionModelPtr& model, const QSet<DataType>& codes) {
    QList<project::LayerPtr> layers;
    QSet<KtID> seen;
    for (const KtID& id : model->SelectedIds(codes)) {
        const TreeItemPtr row = model->FindObjectInfo(id);
        const TreeItemPtr top = row ? row->TopLevelItem().lock() : nullptr;
        // The link to the top row is weak, so a selected object whose row or top row is gone is
        // passed over. With layer A, two of A's masks and layer B selected in that order, the
        // result is A, B: without the seen set, A would receive every pasted object three times.
        if (!top || seen.contains(top->ObjectID()))
            continue;
        seen.insert(top->ObjectID());
        layers.append(model->GetLayer(top->ObjectID()));
    }
    return layers;
}

// The particle simulator of a 3D-effect layer; empty for other layers and preset effects.
std::shared_ptr<pyrel::Particle3DEffect> ParticleEffectOf(const project::LayerPtr& layer) {
    if (layer->Type() != project::LayerType::Effect3DLayer)
        return nullptr;
    // The static cast rests on the type test above; it must not be moved ahead of it. The effect
    // itself is identified by its EffectID before the dynamic cast, and callers treat an empty
    // result as "not a target".
    const project::Effect3DPtr effect = std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect();
    if (!effect || effect->EffectID() != pyrel::EffectGUID::Particle3DEffect)
        return nullptr;
    return std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
}

// Inserts every object at the end of the list of every target that takes it, as a copy where the
// shot knows its identifier already (every target after the first).
template <class Target, class Ptr>
void InsertIntoEach(const CompositionModelPtr& model, const QList<Target>& targets, const QList<Ptr>& objects,
                    const std::function<unsigned(const Target&)>& count,
                    const std::function<bool(const Target&, const Ptr&)>& takes,
                    const std::function<Ptr(const Ptr&)>& copy,
                    const std::function<QUndoCommand*(const Target&, const Ptr&, unsigned)>& command) {
    for (const Target& target : targets) {
        // Counted once per target and then advanced by hand, only for objects the target takes. A
        // list of three that takes two of three pasted objects gets them at 3 and 4, with no gap
        // for the one left out.
        unsigned index = count(target);
        for (const Ptr& object : objects) {
            if (!takes(target, object))
                continue;
            // Tested inside the inner loop because the pushes change the answer. A mask that the
            // shot does not know goes into the first layer as it is; from then on its identifier
            // is known, so the second layer gets a copy and no two layers share one mask object.
            const Ptr inserted = IsKnown(model, object->ID()) ? copy(object) : object;
            common::CommandProcessor::Instance().Push(command(target, inserted, index++));
        }
    }
}

// The shared path of forces, deflectors and emitter systems: the selection gives layers, the
// layers give their particle simulators, and the objects go to the end of the list that count
// measures. The callbacks are what differs between the kinds; the takes test accepts everything,
// since the simulators were already picked out here.
template <class Ptr>
void PasteIntoParticleEffects(
    const CompositionModelPtr& model, const QList<Ptr>& objects, const QString& text,
    const QSet<DataType>& codes, const std::function<unsigned(pyrel::Particle3DEffect&)>& count,
    const std::function<Ptr(const Ptr&)>& copy,
    const std::function<QUndoCommand*(const std::shared_ptr<pyrel::Particle3DEffect>&, const Ptr&, unsigned)>&
        command) {
    QList<std::shared_ptr<pyrel::Particle3DEffect>> effects;
    for (const project::LayerPtr& layer : TargetLayers(model, codes))
        if (const auto effect = ParticleEffectOf(layer))
            effects.append(effect);
    // Leaves before the transaction is opened, so a paste without targets or objects does not
    // touch the undo history.
    if (effects.isEmpty() || objects.isEmpty())
        return;
    common::ScopedTransaction transaction(text);
    // The template arguments are written out because a lambda cannot be used to deduce the
    // parameters of a std::function; once they are named, the lambdas convert implicitly.
    InsertIntoEach<std::shared_ptr<pyrel::Particle3DEffect>, Ptr>(
        model, effects, objects, [&](const auto& effect) { return count(*effect); },
        [](const auto&, const Ptr&) { return true; }, copy, command);
}

// The rows that stand for a whole particle effect. PasteForces and PasteDeflectors each copy the
// set and add their own object type, so that a selected force or deflector also leads to its
// layer. CanPaste spells out the same five types in particleOwners; a type added here is not
// offered in the menu until it is added there too.
const QSet<DataType> kParticleOwnerCodes = {common::DataType3DEffectLayer, common::DataTypeEmittersGroup,
                                            common::DataTypeDeflectorsGroup, common::DataTypeForcesGroup,
                                            common::DataTypeParticleSystemsGroup};

} // namespace

// --- layers ------------------------------------------------------------------------------------

void PasteLayers(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                 const project::LayerValidSet&) {
    if (layers.isEmpty())
        return;
    const project::CompositionAssetPtr composition = model->Composition();
    const project::ProjectPtr project = model->Project();
    bool needsCamera = false;
    bool hasCamera = false;
    bool refused = false;
    project::LayerRedirectionMap newIds;
    QList<project::LayerPtr> pasted;
    for (const project::LayerPtr& layer : layers) {
        const project::LayerType type = layer->Type();
        // Both flags gather over the whole list, since the camera question can only be settled
        // once all layers are seen: a camera further down the list makes the question unnecessary
        // for a light before it.
        needsCamera = needsCamera || type == project::LayerType::Effect3DLayer ||
                      type == project::LayerType::LightLayer ||
                      layer->Dimensions() != project::LayerDimensions::Dimensions2D;
        hasCamera = hasCamera || type == project::LayerType::CameraLayer;
        if (type == project::LayerType::AssetLayer) {
            const auto& assetLayer = static_cast<const project::AssetLayer&>(*layer);
            // A layer that shows a composite shot may bring this very shot along inside it. Such a
            // layer is left out and the rest of the paste goes on; the warning waits until the
            // insertions are done.
            if (assetLayer.AssetType() == project::AssetType::CompositionAsset && project &&
                common::ContainsComposition(*project, composition->ID(), assetLayer.AssetID())) {
                refused = true;
                continue;
            }
        }
        const std::string oldId = layer->ID().ToStdString();
        // The map records every pasted layer under the identifier it had on the clipboard, even
        // when it keeps it. If layers A and B are pasted and only A is known to the shot, the map
        // reads A to A', B to B, and B's reference to A can be led to the clone A'.
        if (IsKnown(model, layer->ID())) {
            const project::LayerPtr clone = layer->Clone(composition->ID());
            newIds[oldId] = clone->ID().ToStdString();
            pasted.append(clone);
        } else {
            newIds[oldId] = oldId;
            pasted.append(layer);
        }
    }
    // Every layer refused: nothing to ask about, nothing to say.
    if (pasted.isEmpty())
        return;
    project::LayerPtr camera;
    // Asked only when a pasted layer needs a camera, none comes with the paste and the shot is not
    // yet 3D. The question comes before the transaction, so any answer but Yes leaves the shot as
    // it was.
    if (needsCamera && !hasCamera && !composition->Is3D()) {
        const QMessageBox::StandardButton answer =
            common::AskQuestion(PromptParent(model),
                                Tr("The composition shot requires a camera to accomodate the layers to be "
                                   "pasted.\n\nDo you want to add "
                                   "a camera?"),
                                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
        camera = common::CreateNewCameraLayer(composition, 17.72f, 100.0f);
    }
    // The pasted layers keep their distances, the earliest at the playhead; a new camera spans the
    // whole shot beneath them.
    const int earliest = common::EarliestLayerStart(pasted);
    // The earliest start was taken from the pasted layers alone, so the new camera has no
    // influence on how far they move. Appended last, the camera gets the highest index and lies
    // directly beneath them.
    QList<project::LayerPtr> inserted = pasted;
    if (camera)
        inserted.append(camera);
    // Holds the final identifiers, those of the clones and not of their originals, and must be
    // complete before the loop below: a layer may refer to one that is inserted after it.
    project::LayerValidSet valid;
    for (const project::LayerPtr& layer : inserted)
        valid[layer->ID().ToStdString()] = true;
    common::ScopedTransaction transaction(Tr("Paste Layer(s)"));
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        const project::LayerPtr& layer = inserted.at(i);
        // The order matters. References are first led to the new identifiers and only then checked
        // against the valid set; the other way round, a reference to a cloned layer would still
        // carry the old identifier, which is not in the set, and would be cleared.
        layer->ChangeLayerReferences(newIds);
        layer->ClearInvalidLayerReferences(valid);
        // With layers starting at frames 10 and 25 and the playhead at 100, the earliest is 10 and
        // the new starts are 100 and 115. The camera is left out because it is to span the shot
        // from where it was made.
        if (layer != camera)
            layer->MoveLayer(layer->StartFrame() - earliest + composition->CurrentTimeIndicator());
        // Index i counts from the top of the shot, so the pasted layers keep their mutual order
        // and push the existing ones down: three layers take the places 0, 1 and 2, and a new
        // camera takes 3.
        common::CommandProcessor::Instance().Push(new InsertLayerCmd(model, layer, unsigned(i)));
    }
    if (refused)
        common::ShowWarning(PromptParent(model),
                            Tr("One or more layers could not be pasted as this would have led to "
                               "a cyclical dependency."));
}

// --- masks and effects -------------------------------------------------------------------------

void PasteMasks(const CompositionModelPtr& model, const QList<project::MaskPtr>& masks,
                const project::LayerValidSet&) {
    // A selected mask or masks group stands for its layer, so a mask pasted while another mask is
    // selected lands beside it in the same list. CanPaste tests the same five types.
    const QList<project::LayerPtr> layers =
        TargetLayers(model, {common::DataTypeAssetLayer, common::DataTypeGradeLayer,
                             common::DataTypeTextLayer, common::DataTypeMask, common::DataTypeMasksGroup});
    if (layers.isEmpty() || masks.isEmpty())
        return;
    common::ScopedTransaction transaction(Tr("Paste Mask(s)"));
    InsertIntoEach<project::LayerPtr, project::MaskPtr>(
        model, layers, masks,
        [](const project::LayerPtr& layer) {
            return unsigned(common::DataUtilities::GetLayerMasks(layer).Count());
        },
        [](const project::LayerPtr& layer, const project::MaskPtr&) {
            // Only asset layers can be without a picture, for instance one that holds sound alone;
            // they are passed over while the other selected layers still get the mask.
            return layer->Type() != project::LayerType::AssetLayer || layer->HasVideo();
        },
        [](const project::MaskPtr& mask) { return project::Mask::Copy(mask); },
        [&](const project::LayerPtr& layer, const project::MaskPtr& mask, unsigned index) {
            return new InsertMaskCmd(model, layer, mask, index);
        });
}

void PasteEffectInstances(const CompositionModelPtr& model, const QList<project::EffectInstancePtr>& effects,
                          const project::LayerValidSet&) {
    // One set for both kinds of effect, the union of what CanPaste asks for visual and for audio
    // effects. It may therefore name layers that are wrong for the effect at hand, and
    // LayerTakesEffect sorts those out for each pair of layer and effect.
    const QList<project::LayerPtr> layers = TargetLayers(
        model, {common::DataTypeAssetLayer, common::DataTypeGradeLayer, common::DataTypeTextLayer,
                common::DataTypeVisualEffect, common::DataTypeAudioEffect, common::DataTypeEffectsGroup});
    InsertIntoEach<project::LayerPtr, project::EffectInstancePtr>(
        model, layers, effects,
        [](const project::LayerPtr& layer) {
            return unsigned(common::DataUtilities::GetLayerEffects(layer).Count());
        },
        [&](const project::LayerPtr& layer, const project::EffectInstancePtr& effect) {
            return LayerTakesEffect(layer, EffectKind(model, effect));
        },
        [](const project::EffectInstancePtr& effect) { return project::EffectInstance::Copy(effect); },
        [&](const project::LayerPtr& layer, const project::EffectInstancePtr& effect, unsigned index) {
            return new InsertEffect2DCmd(model, layer, effect, index);
        });
}

// --- particle objects --------------------------------------------------------------------------

void PasteForces(const CompositionModelPtr& model, const QList<pyrel::ForcePtr>& forces,
                 const project::LayerValidSet&) {
    // A copy of the shared set, widened by the force itself: with only a force selected, the
    // pasted forces go into the same simulator.
    QSet<DataType> codes = kParticleOwnerCodes;
    codes.insert(common::DataTypeForce);
    PasteIntoParticleEffects<pyrel::ForcePtr>(
        model, forces, Tr("Paste Force(s)"), codes,
        [](pyrel::Particle3DEffect& effect) { return unsigned(effect.Forces().Count()); },
        [](const pyrel::ForcePtr& force) { return pyrel::Force::Copy(force); },
        [&](const auto& effect, const pyrel::ForcePtr& force, unsigned index) {
            return new InsertForceCmd(model, effect, force, index);
        });
}

void PasteDeflectors(const CompositionModelPtr& model, const QList<pyrel::DeflectorPtr>& deflectors,
                     const project::LayerValidSet&) {
    QSet<DataType> codes = kParticleOwnerCodes;
    codes.insert(common::DataTypeDeflector);
    PasteIntoParticleEffects<pyrel::DeflectorPtr>(
        model, deflectors, Tr("Paste Deflector(s)"), codes,
        [](pyrel::Particle3DEffect& effect) { return unsigned(effect.Deflectors().Count()); },
        [](const pyrel::DeflectorPtr& deflector) { return pyrel::Deflector::Copy(deflector); },
        [&](const auto& effect, const pyrel::DeflectorPtr& deflector, unsigned index) {
            return new InsertDeflectorCmd(model, effect, deflector, index);
        });
}

void PasteEmitterSystems(const CompositionModelPtr& model, const QList<pyrel::EmitterSystemPtr>& systems,
                         const project::LayerValidSet&) {
    // A narrower set than kParticleOwnerCodes: a selected group of forces, deflectors or particle
    // systems is no target for an emitter system. CanPaste makes the same distinction.
    PasteIntoParticleEffects<pyrel::EmitterSystemPtr>(
        model, systems, Tr("Paste Emitter System(s)"),
        {common::DataType3DEffectLayer, common::DataTypeEmitterSystem, common::DataTypeEmittersGroup},
        [](pyrel::Particle3DEffect& effect) { return unsigned(effect.EmitterSystems().Count()); },
        [](const pyrel::EmitterSystemPtr& system) { return pyrel::EmitterSystem::Copy(system); },
        [&](const auto& effect, const pyrel::EmitterSystemPtr& system, unsigned index) {
            return new InsertEmitterSystemCmd(model, effect, system, index);
        });
}

void PasteParticleSystems(const CompositionModelPtr& model, const QList<pyrel::ParticleSystemPtr>& systems,
                          const project::LayerValidSet&) {
    // The emitter system of each selected row: a free particle system's own, else that of the
    // nearest emitter-system row at or above it.
    struct Target {
        pyrel::EmitterSystemPtr system;
        TreeItemPtr row;
    };
    // The work goes in three passes: the selection is resolved to emitter systems, the pasted
    // systems are filed under the emitter system that will own them, and only then are commands
    // pushed. The tree is thus read in full before the first insertion changes it.
    QList<Target> targets;
    QSet<KtID> seen;
    for (const KtID& id :
         model->SelectedIds({common::DataTypeEmitterSystem, common::DataTypeParticleSystem,
                             common::DataTypeFreeParticleSystem, common::DataTypeParticleSystemsGroup,
                             common::DataTypeMobileEmittersGroup})) {
        const TreeItemPtr row = model->FindObjectInfo(id);
        if (!row)
            continue;
        Target target;
        if (row->ObjectType() == common::DataTypeFreeParticleSystem) {
            target = {model->GetParticleSystem(row->ObjectID())->FreeEmitterSystem(), row};
        } else if (const TreeItemPtr owner = common::FindAncestorOfType(row, common::DataTypeEmitterSystem)) {
            target = {model->GetEmitterSystem(owner->ObjectID()), owner};
        }
        // Different rows can lead to one emitter system, such as two of its particle systems, and
        // it must count once. A row without an emitter system at or above it leaves the target
        // empty and drops out here.
        if (target.system && !seen.contains(target.system->ID())) {
            seen.insert(target.system->ID());
            targets.append(target);
        }
    }
    if (targets.isEmpty() || systems.isEmpty())
        return;
    // A mobile emitter goes beside the emitter it was picked on, into the emitter system above;
    // an ordinary particle system into the emitter system that the mobile emitter drives.
    QList<std::pair<pyrel::EmitterSystemPtr, QList<pyrel::ParticleSystemPtr>>> filed;
    // Keeps one list per owner, compared by identifier, in the order first filed. Two mobile
    // emitters under the same parent can both send a pasted one up to it; both entries land in one
    // list and so share one running index below.
    const auto fileUnder = [&](const pyrel::EmitterSystemPtr& system,
                               const pyrel::ParticleSystemPtr& particles) {
        for (auto& [owner, list] : filed)
            if (owner->ID() == system->ID()) {
                list.append(particles);
                return;
            }
        filed.append({system, {particles}});
    };
    for (Target target : targets) {
        for (const pyrel::ParticleSystemPtr& particles : systems) {
            // A root emitter takes a mobile emitter directly, having no emitter system above it to
            // go to. For others the search starts at the parent row, because FindAncestorOfType
            // also accepts the row it is given and would find the same emitter system again.
            if (particles->FreeEmitterSystem() && !target.system->IsRootEmitter()) {
                const TreeItemPtr parent = target.row->Parent().lock();
                const TreeItemPtr above =
                    parent ? common::FindAncestorOfType(parent, common::DataTypeEmitterSystem) : nullptr;
                if (!above)
                    continue;
                target = {model->GetEmitterSystem(above->ObjectID()), above};
            }
            fileUnder(target.system, particles);
        }
    }
    common::ScopedTransaction transaction(Tr("Paste Particle System(s)"));
    for (const auto& [system, list] : filed) {
        // Ordinary and mobile systems live in separate lists and need separate positions. With two
        // ordinary and one mobile present, pasting ordinary, mobile, ordinary gives the indices 2,
        // 1 and 3.
        unsigned ordinary = unsigned(system->ParticleSystems().Count());
        unsigned free = unsigned(system->FreeEmitters().Count());
        for (const pyrel::ParticleSystemPtr& particles : list) {
            // Checked just before each push, so a system filed under several owners goes in as
            // itself at most once and as a copy afterwards.
            const pyrel::ParticleSystemPtr inserted =
                IsKnown(model, particles->ID()) ? pyrel::ParticleSystem::Copy(particles) : particles;
            unsigned& index = particles->FreeEmitterSystem() ? free : ordinary;
            common::CommandProcessor::Instance().Push(
                new InsertParticleSystemCmd(model, system, inserted, index++));
        }
    }
}

// --- the clipboard -----------------------------------------------------------------------------

bool CanPaste(const CompositionModelPtr& model, const TreeItemPtr& row) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr)
        return false;
    // While a text layer is being edited, paste means text: composition formats on the clipboard
    // are not even looked at, and PasteClipboard makes the same choice first.
    if (EditedTextLayer(model))
        return data->hasFormat(TextTokensMimeType()) || data->hasText();
    // The owner of the row the menu was opened on, when an asset layer, must carry the track.
    const auto ownerHas = [&](bool (project::AbstractLayer::*has)() const) {
        if (!row)
            return true;
        const TreeItemPtr owner = model->FindObjectInfo(row->OwnerID());
        if (!owner || owner->ObjectType() != common::DataTypeAssetLayer)
            return true;
        return (model->GetLayer(owner->ObjectID()).get()->*has)();
    };
    const auto selected = [&](const QSet<DataType>& codes) { return !model->SelectedIds(codes).isEmpty(); };
    const DataType asset = common::DataTypeAssetLayer;
    const DataType grade = common::DataTypeGradeLayer;
    const DataType text = common::DataTypeTextLayer;
    const DataType effect3D = common::DataType3DEffectLayer;
    const QSet<DataType> particleOwners = {effect3D, common::DataTypeEmittersGroup,
                                           common::DataTypeDeflectorsGroup, common::DataTypeForcesGroup,
                                           common::DataTypeParticleSystemsGroup};
    // The first format recognised settles the answer, even when it is no and a later format would
    // fit; formats unknown here are skipped. Layers need no selection, since they go into the shot
    // itself.
    for (const QString& format : data->formats()) {
        using namespace common::DragKind;
        if (format == Mime(CompositionLayer))
            return true;
        if (format == Mime(CompositionMask))
            return selected({asset, grade, text, common::DataTypeMask, common::DataTypeMasksGroup}) &&
                   ownerHas(&project::AbstractLayer::HasVideo);
        if (format == Mime(CompositionVisualEffect))
            return selected(
                       {asset, grade, text, common::DataTypeVisualEffect, common::DataTypeEffectsGroup}) &&
                   ownerHas(&project::AbstractLayer::HasVideo);
        if (format == Mime(CompositionAudioEffect))
            return selected({asset, common::DataTypeAudioEffect, common::DataTypeEffectsGroup}) &&
                   ownerHas(&project::AbstractLayer::HasAudio);
        if (format == Mime(CompositionEmitterSystem))
            return selected({effect3D, common::DataTypeEmitterSystem, common::DataTypeEmittersGroup});
        if (format == Mime(CompositionForce))
            return selected(particleOwners + QSet<DataType>{common::DataTypeForce});
        if (format == Mime(CompositionDeflector))
            return selected(particleOwners + QSet<DataType>{common::DataTypeDeflector});
        if (format == Mime(CompositionParticleSystem))
            return selected({common::DataTypeEmitterSystem, common::DataTypeParticleSystem,
                             common::DataTypeFreeParticleSystem, common::DataTypeParticleSystemsGroup});
        // Mobile emitters travel under their own format, so that their group row can be offered as
        // a target for them while the ordinary group is not.
        if (format == CompositionFreeParticleSystemMimeType())
            return selected({common::DataTypeEmitterSystem, common::DataTypeFreeParticleSystem,
                             common::DataTypeMobileEmittersGroup});
        if (format == CompositionPropertyMimeType())
            return selected({common::DataTypePropertyRow});
    }
    return false;
}

void PasteClipboard(const CompositionModelPtr& model) {
    if (const std::shared_ptr<project::TextLayer> text = EditedTextLayer(model)) {
        PasteText(model, text);
        return;
    }
    // No row is passed, so the track test in CanPaste is always met here; the insertion functions
    // check each target layer themselves.
    if (!CanPaste(model, nullptr))
        return;
    using namespace common::DragKind;
    // The first kind that reports success ends the paste, because || does not evaluate what
    // follows. The order of these calls is therefore the order of precedence between kinds.
    if (PasteFromClipboard<project::LayerPtr>(model, Mime(CompositionLayer)) ||
        PasteFromClipboard<project::MaskPtr>(model, Mime(CompositionMask)))
        return;
    {
        // Both calls are stored in variables before they are tested; joined by ||, a pasted visual
        // effect would keep the audio effects from being pasted. The block ends the transaction
        // before the other kinds are tried, so theirs is not nested in it.
        common::ScopedTransaction transaction(Tr("Paste Effect(s)"));
        const bool visual =
            PasteFromClipboard<project::EffectInstancePtr>(model, Mime(CompositionVisualEffect));
        const bool audio =
            PasteFromClipboard<project::EffectInstancePtr>(model, Mime(CompositionAudioEffect));
        if (visual || audio)
            return;
    }
    if (PasteFromClipboard<pyrel::ForcePtr>(model, Mime(CompositionForce)) ||
        PasteFromClipboard<pyrel::DeflectorPtr>(model, Mime(CompositionDeflector)) ||
        PasteFromClipboard<pyrel::EmitterSystemPtr>(model, Mime(CompositionEmitterSystem)) ||
        PasteFromClipboard<pyrel::ParticleSystemPtr>(model, Mime(CompositionParticleSystem)) ||
        PasteFromClipboard<pyrel::ParticleSystemPtr>(model, CompositionFreeParticleSystemMimeType()))
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr)
        return;
    common::ScopedTransaction transaction(Tr("Paste Data"));
    if (!data->hasFormat(CompositionPropertyMimeType()))
        return;
    // Only unreadable property data is handled here; any other exception passes on to the caller.
    // The transaction is aborted before the warning appears, so the message is shown over a shot
    // without the partial paste.
    try {
        PasteProperties(model, data);
    } catch (const UnreadablePropertyData&) {
        // Half a paste of damaged data is worse than none.
        transaction.Abort();
        common::ShowWarning(PromptParent(model), Tr("The clipboard contents could not be read."));
    }
}

} // namespace oxel::ui::composition
