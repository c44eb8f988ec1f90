#include <sequence/SequenceModel.h>

#include <project/Project.h>

#include <mutex>
#include <stdexcept>

namespace oxel::ui::sequence {

SequenceModel::SequenceModel(const std::shared_ptr<common::OxelDocument>& document) : m_document(document) {
    RegisterSequenceModelMetaType();
}

SequenceModel::~SequenceModel() = default;

project::EditorSequencePtr SequenceModel::GetEditorSequence() const {
    const auto project = m_document ? m_document->GetProject() : nullptr;
    return project ? project->Sequence() : nullptr;
}

common::TreeItemPtr SequenceModel::CurrentItem() const {
    return m_currentItem;
}

project::SequenceObjectPtr SequenceModel::GetSequenceObject(const kcore::KtID&) const {
    // No clip is cached until the model follows the sequence.
    throw std::domain_error("Unknown sequence object id");
}

project::TransitionPtr SequenceModel::GetTransition(const kcore::KtID&) const {
    throw std::domain_error("Unknown transition id");
}

void RegisterSequenceModelMetaType() {
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<SequenceModelPtr>("oxel::ui::sequence::SequenceModelPtr"); });
}

} // namespace oxel::ui::sequence
