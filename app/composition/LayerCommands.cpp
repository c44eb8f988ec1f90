/*
 * Undoable commands that change a composite shot's layers, the project's assets and the models
 * that show them. Constructors check their input before the command joins a parent, and several
 * build their work as child commands that the undo framework runs with them. Commands with their
 * own Apply and Revert change the project data and tell the model or the main window about it, so
 * views follow both directions. Shots outside the model are looked up again by ID or through the
 * layer, since they may have gone in the meantime.
 */
#include <composition/LayerCommands.h>

#include <composition/KeyFrameCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>

#include <model/AssetFunctors.h>
#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <model/ValueMetaTypes.h>
#include <model/WindowMessages.h>

#include <project/AssetLayer.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace oxel::ui::composition {
namespace {

using common::TreeItem;

Q_LOGGING_CATEGORY(lcLayerCommands, "lorvex.composition.layercommands")

DataType LayerType(const project::LayerPtr& layer) {
    return common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()));
}

// Qt's fuzzy comparison of floats.
bool FuzzyEqual(float a, float b) {
    // The tolerance is relative, one part in 100000 of the smaller magnitude: 100 and 100.0005
    // count as equal (50 <= 100), 100 and 100.01 do not (about 1000 > 100). If one value is zero,
    // only an exact zero equals it.
    return std::abs(a - b) * 100000.f <= std::min(std::abs(a), std::abs(b));
}

// Null when there is no document or project, or when the ID names nothing or an asset that is not
// a composite shot.
project::CompositionAssetPtr FindComposition(const CompositionModelPtr& model, const kcore::KtID& id) {
    const project::ProjectPtr project = model->Document() ? model->Document()->GetProject() : nullptr;
    if (!project)
        return {};
    return std::dynamic_pointer_cast<project::CompositionAsset>(project->Assets().GetByID(id));
}

// A zero handle stands for having no document.
common::WindowHandle MainWindow(const CompositionModelPtr& model) {
    return model->Document() ? model->Document()->GetMainWindowHandle() : 0;
}

} // namespace

// --- dimensions ----------------------------------------------------------------------------------

struct SetLayerDimensionsCmd::Plan {
    // All that the command will do, worked out before any child command is created, with old
    // values read while the layer is still unchanged.
    project::LayerPtr layer;
    int dimensions = 0;
    struct Static {
        common::TreeItemPtr row;
        QVariant newValue;
        QVariant oldValue;
    };
    // One key frame whose value changes; its time stays and serves to find it again.
    struct KeyValue {
        common::TreeItemPtr row;
        int time;
        QVariant newValue;
        QVariant oldValue;
    };
    std::vector<std::string> clearKeys; // each a RemoveAllKeyFramesCmd
    std::vector<Static> statics;
    std::vector<KeyValue> keyValues;
    // Names one entry: kind tells which of the three vectors above to look in, and index is the
    // position there. Indices are used instead of pointers because the vectors grow while the plan
    // is made.
    struct Step {
        enum Kind { Clear, SetStatic, SetKey } kind;
        std::size_t index;
    };
    // The order in which the child commands are created, and so the order in which they run.
    std::vector<Step> steps;
    std::vector<objectlists::LayerLink> links;
};

