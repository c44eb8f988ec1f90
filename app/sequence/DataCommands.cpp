/*
 * Undo commands that each change one value of a sequence object: a plain field, or the static
 * value of a property. Both keep the old and the new value, and Apply and Revert pass one or the
 * other to a shared Write, which stores it and then notifies the sequence model. The old value is
 * read during construction unless the caller supplies it, so a command without one must be made
 * before the value changes. The field command finds its object again by ID at every write, while
 * the property command keeps the object it was given.
 */
#include <sequence/DataCommands.h>

#include <model/CodedObjects.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>
#include <model/SequenceMetaTypes.h>

#include <stdexcept>

namespace oxel::ui::sequence {

using common::DataField;
using common::DataType;

// --- plain fields --------------------------------------------------------------------------------

QVariant SetDataCmd::LookUpObject(const SequenceModelPtr& model, DataType type, const kcore::KtID& id) {
    // The type decides both which lookup is used and which pointer type the variant holds, and the
    // field functions are given that same type along with it.
    switch (type) {
    case common::DataTypeSequence:
        // There is one editor sequence, so the ID is not looked at in this case.
        return QVariant::fromValue(model->GetEditorSequence());
    case common::DataTypeVideoTrack:
        // An ID that belongs to another kind of track gives a null pointer, though the variant
        // still has the video track's pointer type. The other casts below work alike.
        return QVariant::fromValue(std::dynamic_pointer_cast<project::VideoTrack>(model->GetTrack(id)));
    case common::DataTypeAudioTrack:
        return QVariant::fromValue(std::dynamic_pointer_cast<project::AudioTrack>(model->GetTrack(id)));
    case common::DataTypeVisualObject:
        return QVariant::fromValue(
            std::dynamic_pointer_cast<project::VisualObject>(model->GetSequenceObject(id)));
    case common::DataTypeAudioObject:
        return QVariant::fromValue(
            std::dynamic_pointer_cast<project::AudioObject>(model->GetSequenceObject(id)));
    case common::DataTypeTransition:
        return QVariant::fromValue(model->GetTransition(id));
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return QVariant::fromValue(model->GetEffect(id));
    default:
        throw std::domain_error("Unknown type");
    }
}

SetDataCmd::SetDataCmd(const SequenceModelPtr& model, DataType type, const kcore::KtID& id, DataField field,
                       const QVariant& newValue, QUndoCommand* parent)
    // The old value is read before the base joins the open transaction, so a failed read leaves it.
    : SetDataCmd(model, type, id, field, newValue,
                 common::DataUtilities::GetFieldValue(type, LookUpObject(model, type, id), field), parent,
                 0) {
    // A provisional text, shown only until the first Apply replaces it with the one SetFieldValue
    // returns.
    setText(tr("SetData(%1)").arg(newValue.toString()));
}

// Takes the old value as given and reads nothing, so an unknown type is not noticed here but at
// the first write, when LookUpObject throws.
SetDataCmd::SetDataCmd(const SequenceModelPtr& model, DataType type, const kcore::KtID& id, DataField field,
                       const QVariant& newValue, const QVariant& oldValue, QUndoCommand* parent)
    : SetDataCmd(model, type, id, field, newValue, oldValue, parent, 0) {
    setText(QStringLiteral("SetData(%1)").arg(newValue.toString()));
}

// The unnamed int only sets this constructor apart from the public one, whose parameters are
// otherwise the same. Both public constructors end here.
SetDataCmd::SetDataCmd(const SequenceModelPtr& model, DataType type, const kcore::KtID& id, DataField field,
                       const QVariant& newValue, const QVariant& oldValue, QUndoCommand* parent, int)
    : SequenceModelCmd(model, parent), m_type(type), m_id(id), m_field(field), m_newValue(newValue),
      m_oldValue(oldValue) {}

SetDataCmd::~SetDataCmd() = default;

void SetDataCmd::Write(const QVariant& value, bool keepText) {
    // Looking the object up at each write lets the command work after another undo or redo has put
    // a different instance with this ID in place.
    const QString text =
        common::DataUtilities::SetFieldValue(m_type, LookUpObject(Model(), m_type, m_id), m_field, value);
    // An undo keeps the text, so the entry goes on describing the edit that a redo would make. For
    // a change from 5 to 8, Apply takes the text for 8, and Revert writes 5 but drops the text for
    // 5.
    if (!keepText)
        setText(text);
    // Comes after the write, so that listeners who read the field get the new value.
    Model()->NotifyDataChanged(m_type, m_id, m_field, 1, QVariant());
}

void SetDataCmd::Apply() {
    Write(m_newValue, false);
}

void SetDataCmd::Revert() {
    Write(m_oldValue, true);
}

// --- static property values ----------------------------------------------------------------------

struct SetStaticPropertyDataCmd::Target {
    // Gathers all that is derived from the object before the base is constructed. It is built as
    // an argument of the delegated constructor, so a failed read throws before the command joins
    // an open transaction.
    DataType type;
    QVariant object;
    kcore::KtID id;
    int controlType;
    std::string key;
    QString name;
    QVariant oldValue;

