#pragma once
// The user-interface model of the editor sequence of one document. It carries the sequence
// editor's notifications and hands out the sequence; the rest comes with the sequence editor.

#include <common/CommonModel.h>
#include <common/OxelDocument.h>
#include <common/TreeItem.h>

#include <project/AbstractSequenceObject.h>
#include <project/EditorSequence.h>

#include <QMetaType>

#include <memory>

namespace oxel::ui::sequence {

class SequenceModel;
using SequenceModelPtr = std::shared_ptr<SequenceModel>;

class SequenceModel : public common::CommonModel, public std::enable_shared_from_this<SequenceModel> {
public:
    explicit SequenceModel(const std::shared_ptr<common::OxelDocument>& document);
    ~SequenceModel() override;
    SequenceModel(const SequenceModel&) = delete;
    SequenceModel& operator=(const SequenceModel&) = delete;

    std::shared_ptr<common::OxelDocument> Document() const { return m_document; }
    // The open project's editor sequence; empty without one.
    project::EditorSequencePtr GetEditorSequence() const;
    // The item of the focused clip or transition; empty when none.
    common::TreeItemPtr CurrentItem() const;
    // std::domain_error "Unknown sequence object id" / "Unknown transition id" for an identifier the
    // model does not hold.
    project::SequenceObjectPtr GetSequenceObject(const kcore::KtID& id) const;
    project::TransitionPtr GetTransition(const kcore::KtID& id) const;

private:
    std::shared_ptr<common::OxelDocument> m_document;
    common::TreeItemPtr m_currentItem;
};

// Registers the model pointer under "oxel::ui::sequence::SequenceModelPtr". Safe to call again.
void RegisterSequenceModelMetaType();

} // namespace oxel::ui::sequence

Q_DECLARE_METATYPE(oxel::ui::sequence::SequenceModelPtr)