// Reads the layer without changing it. Each push to one of the value vectors is followed by a step
// that points at the element just added.
SetLayerDimensionsCmd::Plan SetLayerDimensionsCmd::MakePlan(const CompositionModelPtr& model,
                                                            const project::LayerPtr& layer, int dimensions) {
    if (!layer)
        throw std::logic_error("null pointer passed to command");
    if (!model->Project())
        throw std::domain_error("no project");
    Plan plan;
    plan.layer = layer;
    plan.dimensions = dimensions;
    const DataType type = LayerType(layer);
    project::PropertyManager& manager = layer->Animation();
    // Gives a null row for a property the layer does not have, so that the loops below can pass
    // over it with one test.
    const auto rowOf = [&](const char* key) -> common::TreeItemPtr {
        return manager.HasProperty(key)
                   ? model->ObjectIndex().ItemByKey(common::DataUtilities::FieldIdentifier(layer->ID(), key))
                   : common::TreeItemPtr();
    };
    // A layer without the linked property is treated as linked.
    const bool linked = manager.HasProperty(project::keys::kScaleLinked)
                            ? boost::get<bool>(manager.StaticValue(project::keys::kScaleLinked))
                            : true;
    // A scale control expects the linked flag together with the three numbers, which a plain
    // conversion of the property value would not supply.
    const auto asVariant = [&](TreeItem::Control control, const project::PropertyValue& value) {
        if (control == TreeItem::ControlScaleLinked)
            return QVariant::fromValue(common::Scale3DLinked{boost::get<project::Scale3D>(value), linked});
        return common::DataUtilities::PropertyValueToVariant(control, value);
    };
    // Values are rewritten only on the way to two dimensions; for other dimensions the plan holds
    // no value steps.
    if (layer->HasVideo() && dimensions == int(project::LayerDimensions::Dimensions2D)) {
        for (const char* key :
             {project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY}) {
            const common::TreeItemPtr row = rowOf(key);
            if (!row)
                continue;
            // The key frames are cleared before the visibility test: a hidden row loses its key
            // frames too, but only a visible one has its static value set to zero.
            plan.clearKeys.push_back(key);
            plan.steps.push_back({Plan::Step::Clear, plan.clearKeys.size() - 1});
            if (!row->IsVisible())
                continue;
            // Orientation is a value of three parts and the rotations are single floats, so each
            // needs a zero of its own type. Comparing with a std::string compares the text and not
            // the pointers.
            const project::PropertyValue zero = key == std::string(project::keys::kOrientation)
                                                    ? project::PropertyValue(project::Orientation3D{0, 0, 0})
                                                    : project::PropertyValue(0.0f);
            plan.statics.push_back(
                {row, asVariant(row->ControlType(), zero),
                 common::DataUtilities::GetPropertyStaticValue(manager, row->ControlType(), key)});
            plan.steps.push_back({Plan::Step::SetStatic, plan.statics.size() - 1});
        }
        // These properties still matter in two dimensions, so they keep their key frames and only
        // the third component is made neutral.
        for (const char* key :
             {project::keys::kScale, project::keys::kAnchorPoint, project::keys::kPosition}) {
            const common::TreeItemPtr row = rowOf(key);
            if (!row || !row->IsVisible())
                continue;
            const bool scale = key == std::string(project::keys::kScale);
            // Works on a copy, so the manager's value remains available as the old value. A scale
            // of (50, 80, 30) becomes (50, 80, 100) and a position of (10, 20, -300) becomes (10,
            // 20, 0): 100 is the neutral percentage, 0 the neutral coordinate.
            const auto flattened = [scale](project::PropertyValue value) {
                if (scale)
                    boost::get<project::Scale3D>(value).Z = 100.0;
                else
                    boost::get<kcore::matl::KtPoint3_32f>(value).z = 0.0f;
                return value;
            };
            const TreeItem::Control control = row->ControlType();
            const project::PropertyValue& value = manager.StaticValue(key);
            plan.statics.push_back({row, asVariant(control, flattened(value)), asVariant(control, value)});
            plan.steps.push_back({Plan::Step::SetStatic, plan.statics.size() - 1});
            const project::KeyFrameList& keys = manager.KeyFrames(key);
            // The static value is followed by every key frame, so the whole animation ends up
            // flat, and each key frame's own old value is kept for undo.
            for (const int time : keys.Locations()) {
                const project::PropertyValue& keyValue = keys.At(time).Value();
                plan.keyValues.push_back(
                    {row, time, asVariant(control, flattened(keyValue)), asVariant(control, keyValue)});
                plan.steps.push_back({Plan::Step::SetKey, plan.keyValues.size() - 1});
            }
        }
    }
    // Only a nested shot that is being unrolled collects links to clear. The filter accepts every
    // layer, so no link found is left out.
    if (layer->Type() == project::LayerType::AssetLayer &&
        dimensions == int(project::LayerDimensions::Unrolled3D) &&
        std::static_pointer_cast<project::AssetLayer>(layer)->AssetType() ==
            project::AssetType::CompositionAsset)
        plan.links = objectlists::LinksNaming(model, layer, [](const project::LayerPtr&) { return true; });
    // The dimension field itself is checked now as well.
    common::DataUtilities::GetFieldValue(type, QVariant::fromValue(layer), common::DataFieldLayerDimensions);
    return plan;
}

