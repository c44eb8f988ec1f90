/*
 * Serves a composite shot to the viewer through its composition model: lookups go to the model's
 * caches, and property edits become commands on the global undo stack. The access functions at the
 * top feed the shared base template. Path points and motion paths get special handling, because
 * they are resolved through the mask that owns them before the general lookup takes over. The shot
 * is fetched from the model on each call and not stored here.
 */
#include <viewer/ShotViewModel.h>

#include <viewer/CompositionPropertyModifierDelegate.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/TreeItemCache.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <pyrel/Collider.h>
#include <pyrel/EmitterShape.h>

#include <QObject>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

// The composition model is itself the notification target, so no adapter stands between as with
// the sequence.
common::CommonModel& ShotModelAccess::Notifications(const ModelPtr& model) {
    return *model;
}

std::shared_ptr<common::OxelDocument> ShotModelAccess::Document(const ModelPtr& model) {
    return model->Document();
}

project::CompositionAssetPtr ShotModelAccess::Shown(const ModelPtr& model) {
    return model->Composition();
}

bool ShotModelAccess::IsUpdating(const ModelPtr& model) {
    return model->IsBuilding();
}

bool ShotModelAccess::Holds(const ModelPtr& model, const KtID& id) {
    return model->ObjectIndex().Contains(id);
}

common::TreeItemPtr ShotModelAccess::Find(const ModelPtr& model, const KtID& id) {
    return model->FindObjectInfo(id);
}

PropertyModifier::DelegatePtr ShotModelAccess::MakeDelegate(const ModelPtr& model) {
    return std::make_shared<CompositionPropertyModifierDelegate>(model);
}

ShotViewModel::ShotViewModel(const composition::CompositionModelPtr& model, int position,
                             const std::shared_ptr<ViewerData>& panelData)
    : BoundViewModel(model, position, panelData) {}

project::LayerPtr ShotViewModel::ActiveCamera() const {
    const project::CompositionAssetPtr shot = ShotModel()->Composition();
    // The active camera depends on time, so the answer can change whenever the time indicator
    // moves; do not keep it across frames.
    return shot->ActiveCameraLayer(shot->CurrentTimeIndicator());
}

std::shared_ptr<project::AbstractExpressionEngine> ShotViewModel::ExpressionEngine() const {
    return Document()->GetProject()->ExpressionEngine();
}

std::shared_ptr<project::CompositionAsset> ShotViewModel::Composition() const {
    return ShotModel()->Composition();
}

// The model owns the list, so view models over the same model share one selection of path points.
QList<KtID>& ShotViewModel::SelectedPathPoints() {
    return ShotModel()->SelectedPathPoints();
}

// The mode picks the command: 1 sets a static value, 2 changes the key frame at the given time, 3
// inserts one there. Any other mode pushes nothing. The old value comes before the new one in this
// signature, while the commands take the new one first.
void ShotViewModel::PushPropertyCommand(const char* key, const QVariant& object, const QVariant& oldValue,
                                        const QVariant& newValue, DataType type, int controlType, int time,
                                        int mode) {
    const std::string property(key);
    QUndoCommand* command = nullptr;
    switch (mode) {
    case 1:
        command = new composition::SetStaticPropertyDataCmd(ShotModel(), type, object, controlType, property,
                                                            newValue, oldValue);
        break;
    case 2:
        command = new composition::SetKeyFrameDataCmd(ShotModel(), controlType, property,
                                                      QObject::tr("Keyframe edited"), time, type, object,
                                                      common::DataFieldKeyFrameData, newValue, oldValue);
        break;
    case 3: {
        project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(type, object);
        // Example: a drag at time 40 has already left a key frame at 40. It is removed here, and
        // the command pushed below puts the final one at 40.
        if (manager.KeyFrames(key).Exists(time)) {
            // The live key frame of the drag makes way for the undoable insert.
            const KtID existing = manager.KeyFrames(key).At(time).ID();
            manager.RemoveKeyFramesAt(key, time);
            ShotModel()->NotifyKeyFrameRemoved(type, common::DataUtilities::GetObjectId(type, object),
                                               property, existing);
        }
        // Receives the text output that the conversion requires; it is not used afterwards.
        QString text;
        const project::PropertyValue value = common::DataUtilities::VariantToPropertyValue(
            common::TreeItem::Control(controlType), newValue, text);
        // The insert needs no old value, so oldValue plays no part in this mode.
        command = new composition::InsertKeyFrameCmd(ShotModel(), type, object, property,
                                                     project::KeyFrame(time, value));
        break;
    }
    default:
        return;
    }
    // Every mode that gets here has built a command, so the pointer is never null; the default
    // case has already returned.
    common::CommandProcessor::Instance().Push(command);
}

