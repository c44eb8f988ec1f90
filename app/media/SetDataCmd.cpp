/*
 * Changes one field of a bin folder or asset as an undoable step. The public constructors look the
 * object up and read its field while computing the argument for the private constructor, so an
 * exception leaves before the base command is built. Apply and Revert then write the new or the
 * old value into that same held object and announce the change through the model.
 */
#include <media/SetDataCmd.h>

#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/SolidAsset.h>

namespace oxel::ui::media {

using namespace oxel::ui::common;

// Carries the lookup's results from a public constructor's lambda to the private constructor,
// which needs them all at once to fill the members.
struct SetDataCmd::Checked {
    DataType type;
    kcore::KtID id;
    QVariant object;
    QVariant oldValue;
};

QVariant SetDataCmd::LookUpObject(const MediaModelPtr& model, DataType type, const kcore::KtID& id) {
    // Both the model and its project must exist; neither is tested here.
    project::AssetList& assets = model->Project()->Assets();
    switch (type) {
    case DataTypeBinFolder:
        return QVariant::fromValue(assets.Bin().FindFolderByID(id));
    case DataTypeMediaAsset:
        return QVariant::fromValue(std::dynamic_pointer_cast<project::MediaAsset>(assets.GetByID(id)));
    case DataTypeImageAsset:
        return QVariant::fromValue(std::dynamic_pointer_cast<project::ImageAsset>(assets.GetByID(id)));
    case DataTypeSolidAsset:
        return QVariant::fromValue(std::dynamic_pointer_cast<project::SolidAsset>(assets.GetByID(id)));
    case DataTypeCompositionAsset:
        return QVariant::fromValue(std::dynamic_pointer_cast<project::CompositionAsset>(assets.GetByID(id)));
    default:
        return QVariant();
    }
}

SetDataCmd::SetDataCmd(const MediaModelPtr& model, DataType type, const kcore::KtID& id, DataField field,
                       const QVariant& newValue, QUndoCommand* parent)
    : SetDataCmd(
          model,
          [&] {
              const QVariant object = LookUpObject(model, type, id);
              return Checked{type, id, object, DataUtilities::GetFieldValue(type, object, field)};
          }(),
          field, newValue, parent) {
    // Stands until the first Apply replaces it with the text that SetFieldValue returns. A new
    // value of Shot 2 reads SetData(Shot 2) until then.
    setText(tr("SetData(%1)").arg(newValue.toString()));
}

SetDataCmd::SetDataCmd(const MediaModelPtr& model, DataType type, const kcore::KtID& id, DataField field,
                       const QVariant& newValue, const QVariant& oldValue, QUndoCommand* parent)
    : SetDataCmd(
          model,
          [&] {
              const QVariant object = LookUpObject(model, type, id);
              // Only to refuse an unknown field now rather than halfway through a redo.
              DataUtilities::GetFieldValue(type, object, field);
              return Checked{type, id, object, oldValue};
          }(),
          field, newValue, parent) {
    setText(QStringLiteral("SetData(%1)").arg(newValue.toString()));
}

SetDataCmd::SetDataCmd(const MediaModelPtr& model, const Checked& checked, DataField field,
                       const QVariant& newValue, QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_type(checked.type), m_object(checked.object), m_id(checked.id),
      m_field(field), m_newValue(newValue), m_oldValue(checked.oldValue) {}

SetDataCmd::~SetDataCmd() = default;

void SetDataCmd::Apply() {
    setText(DataUtilities::SetFieldValue(m_type, m_object, m_field, m_newValue));
    Model()->NotifyDataChanged(m_type, m_id, m_field, 1, QVariant());
}

// The text returned by SetFieldValue is dropped here, so the command keeps the one from its last
// Apply. The notice comes after the write, so a listener that reads the field sees the restored
// value.
void SetDataCmd::Revert() {
    DataUtilities::SetFieldValue(m_type, m_object, m_field, m_oldValue);
    Model()->NotifyDataChanged(m_type, m_id, m_field, 1, QVariant());
}

} // namespace oxel::ui::media
