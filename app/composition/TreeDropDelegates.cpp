/*
 * Decides what may be dropped on the composition's property tree, where it would land, and which
 * undoable commands carry the drop out. TreeDragDelegate answers while the drag is under way: it
 * lists the formats, checks the row under the pointer and works out the index and the indicator
 * position. TreeDropDelegate then takes the drop index and the global position from the drop data
 * and looks up the target again from that position. New objects go through Insert; existing ones
 * go through MoveOrCopy, which describes each kind in a KindRules table and leaves the ordering
 * and index arithmetic to Run.
 */
#include <composition/TreeDropDelegates.h>

#include <composition/CompositionPropertyTree.h>
#include <composition/CompositionSelectionQueries.h>
#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/SlicingAndDrops.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <propertytree/TreeItemCache.h>
#include <propertytree/TreeItemHelpers.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>

#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace oxel::ui::composition {

namespace kind = common::DragKind;
using common::DataType;
using common::DropManager;
using kcore::KtID;

namespace {

// These kinds land in the list of layers, so IsValidDrop accepts them at any point, even where
// there is no row.
const char* const kMediaKinds[] = {kind::MediaTree, kind::MediaTrimmer, kind::Effect3D, kind::Preset3D,
                                   kind::CompositionLayer};
// Accepted on layers that can show a picture; see the layer test in IsValidDrop.
const char* const kVisualKinds[] = {kind::VisualEffect, kind::VisualEffectCompOnly, kind::VisualPreset,
                                    kind::VisualPresetCompOnly, kind::CompositionVisualEffect};
// Accepted on asset layers that have sound.
const char* const kAudioKinds[] = {kind::AudioEffect, kind::AudioEffectCompOnly, kind::AudioPreset,
                                   kind::AudioPresetCompOnly, kind::CompositionAudioEffect};
// These live in lists of a particle effect, so the layer under the pointer must carry one.
const char* const kParticleEffectKinds[] = {kind::CompositionForce, kind::CompositionDeflector,
                                            kind::CompositionEmitterSystem};
// These need an emitter system row at or above the row under the pointer.
const char* const kParticleSystemKinds[] = {kind::CompositionParticleSystem,
                                            kind::CompositionFreeParticleSystem};

// True when at least one of the kinds is among the formats. The array length is deduced, so a kind
// added to one of the tables above is picked up without further changes. A drag that carries
// several kinds can match more than one table, which makes the order of the tests in DropIndex
// count.
template <std::size_t N> bool HasAny(const QStringList& formats, const char* const (&kinds)[N]) {
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [&](const char* k) { return formats.contains(common::DragMimeType(k)); });
}

bool Has(const QStringList& formats, const char* k) {
    return formats.contains(common::DragMimeType(k));
}

// Item lookups in a Qt tree work in viewport coordinates, not in those of the widget, which also
// contains the header and the frame.
QPoint ViewportPoint(const CompositionPropertyTree* tree, const QPoint& global) {
    return tree->viewport()->mapFromGlobal(global);
}

// The type test comes first because it is what makes the static cast valid. A null layer, another
// layer type, a missing effect or an effect of another kind all give null, so callers need just
// one test.
std::shared_ptr<pyrel::Particle3DEffect> ParticleEffectOf(const project::LayerPtr& layer) {
    if (!layer || layer->Type() != project::LayerType::Effect3DLayer)
        return nullptr;
    const project::Effect3DPtr effect = std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect();
    if (!effect || effect->EffectID() != pyrel::EffectGUID::Particle3DEffect)
        return nullptr;
    return std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
}

// The emitter system of the nearest emitter-system row at the point.
pyrel::EmitterSystemPtr EmitterSystemAt(const CompositionPropertyTree* tree, const QPoint& global) {
    const CompositionModelPtr model = tree->CompositionModelOf();
    const common::TreeItemPtr row = common::FindAncestorOfType(tree->TreeItemAt(ViewportPoint(tree, global)),
                                                               common::DataTypeEmitterSystem);
    // The search climbs from the row under the pointer, so a drop on something inside an emitter
    // system finds that system. The id is checked against the index before the model is asked for
    // the object.
    return row && model->ObjectIndex().Contains(row->ObjectID()) ? model->GetEmitterSystem(row->ObjectID())
                                                                 : nullptr;
}

