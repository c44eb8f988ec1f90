/*
 * Carries out remove, reset and select all on the selection of a composite shot. Removal tries
 * path points, layers, a table of other kinds and finally key frames, and stops at the first that
 * has something selected. Reset starts from objects, groups or rows, and all three ways end in
 * ResetPropertyRow. Changes are made by pushing commands inside a scoped transaction. A pushed
 * command has taken effect when Push returns, and several steps here read the model again right
 * after a push and rely on that.
 */
#include <composition/SelectionOperations.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/GuardedStep.h>
#include <composition/KeyFrameCommands.h>
#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>
#include <composition/TextOperations.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>
#include <model/UserPrompts.h>
#include <propertytree/TreeItemCache.h>
#include <tracking/TrackerCommands.h>

#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrameList.h>
#include <project/MotionPath.h>
#include <project/PropertyManager.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

using common::DataType;
using kcore::KtID;

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls back to
// the source text.
QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

// Runs the command as well as recording it, so a command built after this call sees the changed
// document.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// Removes the selected path points, mask by mask in the order their first point was selected; a
// mask left without points goes too. False when there is nothing of that to do.
bool RemoveSelectedPathPoints(const CompositionModelPtr& model) {
    // With another panel active, selected points are left alone and the caller goes on to the
    // selected objects.
    if (!ActivePanelIsViewer(model) && !ActivePanelIsLayerPanel(model))
        return false;
    // A copy: removing a point takes it out of the model's list.
    const QList<KtID> points = model->SelectedPathPoints();
    if (points.isEmpty())
        return false;
    // The hash has no order of its own, so this list keeps the masks in order of first appearance.
    // Points a1, b1, a2 give masks A, B, and are removed as a1, a2, b1.
    QList<project::MaskPtr> masks;
    QHash<KtID, QList<project::PathPointPtr>> pointsOfMask;
    for (const KtID& id : points) {
        const project::PathPointPtr point = model->GetPathPoint(id);
        const project::MaskPtr mask = model->GetMask(model->MaskIdOfPath(point->ParentPathID()));
        if (!pointsOfMask.contains(mask->ID()))
            masks.append(mask);
        pointsOfMask[mask->ID()].append(point);
    }
    // Opened only after all points and masks have been looked up, so a failing lookup leaves no
    // step begun.
    common::ScopedTransaction transaction(Tr("Delete selected mask points"));
    for (const project::MaskPtr& mask : masks) {
        for (const project::PathPointPtr& point : pointsOfMask.value(mask->ID()))
            Push(new RemovePathPointCmd(model, mask, point));
        // Counted after the pushes: a mask of four points with all four selected is now at 0 and
        // is removed in the same step.
        if (mask->PathPoints().Count() == 0)
            Push(new RemoveMaskCmd(model, mask->ID()));
    }
    return true;
}

// One kind of the removal order: the codes asked, the step's text and the command per object.
struct RemovalKind {
    QSet<DataType> types;
    const char* text;
    // Gets one selected id and returns a new command, which the caller pushes.
    std::function<QUndoCommand*(const KtID&)> command;
};

} // namespace