// Example: point P on path A of mask M. Asked for a motion path the answer is A, asked for a path
// point it is P, and for any other type the base lookup starts from M.
KtID ShotViewModel::AncestorID(const KtID& id, DataType type) const {
    if (ShotModel()->HasPathPoint(id)) {
        const project::PathPointPtr point = ShotModel()->GetPathPoint(id);
        if (type == common::DataTypeMotionPath)
            return point->ParentPathID();
        if (type == common::DataTypePathPoint)
            return point->ID();
        // Climbs from point to path to mask, then lets the base class search upward from the
        // mask's ID.
        return BoundViewModel::AncestorID(ShotModel()->MaskIdOfPath(point->ParentPathID()), type);
    }
    // A motion path is swapped for its mask in the same way; all other IDs go to the base lookup
    // unchanged.
    if (ShotModel()->HasMotionPath(id))
        return BoundViewModel::AncestorID(ShotModel()->MaskIdOfPath(id), type);
    return BoundViewModel::AncestorID(id, type);
}

QVariant ShotViewModel::ObjectAsVariant(const KtID& id) const {
    // Path points are wrapped here from their own lookup, so the variant holds a shared pointer to
    // the point; the model converts everything else.
    if (ShotModel()->HasPathPoint(id))
        return QVariant::fromValue(PathPoint(id));
    return ShotModel()->ObjectAsVariant(id);
}

project::LayerPtr ShotViewModel::Layer(const KtID& id) const {
    return CachedOrThrow(ShotModel()->GetLayer(id));
}

std::shared_ptr<project::Mask> ShotViewModel::Mask(const KtID& id) const {
    return CachedOrThrow(ShotModel()->GetMask(id));
}

std::shared_ptr<pyrel::EmitterShape> ShotViewModel::EmitterShape(const KtID& id) const {
    return CachedOrThrow(ShotModel()->GetEmitterShape(id));
}

std::shared_ptr<pyrel::Collider> ShotViewModel::Collider(const KtID& id) const {
    return CachedOrThrow(ShotModel()->GetCollider(id));
}

// This lookup yields an ID and not a pointer, so a miss shows as a null ID. It becomes an
// exception here, and callers never receive a null owner.
KtID ShotViewModel::PathOwnerID(const KtID& path) const {
    const KtID owner = ShotModel()->MaskIdOfPath(path);
    if (owner.IsNull())
        throw std::domain_error("item id not cached");
    return owner;
}

std::shared_ptr<project::PathPoint> ShotViewModel::PathPoint(const KtID& id) const {
    return CachedOrThrow(ShotModel()->GetPathPoint(id));
}

std::shared_ptr<project::VisualObject> ShotViewModel::VisualObject(const KtID&) const {
    throw std::domain_error("Composition does not support visual objects");
}

// Appends to the caller's list without clearing it, in the order of the shot's layers.
void ShotViewModel::Layers(DataType type, kcore::KtList<project::LayerPtr>& layers) const {
    // A layer's own type code is translated to the object type before comparing, because the two
    // are separate numberings.
    for (const project::LayerPtr& layer : ShotModel()->Composition()->Layers())
        if (common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())) == type)
            layers.Append(layer);
}

} // namespace oxel::ui::viewer