// An emitter system is free when it hangs below a free particle system's row.
bool IsFree(const CompositionModelPtr& model, const pyrel::EmitterSystemPtr& system) {
    // Judged by the type of the parent's row, not by the system itself; a parent without a row
    // counts as not free.
    const common::TreeItemPtr parent = model->FindObjectInfo(system->ParentID());
    return parent && parent->ObjectType() == common::DataTypeFreeParticleSystem;
}

// Compares shared pointers, that is, identity: an equal copy of the object is not found and gives
// -1.
template <typename List, typename Ptr> int IndexIn(const List& list, const Ptr& object) {
    int i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i)
        if (*it == object)
            return i;
    return -1;
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// How the objects of one kind move or are copied: where they come from, what may go, which
// command does it.
template <typename Object, typename Owner> struct KindRules {
    using ObjectPtr = std::shared_ptr<Object>;
    using OwnerPtr = std::shared_ptr<Owner>;
    // Both texts are stored untranslated, marked with QT_TRANSLATE_NOOP in the QObject context,
    // and translated in Run through QObject::tr, which looks in that same context.
    const char* moveText;
    const char* copyText;
    // Called for ids the object index contains; a null result drops the object from the operation.
    std::function<ObjectPtr(const KtID&)> lookup;
    // The owner that holds the object now. Used for moves alone, at the moment the object's turn
    // comes.
    std::function<OwnerPtr(const ObjectPtr&)> source;
    // The object's index in its owner's list and the length of that list. A negative index makes
    // Run throw.
    std::function<std::pair<int, int>(const OwnerPtr&, const ObjectPtr&)> positionAndCount;
    // Optional: an empty function admits every object. It is called before Run has tested the
    // target, so it must cope with a null one.
    std::function<bool(const ObjectPtr&, bool copy)> admit;
    // Builds the command for the final index, which for a move within one list is counted without
    // the moved object.
    std::function<QUndoCommand*(const ObjectPtr&, unsigned)> move;
    // Builds the command that inserts a duplicate at the index; the original stays where it is.
    std::function<QUndoCommand*(const ObjectPtr&, unsigned)> copy;
};

// Moves or copies the objects behind ids into target, keeping them next to each other from
// dropIndex on and in the order of ids.
template <typename Object, typename Owner>
void Run(const KindRules<Object, Owner>& rules, const CompositionModelPtr& model, const QList<KtID>& ids,
         const std::shared_ptr<Owner>& target, int dropIndex, bool copy) {
    const common::TreeItemCache& index = model->ObjectIndex();
    std::vector<std::shared_ptr<Object>> objects;
    // Ids that the index no longer holds, or that the kind's rules refuse, are left out silently;
    // the rest still go through.
    for (const KtID& id : ids)
        if (index.Contains(id))
            if (const auto object = rules.lookup(id); object && (!rules.admit || rules.admit(object, copy)))
                objects.push_back(object);
    // Returns before the transaction opens, so a kind with nothing to do leaves no undo step
    // behind.
    if (!target || objects.empty())
        return;
    common::ScopedTransaction transaction(QObject::tr(copy ? rules.copyText : rules.moveText));
    // Counts the objects already placed from dropIndex upward, so that the next one goes behind
    // them.
    int n = 0;
    for (const auto& object : objects) {
        if (copy) {
            // Copies take nothing out of the list, so the index just grows: three copies dropped
            // at 2 go to 2, 3 and 4.
            Push(rules.copy(object, unsigned(dropIndex + n)));
            ++n;
            continue;
        }
        // Owner and position are read again on every pass, because the moves before this one may
        // have shifted the object.
        const auto source = rules.source(object);
        const auto [src, count] = rules.positionAndCount(source, object);
        if (src < 0)
            throw std::logic_error("Index invalid");
        const bool sameParent = source == target;
        int dst = dropIndex;
        // An object taken from in front of the drop point pulls the later ones down by one, hence
        // dst - 1. Moving A and B of A B C D to index 4 puts A at 3, giving B C D A, and then B,
        // now at 0, also at 3, giving C D A B. That is why n does not grow here.
        if (sameParent && src < dst) {
            dst = std::min(dst - 1, count);
        } else {
            // From behind the drop point, or from another owner, nothing in front of the drop
            // point shifts: moving C and D of A B C D to 0 puts them at 0 and 1.
            dst += n;
            ++n;
        }
        // An object already in its place needs no command, but n has been counted for it above, so
        // the next one still lands behind it.
        if (sameParent && dst == src)
            continue;
        Push(rules.move(object, unsigned(dst)));
    }
}

} // namespace