// Delegates so that the plan is complete before the base class is constructed: if planning throws,
// no half-built command has been attached to the parent.
SetLayerDimensionsCmd::SetLayerDimensionsCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                             int dimensions, QUndoCommand* parent)
    : SetLayerDimensionsCmd(model, MakePlan(model, layer, dimensions), parent) {}

SetLayerDimensionsCmd::SetLayerDimensionsCmd(const CompositionModelPtr& model, const Plan& plan,
                                             QUndoCommand* parent)
    : CompositionCommand(model, parent) {
    setText(AbstractCommand::tr("Set Layer Dimensions"));
    const DataType type = LayerType(plan.layer);
    const QVariant object = QVariant::fromValue(plan.layer);
    // The children are not stored here: passing this as their parent hands them to QUndoCommand,
    // which owns them, runs them in order of creation and undoes them in reverse.
    for (const Plan::Step& step : plan.steps) {
        switch (step.kind) {
        case Plan::Step::Clear:
            new RemoveAllKeyFramesCmd(model, type, object, plan.clearKeys[step.index], this);
            break;
        case Plan::Step::SetStatic: {
            const Plan::Static& s = plan.statics[step.index];
            new SetStaticPropertyDataCmd(model, s.row, type, object, s.newValue, s.oldValue, this);
            break;
        }
        case Plan::Step::SetKey: {
            const Plan::KeyValue& k = plan.keyValues[step.index];
            new SetKeyFrameDataCmd(model, k.row->ControlType(), k.row->Key(), k.row->Name(), k.time, type,
                                   object, common::DataFieldKeyFrameData, k.newValue, k.oldValue, this);
            break;
        }
        }
    }
    objectlists::AddLinkClearings(model, plan.links, this);
    // Created last, so the dimension changes after the values and links have been dealt with, and
    // on undo it goes back before they do.
    new SetDataCmd(model, type, plan.layer->ID(), common::DataFieldLayerDimensions, QVariant(plan.dimensions),
                   0, this);
}

SetLayerDimensionsCmd::~SetLayerDimensionsCmd() = default;

// --- offset --------------------------------------------------------------------------------------

OffsetLayerCmd::OffsetLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer, int newStart,
                               int oldStart, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        // The check runs while the base class's arguments are
                                        // evaluated, before the command is attached to a parent,
                                        // so a null layer leaves no child behind there.
                                        if (!layer)
                                            throw std::logic_error("null pointer passed to command");
                                    },
                                    parent)),
      m_layer(layer), m_newStart(newStart), m_oldStart(oldStart) {
    // The text reads from old to new although the constructor takes the new start first: a new
    // start of 40 and an old one of 10 give "10 -> 40".
    setText(AbstractCommand::tr("Move Layer (%1 -> %2)").arg(oldStart).arg(newStart));
}

OffsetLayerCmd::~OffsetLayerCmd() = default;

// Shared by both directions. It sets an absolute start, so repeated undo and redo cannot drift.
void OffsetLayerCmd::MoveTo(int start) {
    m_layer->MoveLayer(start);
    const DataType type = LayerType(m_layer);
    // Moving a layer shifts its end together with its start, so both fields are announced, and
    // only once the move is done.
    Model()->NotifyDataChanged(type, m_layer->ID(), common::DataFieldLayerStart, 1, QVariant());
    Model()->NotifyDataChanged(type, m_layer->ID(), common::DataFieldLayerEnd, 1, QVariant());
}

void OffsetLayerCmd::Apply() {
    MoveTo(m_newStart);
}

void OffsetLayerCmd::Revert() {
    MoveTo(m_oldStart);
}

// --- insertion into another shot -----------------------------------------------------------------

InsertLayerCmdEx::InsertLayerCmdEx(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                   const kcore::KtID& composition, int index, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        if (!layer)
                                            throw std::logic_error("null pointer passed to command");
                                        const project::CompositionAssetPtr shot =
                                            FindComposition(model, composition);
                                        if (!shot)
                                            throw std::logic_error("Composition not found");
                                        // An index equal to the count is allowed and appends: with
                                        // three layers, 0 to 3 pass and 4 throws. The sign is
                                        // tested before the cast, which would turn a negative
                                        // index into a huge one.
                                        if (index < 0 || std::size_t(index) > shot->Layers().Count())
                                            throw std::logic_error("Index invalid");
                                    },
                                    parent)),
      m_layer(layer), m_composition(composition), m_index(index) {
    setText(AbstractCommand::tr("Insert Layer ('%1')").arg(QString::fromStdWString(layer->Name())));
}

