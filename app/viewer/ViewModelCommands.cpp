/*
 * Carries out the viewer's edits to masks, path points, property values and plain fields so that
 * each can be undone. Constructors store the objects with the new and old state and set an undo
 * text; the project itself is changed in Apply and Revert. Every change is followed by a
 * notification through the view model, which names the object by type code and ID. Commands that
 * switch a flag or a property value send both directions through one Set or Write, so the write
 * and its notification cannot drift apart. The insert commands work as pairs of insert and remove
 * on the same object.
 */
#include <viewer/ViewModelCommands.h>

#include <viewer/AbstractViewModel.h>

#include <model/CodedObjects.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>
#include <model/TreeItem.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QObject>

#include <cstdio>
#include <stdexcept>

namespace oxel::ui::viewer {

namespace {

// Called from the constructors of both property commands, so a bad key fails before there is a
// command to push. Apply and Revert rely on this and use the key without testing it again.
void RequireProperty(int dataType, const QVariant& object, const std::string& key) {
    if (!common::DataUtilities::GetPropertyManager(common::DataType(dataType), object)
             .HasProperty(key.c_str()))
        throw std::domain_error("Property key does not exist");
}

QString MaskName(const project::MaskPtr& mask) {
    return QString::fromStdWString(mask->Name());
}

} // namespace

// The command shares ownership of the view model, so one that waits on the undo stack keeps it
// alive and a late undo can still notify.
ViewModelCmd::ViewModelCmd(const std::shared_ptr<AbstractViewModel>& viewModel, QUndoCommand* parent)
    : AbstractCommand(parent), m_viewModel(viewModel) {}

ViewModelCmd::~ViewModelCmd() = default;

// --- masks and path points -----------------------------------------------------------------------

InsertMaskCmd::InsertMaskCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                             const project::LayerPtr& layer, const project::MaskPtr& mask, int index,
                             QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_layer(layer), m_mask(mask), m_index(index) {
    // The mask's name is copied into the text here; renaming the mask later does not change the
    // entry.
    setText(tr("Insert Mask ('%1')").arg(MaskName(mask)));
}

InsertMaskCmd::~InsertMaskCmd() = default;

void InsertMaskCmd::Apply() {
    // The mask is in the list and knows its layer before the notification goes out, so an observer
    // that reacts to the insertion finds both. The index must not be negative: the cast would turn
    // -1 into the largest size_t.
    common::DataUtilities::InsertLayerMask(m_layer, std::size_t(m_index), m_mask);
    m_mask->SetParentLayerID(m_layer->ID());
    ViewModel()->NotifyInserted(common::DataTypeMask, m_mask->ID(), QVariant::fromValue(m_mask));
}

void InsertMaskCmd::Revert() {
    // Removal goes by the mask and not by its position, so the stored index matters for Apply
    // alone.
    common::DataUtilities::RemoveLayerMask(m_layer, m_mask);
    // The observers still find the mask under its layer while they hear of its removal.
    ViewModel()->NotifyRemoved(common::DataTypeMask, m_mask->ID());
    m_mask->ClearParentLayerID();
}

InsertPathPointCmd::InsertPathPointCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                       const project::MaskPtr& mask, const project::PathPointPtr& point,
                                       int index, QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_mask(mask), m_point(point), m_index(index) {
    setText(tr("Insert Path Point for ('%1')").arg(MaskName(mask)));
}

InsertPathPointCmd::~InsertPathPointCmd() = default;

void InsertPathPointCmd::Apply() {
    // The point is inserted inside EditPath's callback and the notification waits until that call
    // has returned, so observers are not called in the middle of the edit. As with masks, the
    // index must be zero or more.
    m_mask->EditPath([&](auto& path) { path.Points().Insert(std::size_t(m_index), m_point); });
    ViewModel()->NotifyInserted(common::DataTypePathPoint, m_point->ID(), QVariant::fromValue(m_point));
}

void InsertPathPointCmd::Revert() {
    // The command still holds the point, so a redo inserts this same object again and not a copy.
    m_mask->EditPath([&](auto& path) { path.Points().Remove(m_point); });
    ViewModel()->NotifyRemoved(common::DataTypePathPoint, m_point->ID());
}

MotionPathSetClosedCmd::MotionPathSetClosedCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                               const project::MaskPtr& mask, bool closed,
                                               QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_mask(mask), m_newClosed(closed),
      m_oldClosed(mask->Path().IsClosed()) {
    setText(tr("Convert path closed type"));
}

MotionPathSetClosedCmd::~MotionPathSetClosedCmd() = default;

void MotionPathSetClosedCmd::Apply() {
    Set(m_newClosed);
}

void MotionPathSetClosedCmd::Revert() {
    Set(m_oldClosed);
}

// The notification carries the path's own ID and type, not the mask's. Nothing is skipped when the
// flag does not change: closing a path that is closed already stores true twice, and undo writes
// true and notifies again.
void MotionPathSetClosedCmd::Set(bool closed) {
    m_mask->EditPath([&](auto& path) { path.SetClosed(closed); });
    ViewModel()->NotifyDataChanged(common::DataTypeMotionPath, m_mask->Path().ID(),
                                   common::DataFieldPathClosed, 1);
}

// The old flag is read from the point here, so the command has to be made before the point is
// changed, and the point must not be null.
SetPathPointLockedCmd::SetPathPointLockedCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                             const project::PathPointPtr& point, bool locked,
                                             QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_point(point), m_newLocked(locked), m_oldLocked(point->IsLocked()) {
    setText(tr("Convert Path Point Locked"));
}

SetPathPointLockedCmd::~SetPathPointLockedCmd() = default;

void SetPathPointLockedCmd::Apply() {
    Set(m_newLocked);
}

void SetPathPointLockedCmd::Revert() {
    Set(m_oldLocked);
}

void SetPathPointLockedCmd::Set(bool locked) {
    m_point->SetLocked(locked);
    ViewModel()->NotifyDataChanged(common::DataTypePathPoint, m_point->ID(), common::DataFieldPathPointLocked,
                                   1);
}

SetPathPointLinearCmd::SetPathPointLinearCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                             const project::PathPointPtr& point, const project::MaskPtr& mask,
                                             int layerTime, bool linear, QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_point(point), m_mask(mask), m_newLinear(linear),
      m_oldLinear(point->IsLinear()), m_layerTime(layerTime) {
    setText(tr("Convert Path Point type"));
}

SetPathPointLinearCmd::~SetPathPointLinearCmd() = default;

void SetPathPointLinearCmd::Apply() {
    Set(m_newLinear);
}

void SetPathPointLinearCmd::Revert() {
    Set(m_oldLinear);
}

// Works like the locked command, but reports the linear field, which lets observers tell the two
// changes to a point apart.
void SetPathPointLinearCmd::Set(bool linear) {
    m_point->SetLinear(linear);
    ViewModel()->NotifyDataChanged(common::DataTypePathPoint, m_point->ID(), common::DataFieldPathPointLinear,
                                   1);
}

// --- property values -----------------------------------------------------------------------------

SetKeyFrameValueCmd::SetKeyFrameValueCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                         const std::string& key, int controlType, const QString& displayName,
                                         const kcore::KtID& keyFrame, int dataType, const QVariant& object,
                                         const QVariant& newValue, const QVariant& oldValue,
                                         QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_key(key), m_controlType(controlType), m_displayName(displayName),
      m_keyFrame(keyFrame), m_dataType(dataType), m_object(object), m_newValue(newValue),
      m_oldValue(oldValue) {
    RequireProperty(dataType, object, key);
    setText(tr("Set Key Frame Data"));
}

SetKeyFrameValueCmd::~SetKeyFrameValueCmd() = default;

void SetKeyFrameValueCmd::Apply() {
    // Each Apply replaces the text with one that shows the value written. Revert drops the
    // returned text on purpose of the same entry: it goes on describing the new value while it
    // waits for a redo.
    setText(Write(m_newValue));
}

void SetKeyFrameValueCmd::Revert() {
    Write(m_oldValue);
}

QString SetKeyFrameValueCmd::Write(const QVariant& value) {
    const common::DataType type = common::DataType(m_dataType);
    // The manager is looked up from the stored object on each call, so the command holds no
    // reference that could go stale between undo and redo.
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(type, m_object);
    const project::KeyFrameList& keyFrames = manager.KeyFrames(m_key.c_str());
    // Someone else removed the key frame: an exception here would escape the undo stack.
    if (!keyFrames.Exists(m_keyFrame)) {
        std::printf(
            "Set Key Frame Data: the key frame of \"%s\" does not exist any more; nothing was written.\n",
            m_key.c_str());
        // Flushed so that the message appears at once even when stdout is buffered.
        std::fflush(stdout);
        // Handing back the present text makes the setText in Apply change nothing. No notification
        // is sent, since no data changed.
        return text();
    }
    QString valueText;
    // The control code decides how the variant is converted. The same call fills valueText, which
    // ends up in the undo text: the display name "Opacity" with the value text "50" gives "Set
    // Opacity (50)".
    const project::PropertyValue converted = common::DataUtilities::VariantToPropertyValue(
        common::TreeItem::Control(m_controlType), value, valueText);
    manager.EditKeyFrame(m_key.c_str(), m_keyFrame,
                         [&converted](project::KeyFrame& k) { k.SetValue(converted); });
    ViewModel()->NotifyPropertyChanged(type, common::DataUtilities::GetObjectId(type, m_object),
                                       m_key.c_str(), m_keyFrame, common::DataFieldKeyFrameData, 1);
    return tr("Set %1 (%2)").arg(m_displayName, valueText);
}

SetStaticValueCmd::SetStaticValueCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType,
                                     const QVariant& object, int controlType, const std::string& key,
                                     const QVariant& newValue, const QVariant& oldValue, QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_dataType(dataType), m_object(object), m_controlType(controlType),
      m_key(key), m_newValue(newValue), m_oldValue(oldValue) {
    // Write does no key check of its own and depends on this one.
    RequireProperty(dataType, object, key);
    setText(tr("Set Static Property Data"));
}

SetStaticValueCmd::~SetStaticValueCmd() = default;

void SetStaticValueCmd::Apply() {
    setText(Write(m_newValue));
}

void SetStaticValueCmd::Revert() {
    Write(m_oldValue);
}

QString SetStaticValueCmd::Write(const QVariant& value) {
    const common::DataType type = common::DataType(m_dataType);
    const QString valueText = common::DataUtilities::SetPropertyStaticValue(
        common::DataUtilities::GetPropertyManager(type, m_object), common::TreeItem::Control(m_controlType),
        m_key, value);
    // An empty key frame ID and DataFieldNone stand where the key frame command passes its key
    // frame and field, so observers can tell a static write from a key frame write.
    ViewModel()->NotifyPropertyChanged(type, common::DataUtilities::GetObjectId(type, m_object),
                                       m_key.c_str(), kcore::KtID(), common::DataFieldNone, 1);
    return QObject::tr("Set %1 %2 (%3)")
        .arg(common::DataUtilities::ObjectTypeName(type), m_displayName, valueText);
}

// --- fields --------------------------------------------------------------------------------------

SetDataCmd::SetDataCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType, int field,
                       const QVariant& object, const QVariant& newValue, const QVariant& oldValue,
                       QUndoCommand* parent)
    : ViewModelCmd(viewModel, parent), m_dataType(dataType),
      m_id(common::DataUtilities::GetObjectId(common::DataType(dataType), object)), m_field(field),
      m_object(object), m_newValue(newValue), m_oldValue(oldValue) {
    // A provisional text, such as "SetData(5)" for the value 5; Apply replaces it with the one
    // SetFieldValue returns.
    setText(QStringLiteral("SetData(%1)").arg(newValue.toString()));
}