// Goes from the row under the pointer up to its top-level row, so every row below a layer stands
// for that layer. Null comes back for an empty spot, a row of type DataTypeNone or a top-level id
// the object index does not hold.
project::LayerPtr LayerAtPoint(const CompositionPropertyTree* tree, const QPoint& global) {
    const CompositionModelPtr model = tree->CompositionModelOf();
    const common::TreeItemPtr row = tree->TreeItemAt(ViewportPoint(tree, global));
    if (!model || !row || row->ObjectType() == common::DataTypeNone)
        return nullptr;
    const common::TreeItemPtr top = row->TopLevelItem().lock();
    return top && model->ObjectIndex().Contains(top->ObjectID()) ? model->GetLayer(top->ObjectID()) : nullptr;
}

// --- drag --------------------------------------------------------------------------------------

QStringList TreeDragDelegate::AcceptedFormats() {
    QStringList kinds;
    // Together with the second ListMode block below, this offers the kinds of kMediaKinds in that
    // mode alone. IsValidDrop does not look at the mode, so the restriction rests on this list.
    if (m_tree->TreeMode() == common::PropertyTree::ListMode)
        kinds << kind::MediaTree << kind::MediaTrimmer;
    kinds << kind::VisualEffect << kind::VisualEffectCompOnly << kind::VisualPreset
          << kind::VisualPresetCompOnly << kind::AudioEffect << kind::AudioEffectCompOnly << kind::AudioPreset
          << kind::AudioPresetCompOnly;
    if (m_tree->TreeMode() == common::PropertyTree::ListMode)
        kinds << kind::Effect3D << kind::Preset3D << kind::CompositionLayer;
    kinds << kind::CompositionMask << kind::CompositionVisualEffect << kind::CompositionAudioEffect
          << kind::CompositionForce << kind::CompositionDeflector << kind::CompositionEmitterSystem
          << kind::CompositionParticleSystem << kind::CompositionFreeParticleSystem;
    QStringList formats;
    for (const QString& k : kinds)
        formats << common::DragMimeType(k);
    return formats;
}

// Tests the kinds from the least demanding target to the most specific one and accepts on the
// first that fits; formats matching none of them are refused.
bool TreeDragDelegate::IsValidDrop(DropManager::DropData& data) {
    const CompositionModelPtr model = m_tree->CompositionModelOf();
    if (!model)
        return false;
    const QStringList& formats = data.Formats;
    if (HasAny(formats, kMediaKinds))
        return true;
    const common::TreeItemPtr row = m_tree->TreeItemAt(ViewportPoint(m_tree, data.GlobalPosition));
    if (!row || row->ObjectType() == common::DataTypeNone)
        return false;
    const project::LayerPtr layer = LayerAtPoint(m_tree, data.GlobalPosition);
    // Without a layer the type is set to one that none of the tests below accept.
    const project::LayerType type = layer ? layer->Type() : project::LayerType::CameraLayer;
    const bool asset = layer && type == project::LayerType::AssetLayer;
    // Masks follow the same rule as visual effects. An asset layer must have a picture, while
    // grade and text layers are accepted without that test.
    if ((HasAny(formats, kVisualKinds) || Has(formats, kind::CompositionMask)) && layer &&
        ((asset && layer->HasVideo()) || type == project::LayerType::GradeLayer ||
         type == project::LayerType::TextLayer))
        return true;
    if (HasAny(formats, kAudioKinds) && asset && layer->HasAudio())
        return true;
    if (HasAny(formats, kParticleEffectKinds) && ParticleEffectOf(layer))
        return true;
    // The search includes ancestors, so a drop on a row anywhere inside an emitter system is
    // accepted.
    return HasAny(formats, kParticleSystemKinds) &&
           common::FindAncestorOfType(row, common::DataTypeEmitterSystem) != nullptr;
}