InsertLayerCmdEx::~InsertLayerCmdEx() = default;

void InsertLayerCmdEx::Apply() {
    // Only the ID of the target is kept, so the shot is looked up on each run. If it is gone, the
    // command logs that and changes nothing.
    const project::CompositionAssetPtr shot = FindComposition(Model(), m_composition);
    if (!shot) {
        qCWarning(lcLayerCommands) << "Insert Layer: the target composite shot is gone; nothing inserted";
        return;
    }
    shot->InsertLayer(std::size_t(m_index), m_layer);
    m_layer->SetParentComposition(shot);
    // An asset layer is also registered as an instance with its asset; Revert takes that
    // registration back, so the two must stay paired.
    if (m_layer->Type() == project::LayerType::AssetLayer) {
        const auto assetLayer = std::static_pointer_cast<project::AssetLayer>(m_layer);
        if (const project::AssetPtr asset = assetLayer->Asset(Model()->Document()->GetProject()->Assets()))
            media::AddAssetInstance(asset, assetLayer);
    }
    const QVariant value = QVariant::fromValue(m_layer);
    const kcore::KtID id = m_layer->ID();
    // Sent last, when the layer is in the shot and knows its parent. The ID and the value are
    // passed by address and live only until this function returns.
    common::SendCompositionModelChangeMessage(MainWindow(Model()), &m_composition,
                                              common::ModelChangeInserted, LayerType(m_layer), &id, &value);
}

void InsertLayerCmdEx::Revert() {
    const project::ProjectPtr project = Model()->Document() ? Model()->Document()->GetProject() : nullptr;
    // The shot is found through the layer's own parent and not through the stored ID, so the
    // parent must still be set when undo begins.
    const project::CompositionAssetPtr shot =
        project ? m_layer->ParentComposition(project->Assets()) : nullptr;
    if (!shot) {
        qCWarning(lcLayerCommands) << "Insert Layer: the layer's composite shot is gone; nothing removed";
        return;
    }
    shot->RemoveLayer(m_layer);
    if (m_layer->Type() == project::LayerType::AssetLayer) {
        const auto assetLayer = std::static_pointer_cast<project::AssetLayer>(m_layer);
        if (const project::AssetPtr asset = assetLayer->Asset(project->Assets()))
            media::RemoveAssetInstance(asset, assetLayer);
    }
    const kcore::KtID id = m_layer->ID();
    const kcore::KtID composition = shot->ID();
    common::SendCompositionModelChangeMessage(MainWindow(Model()), &composition, common::ModelChangeRemoved,
                                              LayerType(m_layer), &id, nullptr);
    // Cleared at the very end, after the shot has served for the removal and its ID for the
    // message.
    m_layer->ClearParentComposition();
}

// --- composite-shot models -----------------------------------------------------------------------

InsertCompositionModelCmd::InsertCompositionModelCmd(const CompositionModelPtr& model,
                                                     const project::AssetPtr& composition,
                                                     QUndoCommand* parent)
    : CompositionCommand(model,
                         ValidatedParent(
                             [&] {
                                 // The cast fails for a null pointer as well as for an asset of
                                 // another type, so one test covers both and the static cast
                                 // further down is valid.
                                 if (!std::dynamic_pointer_cast<project::CompositionAsset>(composition))
                                     throw std::logic_error("null pointer passed to command");
                             },
                             parent)),
      m_created(std::make_shared<CompositionModel>(
          model->Document(), std::static_pointer_cast<project::CompositionAsset>(composition))) {
    setText(AbstractCommand::tr("Insert Composite Shot model ('%1')")
                .arg(QString::fromStdWString(composition->Name())));
}

InsertCompositionModelCmd::~InsertCompositionModelCmd() = default;

// Announces the model made in the constructor and changes no project data. Each redo hands out the
// same model again, so whatever refers to it by pointer still matches.
void InsertCompositionModelCmd::Apply() {
    const kcore::KtID id = m_created->Composition()->ID();
    const QVariant value = QVariant::fromValue(m_created);
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeInserted,
                                   common::DataTypeCompositionModel, &id, &value);
}