// One call removes one kind of thing. With two masks and an effect selected, the masks go and the
// effect stays for another call.
void RemoveSelection(const CompositionModelPtr& model) {
    if (RemoveSelectedPathPoints(model))
        return;
    // Layers come before everything that sits on them, and have their own path because of the
    // camera rule.
    const QList<KtID> layers = model->SelectedIds(LayerTypes());
    if (!layers.isEmpty()) {
        RemoveLayers(model, layers);
        return;
    }
    // The order of the entries is the order of precedence. Types that share an entry, such as
    // visual and audio effects, are removed together in one step.
    const RemovalKind kinds[] = {
        {{common::DataTypeTracker},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Trackers(s)"),
         [&](const KtID& id) -> QUndoCommand* {
             // The command also needs the layer that owns the tracker, so both are looked up
             // before it is made.
             const project::TrackerPtr tracker = model->GetTracker(id);
             return new common::RemoveTrackerCmd(model, tracker, model->GetLayer(tracker->ParentLayerID()));
         }},
        {{common::DataTypeMask},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Mask(s)"),
         [&](const KtID& id) { return new RemoveMaskCmd(model, id); }},
        {{common::DataTypeVisualEffect, common::DataTypeAudioEffect},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Effect(s)"),
         [&](const KtID& id) { return new RemoveEffect2DCmd(model, id); }},
        {{common::DataTypeEmitterSystem},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Emitter(s)"),
         [&](const KtID& id) { return new RemoveEmitterSystemCmd(model, id); }},
        {{common::DataTypeParticleSystem, common::DataTypeFreeParticleSystem},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Particle System(s)"),
         [&](const KtID& id) { return new RemoveParticleSystemCmd(model, id); }},
        {{common::DataTypeDeflector},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Deflector(s)"),
         [&](const KtID& id) { return new RemoveDeflectorCmd(model, id); }},
        {{common::DataTypeForce},
         QT_TRANSLATE_NOOP("CompositionActions", "Remove Force(s)"),
         [&](const KtID& id) { return new RemoveForceCmd(model, id); }},
    };
    for (const RemovalKind& kind : kinds) {
        // The ids are collected before the first push, so the loop below does not depend on how
        // the selection changes while objects disappear.
        const QList<KtID> ids = model->SelectedIds(kind.types);
        if (ids.isEmpty())
            continue;
        // Opened only for a kind that has ids; the kinds skipped before it leave no empty step.
        common::ScopedTransaction transaction(Tr(kind.text));
        for (const KtID& id : ids)
            Push(kind.command(id));
        return;
    }
    if (model->SelectedIds({common::DataTypeKeyFrame}).isEmpty())
        return;
    QList<common::TreeItemPtr> rows;
    // Key frames are reached through the selected property rows, which tell whose property they
    // belong to.
    for (const KtID& id : model->SelectedIds({common::DataTypePropertyRow}))
        rows.append(RequireObjectInfo(model, id));
    RemoveSelectedKeyFrames(model, rows);
}

void RemoveSelectionAsked(const CompositionModelPtr& model) {
    RunGuarded(Tr("Remove"), [&] { RemoveSelection(model); });
}

