/*
 * Carries out undoable edits of a composition: one field of an object, one static property value,
 * or the parent of a layer. Each command settles its target and the value to restore while it is
 * being constructed, so a bad argument throws before the command is attached to a parent command.
 * Apply writes the new value and Revert the old one, and both then notify the model. Since the old
 * value is read at construction unless the caller supplies it, a command that reads it must be
 * created before the object is changed.
 */
#include <composition/PropertyDataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>

#include <project/ParentHelper.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace oxel::ui::composition {
namespace {} // namespace

// --- SetDataCmd ---------------------------------------------------------------------------------

struct SetDataCmd::Target {
    int type;
    // Resolved once, at construction; undo and redo write through this variant and do not look the
    // object up again.
    QVariant object;
    // Used for the change notice only; the write itself goes through the object.
    kcore::KtID id;
    int field;
};

// For the composition asset the id plays no part in the lookup, as the model's own composition is
// taken; the id is still kept for the notice.
SetDataCmd::Target SetDataCmd::Resolve(const CompositionModelPtr& model, int type, const kcore::KtID& id,
                                       int field) {
    Target target{type, {}, id, field};
    target.object = type == common::DataTypeCompositionAsset ? QVariant::fromValue(model->Composition())
                                                             : model->ObjectAsVariant(id);
    return target;
}

SetDataCmd::SetDataCmd(const CompositionModelPtr& model, int type, const kcore::KtID& id, int field,
                       const QVariant& newValue, int options, QUndoCommand* parent)
    : SetDataCmd(model, Resolve(model, type, id, field), newValue, QVariant(), options, true, parent) {}

// For a caller that has already changed the field, as in a live preview. If a preview took it from
// 10 to 25, passing 25 as new and 10 as old makes undo return to 10, while the constructor above
// would read 25 as the old value.
SetDataCmd::SetDataCmd(const CompositionModelPtr& model, int type, const kcore::KtID& id, int field,
                       const QVariant& newValue, const QVariant& oldValue, int options, QUndoCommand* parent)
    : SetDataCmd(model, Resolve(model, type, id, field), newValue, oldValue, options, false, parent) {}

// The base class is initialised before the members, so the check runs first and the later read of
// the old value repeats one that has already succeeded. The translated flag also selects the
// source of the old value: true reads it from the object, false takes the caller's.
SetDataCmd::SetDataCmd(const CompositionModelPtr& model, const Target& target, const QVariant& newValue,
                       const QVariant& oldValue, int options, bool translated, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        // Reading the field checks that the pair is one the data
                                        // utilities write, before the command joins anything.
                                        common::DataUtilities::GetFieldValue(
                                            DataType(target.type), target.object, DataField(target.field));
                                    },
                                    parent)),
      m_type(target.type), m_object(target.object), m_id(target.id), m_field(target.field),
      m_newValue(newValue),
      m_oldValue(translated ? common::DataUtilities::GetFieldValue(DataType(target.type), target.object,
                                                                   DataField(target.field))
                            : oldValue),
      m_options(options) {
    // A provisional text; Apply replaces it with the one that the write returns.
    setText(translated ? AbstractCommand::tr("SetData(%1)").arg(newValue.toString())
                       : QStringLiteral("SetData(%1)").arg(newValue.toString()));
}

SetDataCmd::~SetDataCmd() = default;

void SetDataCmd::Apply() {
    setText(common::DataUtilities::SetFieldValue(DataType(m_type), m_object, DataField(m_field), m_newValue));
    // Suppresses the notice, not the write, and for one Apply only. The bit is cleared here, so
    // after a silent first run both the undo and the following redo notify.
    if (m_options & OptionSilentOnce) {
        m_options &= ~OptionSilentOnce;
        return;
    }
    Model()->NotifyDataChanged(DataType(m_type), m_id, DataField(m_field), 1, QVariant());
}