// For a removal the ID is enough, so no value goes with the message.
void InsertCompositionModelCmd::Revert() {
    const kcore::KtID id = m_created->Composition()->ID();
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeRemoved,
                                   common::DataTypeCompositionModel, &id, nullptr);
}

// --- parent chains -------------------------------------------------------------------------------

bool IsInParentChain(const CompositionModelPtr& model, const kcore::KtID& layer, const kcore::KtID& start) {
    // Climbs from start through the parents. With C under B and B under A, looking for A from C
    // visits C, B, A and returns true. The start itself counts as part of the chain, and a null
    // start gives false at once.
    QSet<kcore::KtID> visited;
    for (kcore::KtID current = start; !current.IsNull();) {
        if (current == layer)
            return true;
        if (visited.contains(current))
            return true; // a loop already in the data: refuse rather than walk it for ever
        visited.insert(current);
        current = model->GetLayer(current)->ParentLayerID();
    }
    return false;
}

// --- insertion into the model's shot -------------------------------------------------------------

InsertLayerCmd::InsertLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                               unsigned index, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        if (!layer)
                                            throw std::logic_error("null pointer passed to command");
                                        // The index is unsigned, so only the upper end needs a
                                        // test; an index equal to the count appends.
                                        if (index > model->Composition()->Layers().Count())
                                            throw std::logic_error("insertion index out of range");
                                    },
                                    parent)),
      m_layer(layer), m_index(index) {
    setText(AbstractCommand::tr("Insert Layer"));
}

InsertLayerCmd::~InsertLayerCmd() = default;

CommonModel::Notification InsertLayerCmd::Notice() const {
    // Insertion, its withdrawal and removal all use this one description, so the model is told
    // about the same layer in the same terms each time.
    return CommonModel::Notification{LayerType(m_layer),
                                     m_layer->ID(),
                                     QVariant::fromValue(m_layer),
                                     common::DataFieldNone,
                                     {},
                                     kcore::KtID(),
                                     1};
}

void InsertLayerCmd::Apply() {
    // The parent is set before the layer goes in, so whoever is notified below finds a layer that
    // already knows its shot.
    m_layer->SetParentComposition(Model()->Composition());
    Model()->Composition()->InsertLayer(m_index, m_layer);
    try {
        Model()->PostInserted(Notice());
    } catch (...) {
        // A command that is not recorded leaves the shot, the model and its views as they were.
        Model()->Composition()->RemoveLayerAt(m_index);
        // The rollback keeps the order of Revert: out of the shot, then out of the model, and the
        // parent cleared last. The exception is then passed on, so the caller learns that nothing
        // was inserted.
        Model()->WithdrawFailedInsertion(Notice());
        m_layer->ClearParentComposition();
        throw;
    }
}

void InsertLayerCmd::Revert() {
    // Removing by index relies on undo order: commands pushed later have been undone by now, so
    // the layer at this index is the one that was inserted.
    Model()->Composition()->RemoveLayerAt(m_index);
    Model()->PostRemoved(Notice());
    m_layer->ClearParentComposition();
}

// --- assets --------------------------------------------------------------------------------------

InsertAssetCmd::InsertAssetCmd(const CompositionModelPtr& model, const project::AssetPtr& asset,
                               QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        if (!asset)
                                            throw std::logic_error("null pointer passed to command");
                                        if (!model->Document() || !model->Document()->GetProject())
                                            throw std::domain_error("no project");
                                        // The result is not used. The call is made here so that an
                                        // asset type it rejects fails at construction, before
                                        // Apply and Revert need the same mapping for their
                                        // messages.
                                        common::DataUtilities::AssetObjectType(std::uint32_t(asset->Type()));
                                    },
                                    parent)),
      m_asset(asset) {
    setText(AbstractCommand::tr("Insert Asset ('%1')").arg(QString::fromStdWString(asset->Name())));
    // A composite shot also needs a model of its own, so that insertion is added as a child and is
    // undone together with the asset.
    if (asset->Type() == project::AssetType::CompositionAsset)
        new InsertCompositionModelCmd(model, asset, this);
}

