#include <sequence/SequenceModel.h>

#include <project/Project.h>

#include <mutex>

namespace oxel::ui::sequence {

SequenceModel::SequenceModel(const std::shared_ptr<common::OxelDocument>& document) : m_document(document) {
    RegisterSequenceModelMetaType();
}

SequenceModel::~SequenceModel() = default;

project::EditorSequencePtr SequenceModel::GetEditorSequence() const {
    const auto project = m_document ? m_document->GetProject() : nullptr;
    return project ? project->Sequence() : nullptr;
}

void RegisterSequenceModelMetaType() {
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<SequenceModelPtr>("oxel::ui::sequence::SequenceModelPtr"); });
}

} // namespace oxel::ui::sequence