// Make the command while the field still holds the value that undo should bring back: it is read
// in the argument list, before the other constructor runs. If the field has been changed already,
// use the overload that takes the old value.
SetDataCmd::SetDataCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType, int field,
                       const QVariant& object, const QVariant& newValue, QUndoCommand* parent)
    : SetDataCmd(
          viewModel, dataType, field, object, newValue,
          common::DataUtilities::GetFieldValue(common::DataType(dataType), object, common::DataField(field)),
          parent) {
    setText(tr("SetData(%1)").arg(newValue.toString()));
}

SetDataCmd::~SetDataCmd() = default;

void SetDataCmd::Apply() {
    const common::DataType type = common::DataType(m_dataType);
    setText(common::DataUtilities::SetFieldValue(type, m_object, common::DataField(m_field), m_newValue));
    ViewModel()->NotifyDataChanged(type, m_id, m_field, 1);
}

// The text returned for the old value is dropped, so the entry keeps the wording from Apply. The
// notification names the field but not its value, the same as in Apply, so observers have to read
// the field again.
void SetDataCmd::Revert() {
    const common::DataType type = common::DataType(m_dataType);
    common::DataUtilities::SetFieldValue(type, m_object, common::DataField(m_field), m_oldValue);
    ViewModel()->NotifyDataChanged(type, m_id, m_field, 1);
}

} // namespace oxel::ui::viewer
