/*
 * Turns the text left in a row's name editor into the object's new name, either through a pushed
 * SetDataCmd or through a direct field write followed by the same change notice.
 */
#include <media/RowRenaming.h>

#include <media/SetDataCmd.h>

#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <propertytree/InLineEdit.h>

namespace oxel::ui::media {

using namespace oxel::ui::common;

void ApplyRowName(const MediaModelPtr& model, DataType type, const kcore::KtID& id, DataField nameField,
                  const InLineEdit& editor, const QString& currentName, bool withoutUndoStep) {
    QString name = editor.text().trimmed();
    if (name.isEmpty())
        name = editor.CommittedText();
    // Tested after the fallback, so a committed text equal to the current name changes nothing; a
    // null model also stops here, before LookUpObject would dereference it.
    if (name == currentName || !model)
        return;
    if (withoutUndoStep) {
        // Not a command object: one made here would join an open transaction and outlive this call.
        DataUtilities::SetFieldValue(type, SetDataCmd::LookUpObject(model, type, id), nameField, name);
        model->NotifyDataChanged(type, id, nameField, 1, QVariant());
        return;
    }
    CommandProcessor::Instance().Push(new SetDataCmd(model, type, id, nameField, name));
}

} // namespace oxel::ui::media