// Returns the index at which the drop would be inserted and, when it falls among rows of the
// matching kind, also sets the indicator position in data. The kinds are tested in a fixed order,
// and the first match decides.
int TreeDragDelegate::DropIndex(DropManager::DropData& data) {
    const CompositionModelPtr model = m_tree->CompositionModelOf();
    if (!model)
        return 0;
    const QStringList& formats = data.Formats;
    const QPoint point = ViewportPoint(m_tree, data.GlobalPosition);
    // Has two results: the index it returns and data.IndicatorPosition, both from the same helper
    // call, so the line drawn and the place used agree.
    const auto rowIndex = [&](std::initializer_list<int> types) {
        int index = 0;
        data.IndicatorPosition = common::DropIndicatorPosition(m_tree, point, QList<int>(types), &index);
        return index;
    };
    if (HasAny(formats, kMediaKinds))
        return rowIndex({1500, 1501, 1502, 1503, 1504, 1505, 1506});
    const common::TreeItemPtr row = m_tree->TreeItemAt(point);
    const project::LayerPtr layer = LayerAtPoint(m_tree, data.GlobalPosition);
    // Inside a row of the kind the position among its siblings, elsewhere the end of the layer's list.
    const auto within = [&](int type, const std::function<int()>& count) {
        // For a layer with three effects, pointing at an effect row gives a place among those
        // three, while pointing at the layer's own row gives 3, the end of the list. Without a
        // layer the index is 0. Outside a row of the kind the indicator position is left alone.
        if (common::FindAncestorOfType(row, DataType(type)))
            return rowIndex({type});
        return layer ? count() : 0;
    };
    if (HasAny(formats, kVisualKinds) || HasAny(formats, kAudioKinds)) {
        // When a drag carries both visual and audio kinds, the visual type decides. The end index
        // counts the layer's whole effect list.
        const int type =
            HasAny(formats, kVisualKinds) ? common::DataTypeVisualEffect : common::DataTypeAudioEffect;
        return within(type, [&] { return int(common::DataUtilities::GetLayerEffects(layer).Count()); });
    }
    if (Has(formats, kind::CompositionMask))
        return within(common::DataTypeMask,
                      [&] { return int(common::DataUtilities::GetLayerMasks(layer).Count()); });
    // Null unless the layer carries a particle effect; the counters below then answer 0.
    const auto particles = ParticleEffectOf(layer);
    if (Has(formats, kind::CompositionForce))
        return within(common::DataTypeForce,
                      [&] { return particles ? int(particles->Forces().Count()) : 0; });
    if (Has(formats, kind::CompositionDeflector))
        return within(common::DataTypeDeflector,
                      [&] { return particles ? int(particles->Deflectors().Count()) : 0; });
    if (Has(formats, kind::CompositionEmitterSystem))
        return within(common::DataTypeEmitterSystem,
                      [&] { return particles ? int(particles->EmitterSystems().Count()) : 0; });
    if (Has(formats, kind::CompositionParticleSystem))
        return within(common::DataTypeParticleSystem, [&] {
            // The end here is that of the emitter system under the pointer, not of the whole
            // effect, because the particle systems hang below their emitter system.
            const pyrel::EmitterSystemPtr system = EmitterSystemAt(m_tree, data.GlobalPosition);
            return system ? int(system->ParticleSystems().Count()) : 0;
        });
    if (Has(formats, kind::CompositionFreeParticleSystem))
        return within(common::DataTypeFreeParticleSystem, [] { return 0; });
    return 0;
}

// --- drop --------------------------------------------------------------------------------------