void SetDataCmd::Revert() {
    // The returned text is dropped, so the command keeps describing the change and not its
    // reversal.
    common::DataUtilities::SetFieldValue(DataType(m_type), m_object, DataField(m_field), m_oldValue);
    Model()->NotifyDataChanged(DataType(m_type), m_id, DataField(m_field), 1, QVariant());
}

namespace {

// Equal to the last bit: the value's own equality lets points differ a little, and a value typed
// that close to the one held must still be stored.
struct ExactlyEqual : boost::static_visitor<bool> {
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        // Values of different types are never equal, even an int 1 and a float 1.0. The test has
        // to be if constexpr: the branches below would otherwise be compiled for mixed pairs too,
        // where == may not exist and memcmp would take the size of only one side.
        if constexpr (!std::is_same_v<A, B>)
            return false;
        else if constexpr (std::is_arithmetic_v<A>)
            return a == b;
        else if constexpr (std::is_trivially_copyable_v<A>)
            return std::memcmp(&a, &b, sizeof(A)) == 0;
        else
            return a == b;
    }
};

} // namespace

bool IdenticalValues(const project::PropertyValue& a, const project::PropertyValue& b) {
    return boost::apply_visitor(ExactlyEqual(), a, b);
}

// --- SetStaticPropertyDataCmd -------------------------------------------------------------------

struct SetStaticPropertyDataCmd::Spec {
    int type;
    QVariant object;
    // Decides how the variant is converted to and from the property's stored value, so it must
    // suit the key.
    int controlType;
    std::string key;
    // Used only in the command's text; the key is what finds the property.
    QString name;
    QVariant newValue;
    QVariant oldValue;
    QString text;
};

namespace {

// The manager of the object, which must hold the key.
project::PropertyManager& ManagerWithKey(int type, const QVariant& object, const std::string& key) {
    // Returns a reference to the object's own manager, so a write through it changes the object
    // directly.
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(DataType(type), object);
    if (!manager.HasProperty(key.c_str()))
        throw std::invalid_argument("unknown property");
    return manager;
}

} // namespace

SetStaticPropertyDataCmd::Spec SetStaticPropertyDataCmd::FromRow(const CompositionModelPtr&,
                                                                 const common::TreeItemPtr& row, int type,
                                                                 const QVariant& object,
                                                                 const QVariant& newValue,
                                                                 const QVariant* oldValue) {
    // Must come before row->Key() is called; a missing row is reported just like a key that the
    // object lacks.
    if (!row)
        throw std::invalid_argument("unknown property");
    project::PropertyManager& manager = ManagerWithKey(type, object, row->Key());
    Spec spec{type, object, row->ControlType(), row->Key(), row->Name(), newValue, {}, {}};
    // A null pointer means that the current value is read. A pointer to an invalid QVariant still
    // counts as a supplied old value and is stored as it is.
    spec.oldValue =
        oldValue ? *oldValue
                 : common::DataUtilities::GetPropertyStaticValue(manager, row->ControlType(), row->Key());
    spec.text = QObject::tr("SetDataProperty(%1->%2)").arg(spec.oldValue.toString(), newValue.toString());
    return spec;
}

SetStaticPropertyDataCmd::Spec SetStaticPropertyDataCmd::FromKey(const CompositionModelPtr& model, int type,
                                                                 const QVariant& object, int controlType,
                                                                 const std::string& key,
                                                                 const QVariant& newValue,
                                                                 const QVariant* oldValue) {
    // Checked before the row is looked up, since the row serves only for the name and its absence
    // is no error.
    project::PropertyManager& manager = ManagerWithKey(type, object, key);
    const common::TreeItemPtr row =
        model->PropertyItem(common::DataUtilities::GetObjectId(DataType(type), object), key);
    // An item of type DataTypeNone stands for no row found, and the raw key then serves as the
    // name.
    const QString name =
        row->ObjectType() == common::DataTypeNone ? QString::fromStdString(key) : row->Name();
    Spec spec{type, object, controlType, key, name, newValue, {}, {}};
    spec.oldValue = oldValue ? *oldValue
                             : common::DataUtilities::GetPropertyStaticValue(
                                   manager, common::TreeItem::Control(controlType), key);
    spec.text = QObject::tr("SetDataProperty (%1->%2)").arg(spec.oldValue.toString(), newValue.toString());
    return spec;
}

SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const CompositionModelPtr& model,
                                                   const common::TreeItemPtr& row, int type,
                                                   const QVariant& object, const QVariant& newValue,
                                                   QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, FromRow(model, row, type, object, newValue, nullptr), parent) {}

// The address of oldValue is needed only during this call; FromRow copies the value into the spec.
SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const CompositionModelPtr& model,
                                                   const common::TreeItemPtr& row, int type,
                                                   const QVariant& object, const QVariant& newValue,
                                                   const QVariant& oldValue, QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, FromRow(model, row, type, object, newValue, &oldValue), parent) {}

SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const CompositionModelPtr& model, int type,
                                                   const QVariant& object, int controlType,
                                                   const std::string& key, const QVariant& newValue,
                                                   QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, FromKey(model, type, object, controlType, key, newValue, nullptr),
                               parent) {}

SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const CompositionModelPtr& model, int type,
                                                   const QVariant& object, int controlType,
                                                   const std::string& key, const QVariant& newValue,
                                                   const QVariant& oldValue, QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, FromKey(model, type, object, controlType, key, newValue, &oldValue),
                               parent) {}

// The parent is passed on without a ValidatedParent check, because building the spec has already
// done the throwing checks by the time this constructor is entered.
SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const CompositionModelPtr& model, const Spec& spec,
                                                   QUndoCommand* parent)
    : CompositionCommand(model, parent), m_type(spec.type), m_object(spec.object),
      m_controlType(spec.controlType), m_key(spec.key), m_name(spec.name), m_newValue(spec.newValue),
      m_oldValue(spec.oldValue) {
    setText(spec.text);
}

SetStaticPropertyDataCmd::~SetStaticPropertyDataCmd() = default;

namespace {

// Whether the manager holds that value already, as a write of it would store it.
bool Holds(project::PropertyManager& manager, common::TreeItem::Control control, const std::string& key,
           const QVariant& value) {
    // A linked scale is two values, and a byte is stored narrowed: those are written always.
    if (control == common::TreeItem::ControlScaleLinked || !manager.HasProperty(key.c_str()))
        return false;
    // The conversion also yields a display text, which is of no use here; Write converts once more
    // to obtain it.
    QString text;
    const project::PropertyValue converted =
        common::DataUtilities::VariantToPropertyValue(control, value, text);
    return IdenticalValues(manager.StaticValue(key.c_str()), converted);
}

} // namespace

QString SetStaticPropertyDataCmd::Write(const QVariant& value) {
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(DataType(m_type), m_object);
    const auto control = common::TreeItem::Control(m_controlType);
    // A drag has set its last value before its release pushes this command: written again, it
    // would raise the document's revisions for nothing, and the picture of that value, rendering
    // or drawn, would count as stale.
    QString shown;
    // With 10 as old value and a drag that ended at 40, the first Apply finds 40 held and only
    // fetches the text. Undo then writes 10, and redo, finding 10, really writes 40.
    if (Holds(manager, control, m_key, value))
        common::DataUtilities::VariantToPropertyValue(control, value, shown);
    else
        shown = common::DataUtilities::SetPropertyStaticValue(manager, control, m_key, value);
    // Sent in both branches, so listeners hear of the command even when nothing had to be stored.
    Model()->NotifyPropertyChanged(DataType(m_type),
                                   common::DataUtilities::GetObjectId(DataType(m_type), m_object), m_key,
                                   kcore::KtID(), common::DataFieldNone, 1);
    return QObject::tr("Set %1 %2 (%3)")
        .arg(common::DataUtilities::ObjectTypeName(DataType(m_type)), m_name, shown);
}