// May ask the user and return with nothing changed. Otherwise the removals and any conversion to
// 2D form one step.
void RemoveLayers(const CompositionModelPtr& model, const QList<KtID>& layers) {
    const project::CompositionAssetPtr composition = model->Composition();
    // All cameras of the shot less those about to go. With cameras A and B, removing A leaves B
    // and the shot stays 3D; removing both leaves the list empty.
    QList<KtID> remainingCameras = LayerIdsOfTypes(model, {int(project::LayerType::CameraLayer)});
    for (const KtID& camera : FilterLayerIdsByType(model, layers, {int(project::LayerType::CameraLayer)}))
        remainingCameras.removeAll(camera);
    const bool takesLastCamera = composition->Is3D() && remainingCameras.isEmpty();
    // When every layer is going, nothing remains to be converted, so there is nothing to ask.
    if (takesLastCamera && layers.size() != qsizetype(composition->Layers().Count())) {
        const QMessageBox::StandardButton answer =
            common::AskQuestion(PromptParent(model),
                                Tr("3D composite shots must have at least one camera.\n\nAll 3D layers will "
                                   "be converted to 2D or "
                                   "removed if all cameras are removed.\n\nDo you want to continue?"),
                                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
        // Any answer but Yes ends here, before the transaction opens.
        if (answer != QMessageBox::Yes)
            return;
    }
    common::ScopedTransaction transaction(Tr("Remove Layer(s)"));
    // The kept set is empty, so each command detaches all layers that refer to its layer,
    // including those removed later in this loop. Each is pushed before the next is made, which
    // keeps the index it looks up correct.
    for (const KtID& id : layers)
        Push(new RemoveLayerCmd(model, id, {}));
    if (!takesLastCamera)
        return;
    // Without a camera the shot is flat: what only exists in space goes, the rest turns 2D.
    for (const KtID& id : LayerIdsOfTypes(
             model, {int(project::LayerType::LightLayer), int(project::LayerType::Effect3DLayer)}))
        Push(new RemoveLayerCmd(model, id, {}));
    // Queried after the lights and 3D effect layers went, so only layers that stay in the shot are
    // converted.
    for (const KtID& id : LayerIdsWithDimensions(model, {2, 1}))
        Push(new SetLayerDimensionsCmd(model, model->GetLayer(id), 0));
}

// Works row by row. For a property with five key frames, selecting all five gives one command that
// clears the property, and selecting three gives three single removals.
void RemoveSelectedKeyFrames(const CompositionModelPtr& model, const QList<common::TreeItemPtr>& rows) {
    // Read once, before any push, so every row is compared with the selection as it was at the
    // start.
    const QList<KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    common::ScopedTransaction transaction(Tr("Remove Keyframe(s)"));
    for (const common::TreeItemPtr& row : rows) {
        bool all = false;
        const QList<KeyFrameReference> selected = SelectedKeyFramesOfProperty(model, keyFrames, row, &all);
        if (all) {
            // The row knows only its key; the object that holds the property is the row's owner,
            // and the command needs its type and value.
            const common::TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
            Push(new RemoveAllKeyFramesCmd(model, owner->ObjectType(),
                                           model->ObjectAsVariant(owner->ObjectID()), row->Key()));
            continue;
        }
        for (const KeyFrameReference& reference : selected)
            Push(new RemoveKeyFrameCmd(model, reference.type, reference.object, reference.key,
                                       reference.keyFrame));
    }
}

// --- reset -------------------------------------------------------------------------------------

void ResetPropertyRow(const CompositionModelPtr& model, const common::TreeItemPtr& row) {
    // Only key-framable property rows are reset.
    if (!row || row->ObjectType() != common::DataTypePropertyRow ||
        !(row->RowOptions() & common::TreeItem::CanKeyFrame))
        return;
    // The property's value lives in the manager of the row's owner, so the owner is resolved
    // first.
    const common::TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
    const QVariant object = model->ObjectAsVariant(owner->ObjectID());
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
    const std::string& key = row->Key();
    // A row whose key the manager does not hold is left as it is.
    if (!manager.HasProperty(key.c_str()))
        return;
    // The key frames go first, so that what remains is a static value that the next command can
    // replace.
    if (!manager.IsStatic(key.c_str()))
        Push(new RemoveAllKeyFramesCmd(model, owner->ObjectType(), object, key));
    // Read after the key frames went: the value the animation showed at the playhead.
    const QVariant current = common::DataUtilities::GetPropertyStaticValue(manager, row->ControlType(), key);
    // Gets both the default and the value just read. If a property's animation shows 40 at the
    // playhead and its default is 100, the first push leaves 40 and this one sets 100, with 40
    // passed along as the current value.
    Push(new SetStaticPropertyDataCmd(
        model, owner->ObjectType(), object, row->ControlType(), key,
        common::DataUtilities::GetPropertyDefaultValue(manager, row->ControlType(), key), current));
}

// Goes through the whole subtree, parent before children. Rows that are no property rows only lead
// on to their children, and a property row's children are visited too.
void ResetTreeItemProperties(const CompositionModelPtr& model, const common::TreeItemPtr& row) {
    if (!row)
        return;
    if (row->ObjectType() == common::DataTypePropertyRow)
        ResetPropertyRow(model, row);
    for (const common::TreeItemPtr& child : row->Children())
        ResetTreeItemProperties(model, child);
}

// Resets the object's own properties, then calls itself for the parts it owns. Those have ids and
// rows of their own, so the property names of the object do not cover them.
void ResetObjectProperties(const CompositionModelPtr& model, const KtID& id) {
    // Objects without rows of their own (path points) have no property rows to reset.
    const common::TreeItemPtr row = model->FindObjectInfo(id);
    if (!row)
        return;
    const QVariant object = model->ObjectAsVariant(id);
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(row->ObjectType(), object);
    const common::TreeItemCache& index = model->ObjectIndex();
    // The index is asked by object id and property name and may hold several rows or none; a
    // property without a row is not reset.
    for (const std::string& name : manager.PropertyNames())
        for (const common::TreeItemPtr& propertyRow : index.PropertyItems(id, name))
            ResetPropertyRow(model, propertyRow);
    // The parts an object owns are reset with it.
    switch (row->ObjectType()) {
    case common::DataType3DEffectLayer:
        // The object type guarantees the cast. A layer that holds no effect is skipped.
        if (const project::Effect3DPtr effect =
                std::static_pointer_cast<project::Effect3DLayer>(model->GetLayer(id))->Effect())
            ResetObjectProperties(model, effect->ID());
        break;
    case common::DataTypeEmitterSystem: {
        // Shape and direction strategy are separate objects; one that has no row makes the nested
        // call return at once.
        const pyrel::EmitterSystemPtr system = model->GetEmitterSystem(id);
        ResetObjectProperties(model, system->Shape()->ID());
        ResetObjectProperties(model, system->DirectionStrategy()->ID());
        break;
    }
    case common::DataTypeDeflector:
        ResetObjectProperties(model, model->GetDeflector(id)->Shape()->ID());
        break;
    case common::DataTypeForce: {
        const pyrel::ForcePtr force = model->GetForce(id);
        ResetObjectProperties(model, force->Shape()->ID());
        ResetObjectProperties(model, force->Strategy()->ID());
        break;
    }
    case common::DataTypeFreeParticleSystem:
        // The free emitter system may be absent. When present, the nested call also handles the
        // parts that its own type calls for.
        if (const pyrel::EmitterSystemPtr& free = model->GetParticleSystem(id)->FreeEmitterSystem())
            ResetObjectProperties(model, free->ID());
        break;
    default:
        break;
    }
}

// One transaction spans all three passes. A property reached twice, say through its object and
// through its own row, is simply set to its default again, as its key frames are gone by then.
void ResetSelection(const CompositionModelPtr& model) {
    // A local set that starts with the layer types; the loop adds the other object types whose
    // properties can be reset.
    QSet<DataType> objects = LayerTypes();
    for (int type : {1600, 1602, 1603, 1700, 1701, 1702, 1703, 1704, 1705, 1706, 1707, 1800, 1801, 1802, 1900,
                     1901, 2401})
        objects.insert(DataType(type));
    common::ScopedTransaction transaction(Tr("Reset Selection"));
    for (const KtID& id : model->SelectedIds(objects))
        ResetObjectProperties(model, id);
    // Groups go through the recursive walk, since their property rows may lie several levels down.
    for (const KtID& id : model->SelectedIds({common::DataTypePropertyGroup}))
        ResetTreeItemProperties(model, RequireObjectInfo(model, id));
    for (const KtID& id : model->SelectedIds({common::DataTypePropertyRow}))
        ResetPropertyRow(model, RequireObjectInfo(model, id));
}

// --- select all --------------------------------------------------------------------------------

void SelectAll(const CompositionModelPtr& model) {
    // While a text layer is being edited, its text is selected and the layer selection stays
    // untouched.
    if (const std::shared_ptr<project::TextLayer> text = EditedTextLayer(model)) {
        SelectAllText(text);
        return;
    }
    common::CommonModel::DataRecord record;
    // Ids are grouped by the layer's object type, in the order of the layer list. Without a
    // composition the record stays empty.
    if (const project::CompositionAssetPtr composition = model->Composition())
        for (const project::LayerPtr& layer : composition->Layers())
            record.selection[common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()))].append(
                layer->ID());
    record.type = common::DataTypeNone;
    // Passes the whole record at once, also when it holds no ids.
    model->SetSelection(record);
}

} // namespace oxel::ui::composition