void TreeDropDelegate::Insert(const QHash<int, QList<QVariant>>& objects, const DropManager::DropData& data) {
    const CompositionModelPtr model = m_tree->CompositionModelOf();
    if (!model)
        return;
    QList<QVariant> layers;
    // Collects every layer type into one list by walking the enum range, so a new layer type must
    // lie between these two values to be inserted here. The layers end up grouped by type, and
    // within a type in the order given.
    for (int type = common::DataTypeAssetLayer; type <= common::DataTypeTextLayer; ++type)
        layers += objects.value(type);
    if (!layers.isEmpty())
        InsertDroppedLayers(model, layers, data.DropIndex, 0, false);
    // The layer is looked up again from the drop point, since the drop data carries a position and
    // no target.
    if (objects.contains(common::DataTypeMask))
        InsertDroppedMasks(model, objects.value(common::DataTypeMask),
                           LayerAtPoint(m_tree, data.GlobalPosition), data.DropIndex);
    for (int type : {int(common::DataTypeVisualEffect), int(common::DataTypeAudioEffect)})
        if (objects.contains(type)) {
            // The selected layers of these three types are passed on together with the layer under
            // the pointer, which may be null.
            QSet<DataType> kinds{common::DataTypeAssetLayer, common::DataTypeGradeLayer,
                                 common::DataTypeTextLayer};
            InsertEffects(model, objects.value(type), LayerAtPoint(m_tree, data.GlobalPosition),
                          model->SelectedIds(kinds), data.DropIndex);
        }
}

void TreeDropDelegate::Move(const QHash<int, QList<KtID>>& ids, const DropManager::DropData& data) {
    MoveOrCopy(ids, data, false);
}

void TreeDropDelegate::Copy(const QHash<int, QList<KtID>>& ids, const DropManager::DropData& data) {
    MoveOrCopy(ids, data, true);
}

