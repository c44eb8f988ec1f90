/*
 * Looks the project up through the document given at construction, on each call and without
 * caching it. A model built without a document answers null to both questions.
 */
#include <projectscreen/ProjectScreenModel.h>

#include <common/document/OxelDocument.h>

#include <project/Project.h>

namespace oxel::ui::projectscreen {

ProjectScreenModel::ProjectScreenModel(const std::shared_ptr<common::OxelDocument>& document)
    : m_document(document) {}

ProjectScreenModel::~ProjectScreenModel() = default;

std::shared_ptr<project::Project> ProjectScreenModel::Project() const {
    return m_document ? m_document->GetProject() : nullptr;
}

std::shared_ptr<common::OxelDocument> ProjectScreenModel::Document() const {
    return m_document;
}

} // namespace oxel::ui::projectscreen