    // A null old value asks for the current one to be read from the object.
    Target(const SequenceModelPtr& model, DataType t, const QVariant& o, int control, const std::string& k,
           const QVariant* old)
        : type(t), object(o), id(common::DataUtilities::GetObjectId(t, o)), controlType(control), key(k) {
        const TreeItemPtr row = model->PropertyItem(id, key);
        // The name is only for the command's text. A property without a row, or whose row has no
        // object type, goes by its key.
        name = row && row->ObjectType() != common::DataTypeNone ? row->Name() : QString::fromStdString(key);
        // With a supplied old value the property manager is not consulted at all here.
        oldValue = old ? *old
                       : common::DataUtilities::GetPropertyStaticValue(
                             common::DataUtilities::GetPropertyManager(type, object),
                             common::TreeItem::Control(controlType), key);
    }
};

SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const SequenceModelPtr& model, DataType type,
                                                   const QVariant& object, int controlType,
                                                   const std::string& key, const QVariant& newValue,
                                                   QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, Target(model, type, object, controlType, key, nullptr), newValue,
                               parent) {}

SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const SequenceModelPtr& model, DataType type,
                                                   const QVariant& object, int controlType,
                                                   const std::string& key, const QVariant& newValue,
                                                   const QVariant& oldValue, QUndoCommand* parent)
    : SetStaticPropertyDataCmd(model, Target(model, type, object, controlType, key, &oldValue), newValue,
                               parent) {}

// The target lives only for the length of this call, so its parts are copied into the members.
SetStaticPropertyDataCmd::SetStaticPropertyDataCmd(const SequenceModelPtr& model, const Target& target,
                                                   const QVariant& newValue, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_type(target.type), m_object(target.object), m_id(target.id),
      m_controlType(target.controlType), m_key(target.key), m_propertyName(target.name), m_newValue(newValue),
      m_oldValue(target.oldValue) {
    // Stands until the first Apply; a change from 5 to 8 reads "SetDataProperty (5->8)".
    setText(QObject::tr("SetDataProperty (%1->%2)").arg(m_oldValue.toString(), m_newValue.toString()));
}

SetStaticPropertyDataCmd::~SetStaticPropertyDataCmd() = default;

QString SetStaticPropertyDataCmd::Write(const QVariant& value) {
    // The manager is fetched from the object at every write and not stored, so the command holds
    // no pointer to it between undo and redo.
    const QString valueText = common::DataUtilities::SetPropertyStaticValue(
        common::DataUtilities::GetPropertyManager(m_type, m_object), common::TreeItem::Control(m_controlType),
        m_key, value);
    Model()->NotifyPropertyChanged(m_type, m_id, m_key, kcore::KtID(), common::DataFieldNone, 1);
    // Returns the text and leaves it to the caller whether to use it. One arg call fills all three
    // places, so a "%1" within a name or value stays as it is.
    return QObject::tr("Set %1 %2 (%3)")
        .arg(common::DataUtilities::ObjectTypeName(m_type), m_propertyName, valueText);
}

void SetStaticPropertyDataCmd::Apply() {
    setText(Write(m_newValue));
}

void SetStaticPropertyDataCmd::Revert() {
    // The returned text is dropped, so the entry keeps describing the new value while it waits to
    // be redone.
    Write(m_oldValue);
}

} // namespace oxel::ui::sequence