void SetStaticPropertyDataCmd::Apply() {
    setText(Write(m_newValue));
}

void SetStaticPropertyDataCmd::Revert() {
    // Write's text is ignored here, leaving the one set by Apply in place.
    Write(m_oldValue);
}

// --- SetParentLayerCmd --------------------------------------------------------------------------

namespace {

// The playhead's offset from the layer's start, in milliseconds, cut toward zero. At 40 ms per
// frame, playhead 30 and start 5 give 1000; at 41.7 ms, playhead 0 and start 3 give -125. It is
// negative when the layer starts after the playhead.
int ReparentTime(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    const project::CompositionAssetPtr shot = model->Composition();
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(shot->Settings().FrameRate());
    return int(std::trunc(double(shot->CurrentTimeIndicator() - layer->StartFrame()) * msPerFrame));
}

// Null when the layer has no parent, and also when the model has no project to search; undo then
// removes the parent.
project::LayerPtr CurrentParent(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    const project::ProjectPtr project = model->Project();
    return layer->HasParentLayer() && project ? layer->ParentLayer(project->Assets()) : project::LayerPtr();
}

} // namespace

SetParentLayerCmd::SetParentLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                     const project::LayerPtr& parentLayer, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        // Has to throw before the member initialisers run, since
                                        // ReparentTime and CurrentParent both dereference the
                                        // layer.
                                        if (!layer)
                                            throw std::invalid_argument("no layer");
                                    },
                                    parent)),
      m_time(ReparentTime(model, layer)), m_layer(layer), m_newParent(parentLayer),
      m_oldParent(CurrentParent(model, layer)) {
    setText(
        parentLayer
            ? AbstractCommand::tr("Set Parent Layer ('%1')").arg(QString::fromStdWString(parentLayer->Name()))
            : AbstractCommand::tr("Set Parent Layer('<None>')"));
}

SetParentLayerCmd::~SetParentLayerCmd() = default;

void SetParentLayerCmd::Apply() {
    Set(m_newParent);
}

void SetParentLayerCmd::Revert() {
    Set(m_oldParent);
}

// Shared by both directions, with null meaning no parent. The time was fixed at construction, so
// moving the playhead between undo and redo does not alter the time passed to the helper.
void SetParentLayerCmd::Set(const project::LayerPtr& parentLayer) {
    const CompositionModelPtr& model = Model();
    const project::ProjectPtr project = model->Project();
    if (parentLayer)
        project::ParentHelper::Parent(project, m_time, parentLayer, m_layer);
    else
        project::ParentHelper::RemoveParent(project, m_time, m_layer);
    const DataType type = common::DataUtilities::LayerObjectType(std::uint32_t(m_layer->Type()));
    model->NotifyDataChanged(type, m_layer->ID(), common::DataFieldLayerParent, 1, QVariant());
    const project::PropertyManager& manager = m_layer->Animation();
    // The transform properties are announced along with the parent field, so that views showing
    // them refresh after the reparenting.
    for (const char* key : {project::keys::kPosition, project::keys::kOrientation, project::keys::kRotationZ,
                            project::keys::kScale}) {
        // Skips a transform property that this layer lacks, so the calls below ask only about keys
        // the manager holds.
        if (!manager.HasProperty(key))
            continue;
        // One notice for a static property, otherwise one per key frame location: five locations
        // give five identical notices, and an animated property without locations gives none.
        const std::size_t count = manager.IsStatic(key) ? 1 : manager.KeyFrames(key).Locations().size();
        for (std::size_t i = 0; i < count; ++i)
            model->NotifyPropertyChanged(type, m_layer->ID(), key, kcore::KtID(), common::DataFieldNone, 1);
    }
}

} // namespace oxel::ui::composition
