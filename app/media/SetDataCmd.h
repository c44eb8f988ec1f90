#pragma once
// The media bin's command for one field of a bin folder or an asset: renaming rows, the children
// of the asset property edits and the trimmer's marks. Redo writes the new value through the field
// table and takes the table's undo text as its own; undo writes the value the field had when the
// command was made.

#include <media/MediaModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>

#include <kcore/KtID.h>

#include <QVariant>

namespace oxel::ui::media {

class SetDataCmd : public MediaModelCmd {
public:
    // Reads the old value now: std::invalid_argument "Unknown object type or field" (or "Invalid
    // object" when no object of the type has the identifier), and nothing joins the transaction.
    LORVEX_APP_API SetDataCmd(const MediaModelPtr& model, common::DataType type, const kcore::KtID& id,
                              common::DataField field, const QVariant& newValue,
                              QUndoCommand* parent = nullptr);
    // With the old value given; the text of this form is not translated.
    LORVEX_APP_API SetDataCmd(const MediaModelPtr& model, common::DataType type, const kcore::KtID& id,
                              common::DataField field, const QVariant& newValue, const QVariant& oldValue,
                              QUndoCommand* parent = nullptr);
    ~SetDataCmd() override;

    // The object of the type and identifier as the field table takes it: a folder found under the
    // bin's root, an asset of the project's list as its kind (an empty pointer when the asset is of
    // another kind), an invalid QVariant for other types.
    LORVEX_APP_API static QVariant LookUpObject(const MediaModelPtr& model, common::DataType type,
                                                const kcore::KtID& id);

    const QVariant& Object() const { return m_object; }
    const QVariant& OldValue() const { return m_oldValue; }

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Checked;
    LORVEX_APP_API SetDataCmd(const MediaModelPtr& model, const Checked& checked, common::DataField field,
                              const QVariant& newValue, QUndoCommand* parent);

    common::DataType m_type;
    QVariant m_object;
    kcore::KtID m_id;
    common::DataField m_field;
    QVariant m_newValue;
    QVariant m_oldValue;
};

} // namespace oxel::ui::media