InsertAssetCmd::~InsertAssetCmd() = default;

void InsertAssetCmd::Apply() {
    project::AssetList& assets = Model()->Document()->GetProject()->Assets();
    // The asset enters two lists: the project's list of shared pointers and the bin, which gets
    // only a weak pointer. The command's own pointer keeps the asset alive while it is undone and
    // in neither list.
    assets.Mutate([this](project::AssetPtrList& all) { all.Append(m_asset); });
    assets.Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(m_asset));
    const kcore::KtID id = m_asset->ID();
    const QVariant value = QVariant::fromValue(m_asset);
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeInserted,
                                   common::DataUtilities::AssetObjectType(std::uint32_t(m_asset->Type())),
                                   &id, &value);
}

void InsertAssetCmd::Revert() {
    project::AssetList& assets = Model()->Document()->GetProject()->Assets();
    std::size_t index = 0;
    // The index is a position in the bin, not in the project's list. It is looked up before
    // anything is removed, so a failed search throws with both lists still intact.
    if (!assets.Bin().Assets().Find(media::FindAssetByIDWeak(m_asset->ID()), index))
        throw std::domain_error("Could not find asset index");
    assets.Mutate([this](project::AssetPtrList& all) { all.Remove(m_asset); });
    assets.Bin().RemoveAssetAt(index);
    const kcore::KtID id = m_asset->ID();
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeRemoved,
                                   common::DataUtilities::AssetObjectType(std::uint32_t(m_asset->Type())),
                                   &id, nullptr);
}

// --- layer settings dialogs ----------------------------------------------------------------------

EditCameraLayerCmd::EditCameraLayerCmd(const CompositionModelPtr& model, const project::CameraLayerPtr& layer,
                                       const common::CameraLayerInfo& info)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        if (!layer)
                                            throw std::logic_error("null pointer passed to command");
                                    },
                                    nullptr)),
      m_layer(layer) {
    setText(AbstractCommand::tr("Edit Camera Layer ('%1')").arg(QString::fromStdWString(info.name)));
    const kcore::KtID id = layer->ID();
    // Only fields that differ from the dialog's values get a child command; the name is compared
    // exactly and the clip distances with the relative tolerance.
    if (layer->Name() != info.name)
        new SetDataCmd(model, common::DataTypeCameraLayer, id, common::DataFieldLayerName,
                       QString::fromStdWString(info.name), 0, this);
    // The tolerance keeps a tiny rounding difference in the dialog's value from being recorded as
    // an edit.
    if (!FuzzyEqual(info.nearClip, layer->NearClip()))
        new SetDataCmd(model, common::DataTypeCameraLayer, id, common::DataFieldCameraNearClip,
                       QVariant(info.nearClip), 0, this);
    if (!FuzzyEqual(info.farClip, layer->FarClip()))
        new SetDataCmd(model, common::DataTypeCameraLayer, id, common::DataFieldCameraFarClip,
                       QVariant(info.farClip), 0, this);
}

EditCameraLayerCmd::~EditCameraLayerCmd() = default;

EditTextLayerCmd::EditTextLayerCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                   const common::TextLayerInfo& info)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        if (!layer)
                                            throw std::logic_error("null pointer passed to command");
                                    },
                                    nullptr)),
      m_layer(layer) {
    setText(AbstractCommand::tr("Edit Text Layer ('%1')").arg(QString::fromStdWString(layer->Name())));
    const kcore::KtID id = layer->ID();
    // The width is changed by moving MaxX while MinX stays: with MinX at 10, a width of 200 puts
    // MaxX at 210.
    if (!FuzzyEqual(info.width, layer->Width()))
        new SetDataCmd(model, common::DataTypeTextLayer, id, common::DataFieldTextMaxX,
                       QVariant(layer->MinX() + info.width), 0, this);
    // The height is changed from the other end, by moving MinY while MaxY stays: with MaxY at 50,
    // a height of 80 puts MinY at -30.
    if (!FuzzyEqual(info.height, layer->Height()))
        new SetDataCmd(model, common::DataTypeTextLayer, id, common::DataFieldTextMinY,
                       QVariant(layer->MaxY() - info.height), 0, this);
}

EditTextLayerCmd::~EditTextLayerCmd() = default;

} // namespace oxel::ui::composition
