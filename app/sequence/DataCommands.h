#pragma once
// The two generic value commands of the editor sequence. SetDataCmd writes one plain field of one
// object addressed by its type code and identifier, finding the object again through the model at
// every apply and revert (so it also works on an object that the undo of a removal brought back);
// its text becomes the field's own undo text at the first apply. SetStaticPropertyDataCmd writes
// the static value of one property of an object it holds, and posts a property change.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>

#include <kcore/KtID.h>

#include <QVariant>

#include <string>

namespace oxel::ui::sequence {

class SetDataCmd : public SequenceModelCmd {
public:
    // Reads the old value now; a missing object or an unreadable field throws here, and nothing
    // joins the transaction.
    LORVEX_APP_API SetDataCmd(const SequenceModelPtr& model, common::DataType type, const kcore::KtID& id,
                              common::DataField field, const QVariant& newValue,
                              QUndoCommand* parent = nullptr);
    // For callers that already previewed the new value: the old value is theirs. Its text is not
    // translated.
    LORVEX_APP_API SetDataCmd(const SequenceModelPtr& model, common::DataType type, const kcore::KtID& id,
                              common::DataField field, const QVariant& newValue, const QVariant& oldValue,
                              QUndoCommand* parent = nullptr);
    ~SetDataCmd() override;

    // The object as the field table takes it: 1200 the sequence (id ignored), 1201/1202 tracks,
    // 1203/1204 clips, 1205 transitions, 1900/1901 effects. std::domain_error "Unknown type" for
    // other codes, or the model's look-up error.
    static QVariant LookUpObject(const SequenceModelPtr& model, common::DataType type, const kcore::KtID& id);

    const QVariant& OldValue() const { return m_oldValue; }

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API SetDataCmd(const SequenceModelPtr& model, common::DataType type, const kcore::KtID& id,
                              common::DataField field, const QVariant& newValue, const QVariant& oldValue,
                              QUndoCommand* parent, int);
    void Write(const QVariant& value, bool keepText);

    common::DataType m_type;
    kcore::KtID m_id;
    common::DataField m_field;
    QVariant m_newValue;
    QVariant m_oldValue;
};

class SetStaticPropertyDataCmd : public SequenceModelCmd {
public:
    // Reads the old static value now.
    LORVEX_APP_API SetStaticPropertyDataCmd(const SequenceModelPtr& model, common::DataType type,
                                            const QVariant& object, int controlType, const std::string& key,
                                            const QVariant& newValue, QUndoCommand* parent = nullptr);
    LORVEX_APP_API SetStaticPropertyDataCmd(const SequenceModelPtr& model, common::DataType type,
                                            const QVariant& object, int controlType, const std::string& key,
                                            const QVariant& newValue, const QVariant& oldValue,
                                            QUndoCommand* parent = nullptr);
    ~SetStaticPropertyDataCmd() override;

    const QVariant& OldValue() const { return m_oldValue; }
    // The row's display name, or the key when the model has no row for it.
    const QString& PropertyName() const { return m_propertyName; }

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Target;
    LORVEX_APP_API SetStaticPropertyDataCmd(const SequenceModelPtr& model, const Target& target,
                                            const QVariant& newValue, QUndoCommand* parent);
    QString Write(const QVariant& value);

    common::DataType m_type;
    QVariant m_object;
    kcore::KtID m_id;
    int m_controlType;
    std::string m_key;
    QString m_propertyName;
    QVariant m_newValue;
    QVariant m_oldValue;
};

} // namespace oxel::ui::sequence