// Runs once for each kind of object. A kind missing from ids gives an empty list, and Run then
// does nothing; kinds that are present each open their own transaction.
void TreeDropDelegate::MoveOrCopy(const QHash<int, QList<KtID>>& ids, const DropManager::DropData& data,
                                  bool copy) {
    const CompositionModelPtr model = m_tree->CompositionModelOf();
    const project::CompositionAssetPtr shot = model ? model->Composition() : nullptr;
    if (!shot)
        return;
    // The index was worked out for one kind of row, and every Run below receives the same value.
    const int at = data.DropIndex;
    const project::LayerPtr targetLayer = LayerAtPoint(m_tree, data.GlobalPosition);
    const auto targetEffect = ParticleEffectOf(targetLayer);
    // Finds the particle effect by id and gives null for a 3D effect of another class. The result
    // shares its pointer with the effect the layer holds, so Run can compare source and target by
    // identity.
    const auto particleEffectOf = [model](const KtID& id) {
        return std::dynamic_pointer_cast<pyrel::Particle3DEffect>(model->GetEffect3D(id));
    };
    // Layers of every kind move as one list, in their order in the shot, so that the moved ones
    // keep their order.
    QList<KtID> layerIds;
    for (int type = common::DataTypeAssetLayer; type <= common::DataTypeTextLayer; ++type)
        for (const KtID& id : ids.value(type))
            if (model->ObjectIndex().Contains(id))
                layerIds.append(id);
    // The ids were filtered first, so each one compared here is known to the object index. A
    // selection made as C, then A, is processed as A, C.
    std::sort(layerIds.begin(), layerIds.end(), [&](const KtID& a, const KtID& b) {
        return IndexIn(shot->Layers(), model->GetLayer(a)) < IndexIn(shot->Layers(), model->GetLayer(b));
    });
    using project::AbstractLayer;
    using project::CompositionAsset;
    // The shot is both source and target, so a layer move is always a move within one list.
    Run(KindRules<AbstractLayer, CompositionAsset>{
            QT_TRANSLATE_NOOP("QObject", "Move Layer(s)"), QT_TRANSLATE_NOOP("QObject", "Copy Layer(s)"),
            [&](const KtID& id) { return model->GetLayer(id); },
            [&](const project::LayerPtr&) { return shot; },
            [](const project::CompositionAssetPtr& owner, const project::LayerPtr& layer) {
                return std::pair(IndexIn(owner->Layers(), layer), int(owner->Layers().Count()));
            },
            nullptr,
            [&](const project::LayerPtr& layer, unsigned dst) { return new MoveLayerCmd(model, layer, dst); },
            [&](const project::LayerPtr& layer, unsigned index) {
                return new InsertLayerCmd(model, layer->Clone(KtID()), index);
            }},
        model, layerIds, shot, at, copy);

    // A mask can change its layer: the source is the layer named by its parent id, the target the
    // one under the pointer.
    Run(KindRules<project::Mask, AbstractLayer>{
            QT_TRANSLATE_NOOP("QObject", "Move Mask(s)"), QT_TRANSLATE_NOOP("QObject", "Copy Mask(s)"),
            [&](const KtID& id) { return model->GetMask(id); },
            [&](const project::MaskPtr& mask) { return model->GetLayer(mask->ParentLayerID()); },
            [](const project::LayerPtr& owner, const project::MaskPtr& mask) {
                const auto& list = common::DataUtilities::GetLayerMasks(owner);
                return std::pair(IndexIn(list, mask), int(list.Count()));
            },
            nullptr,
            [&](const project::MaskPtr& mask, unsigned dst) {
                // The target needs no test in the command builders, here and below, because Run
                // returns on a null target before it calls them.
                return new MoveMaskCmd(model, mask, targetLayer, dst);
            },
            [&](const project::MaskPtr& mask, unsigned index) {
                return new InsertMaskCmd(model, targetLayer, project::Mask::Copy(mask), index);
            }},
        model, ids.value(common::DataTypeMask), targetLayer, at, copy);

    // Visual and audio effects share one list in the layer, so they run as one batch, visual ones
    // first, under a single transaction.
    QList<KtID> effectIds = ids.value(common::DataTypeVisualEffect) + ids.value(common::DataTypeAudioEffect);
    Run(KindRules<project::EffectInstance, AbstractLayer>{
            QT_TRANSLATE_NOOP("QObject", "Move Effect(s)"), QT_TRANSLATE_NOOP("QObject", "Copy Effect(s)"),
            [&](const KtID& id) { return model->GetEffectInstance(id); },
            [&](const project::EffectInstancePtr& effect) { return model->GetLayer(effect->ParentID()); },
            [](const project::LayerPtr& owner, const project::EffectInstancePtr& effect) {
                const auto& list = common::DataUtilities::GetLayerEffects(owner);
                return std::pair(IndexIn(list, effect), int(list.Count()));
            },
            // An asset layer without a picture takes no visual effect, one without sound no audio one.
            [&](const project::EffectInstancePtr& effect, bool copying) {
                // A null target has to be handled here, since this runs before Run tests it. It
                // passes, and Run then returns without a command. Grade, text and other layers
                // that are not asset layers are not checked for picture or sound.
                if (copying || !targetLayer || targetLayer->Type() != project::LayerType::AssetLayer)
                    return true;
                const DataType type = EffectKind(model, effect);
                return !((type == common::DataTypeVisualEffect && !targetLayer->HasVideo()) ||
                         (type == common::DataTypeAudioEffect && !targetLayer->HasAudio()));
            },
            [&](const project::EffectInstancePtr& effect, unsigned dst) {
                return new MoveEffect2DCmd(model, effect, targetLayer, dst);
            },
            [&](const project::EffectInstancePtr& effect, unsigned index) {
                return new InsertEffect2DCmd(model, targetLayer, project::EffectInstance::Copy(effect),
                                             index);
            }},
        model, effectIds, targetLayer, at, copy);

    using pyrel::Particle3DEffect;
    // Forces, deflectors and emitter systems follow one pattern: the owner is a particle effect
    // found through the parent id, and the target is the effect of the layer under the pointer.
    // Without such an effect these three batches do nothing.
    Run(KindRules<pyrel::Force, Particle3DEffect>{
            QT_TRANSLATE_NOOP("QObject", "Move Force(s)"), QT_TRANSLATE_NOOP("QObject", "Copy Force(s)"),
            [&](const KtID& id) { return model->GetForce(id); },
            [&](const pyrel::ForcePtr& force) { return particleEffectOf(force->ParentID()); },
            [](const std::shared_ptr<Particle3DEffect>& owner, const pyrel::ForcePtr& force) {
                return std::pair(IndexIn(owner->Forces(), force), int(owner->Forces().Count()));
            },
            nullptr,
            [&](const pyrel::ForcePtr& force, unsigned dst) {
                return new MoveForceCmd(model, force, targetEffect, dst);
            },
            [&](const pyrel::ForcePtr& force, unsigned index) {
                return new InsertForceCmd(model, targetEffect, pyrel::Force::Copy(force), index);
            }},
        model, ids.value(common::DataTypeForce), targetEffect, at, copy);

    Run(KindRules<pyrel::Deflector, Particle3DEffect>{
            QT_TRANSLATE_NOOP("QObject", "Move Deflector(s)"),
            QT_TRANSLATE_NOOP("QObject", "Copy Deflector(s)"),
            [&](const KtID& id) { return model->GetDeflector(id); },
            [&](const pyrel::DeflectorPtr& deflector) { return particleEffectOf(deflector->ParentID()); },
            [](const std::shared_ptr<Particle3DEffect>& owner, const pyrel::DeflectorPtr& deflector) {
                return std::pair(IndexIn(owner->Deflectors(), deflector), int(owner->Deflectors().Count()));
            },
            nullptr,
            [&](const pyrel::DeflectorPtr& deflector, unsigned dst) {
                return new MoveDeflectorCmd(model, deflector, targetEffect, dst);
            },
            [&](const pyrel::DeflectorPtr& deflector, unsigned index) {
                return new InsertDeflectorCmd(model, targetEffect, pyrel::Deflector::Copy(deflector), index);
            }},
        model, ids.value(common::DataTypeDeflector), targetEffect, at, copy);

    Run(KindRules<pyrel::EmitterSystem, Particle3DEffect>{
            QT_TRANSLATE_NOOP("QObject", "Move Emitter(s)"), QT_TRANSLATE_NOOP("QObject", "Copy Emitter(s)"),
            [&](const KtID& id) { return model->GetEmitterSystem(id); },
            [&](const pyrel::EmitterSystemPtr& system) { return particleEffectOf(system->ParentID()); },
            [](const std::shared_ptr<Particle3DEffect>& owner, const pyrel::EmitterSystemPtr& system) {
                return std::pair(IndexIn(owner->EmitterSystems(), system),
                                 int(owner->EmitterSystems().Count()));
            },
            nullptr,
            [&](const pyrel::EmitterSystemPtr& system, unsigned dst) {
                return new MoveEmitterSystemCmd(model, system, targetEffect, dst);
            },
            [&](const pyrel::EmitterSystemPtr& system, unsigned index) {
                return new InsertEmitterSystemCmd(model, targetEffect, pyrel::EmitterSystem::Copy(system),
                                                  index);
            }},
        model, ids.value(common::DataTypeEmitterSystem), targetEffect, at, copy);

    // Particle systems go into an emitter system, so their target is the nearest emitter system
    // row at the drop point instead of the layer's effect.
    const pyrel::EmitterSystemPtr targetSystem = EmitterSystemAt(m_tree, data.GlobalPosition);
    Run(KindRules<pyrel::ParticleSystem, pyrel::EmitterSystem>{
            QT_TRANSLATE_NOOP("QObject", "Move Particle System(s)"),
            QT_TRANSLATE_NOOP("QObject", "Copy Particle System(s)"),
            [&](const KtID& id) { return model->GetParticleSystem(id); },
            [&](const pyrel::ParticleSystemPtr& system) {
                return model->GetEmitterSystem(system->ParentID());
            },
            [](const pyrel::EmitterSystemPtr& owner, const pyrel::ParticleSystemPtr& system) {
                return std::pair(IndexIn(owner->ParticleSystems(), system),
                                 int(owner->ParticleSystems().Count()));
            },
            // Particle systems stay on the side they are on: under free emitters or under the effect's.
            [&](const pyrel::ParticleSystemPtr& system, bool) {
                // The target is tested first, because IsFree reads its parent id. A system whose
                // side differs from the target's is left out for moves and copies alike, while
                // others in the same drop still go through.
                return targetSystem && IsFree(model, model->GetEmitterSystem(system->ParentID())) ==
                                           IsFree(model, targetSystem);
            },
            [&](const pyrel::ParticleSystemPtr& system, unsigned dst) {
                return new MoveParticleSystemCmd(model, system, targetSystem, dst);
            },
            [&](const pyrel::ParticleSystemPtr& system, unsigned index) {
                return new InsertParticleSystemCmd(model, targetSystem, pyrel::ParticleSystem::Copy(system),
                                                   index);
            }},
        model, ids.value(common::DataTypeParticleSystem), targetSystem, at, copy);
}

} // namespace oxel::ui::composition
