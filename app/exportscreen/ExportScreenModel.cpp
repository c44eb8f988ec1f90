/*
 * Gives the export screen its access to the document, and through it to the project and the
 * exporting and loading flags. The free functions start from a pane's observer and go from model
 * to document, testing each step, so a missing model or document reads as an empty project or as
 * false. Nothing is cached between calls.
 */
#include <exportscreen/ExportScreenModel.h>

#include <common/document/OxelDocument.h>

#include <project/Project.h>

namespace oxel::ui::exportscreen {

struct ExportScreenModel::Private {
    std::shared_ptr<common::OxelDocument> document;
};

ExportScreenModel::ExportScreenModel(const std::shared_ptr<common::OxelDocument>& document)
    : m_d(std::make_unique<Private>(Private{document})) {}

ExportScreenModel::~ExportScreenModel() = default;

std::shared_ptr<common::OxelDocument> ExportScreenModel::GetDocument() const {
    return m_d->document;
}

std::shared_ptr<project::Project> ExportScreenModel::GetProject() const {
    return m_d->document ? m_d->document->GetProject() : nullptr;
}

ExportScreenModelPtr ScreenModel(const ExportScreenModelObserver& observer) {
    // The cast is unchecked: it relies on the observer holding an ExportScreenModel, as its
    // adaptor type says. An empty pointer stays empty.
    return std::static_pointer_cast<ExportScreenModel>(observer.Model());
}

std::shared_ptr<project::Project> ProjectOf(const ExportScreenModelObserver& observer) {
    const auto model = ScreenModel(observer);
    return model ? model->GetProject() : nullptr;
}

bool IsDocumentExporting(const ExportScreenModelObserver& observer) {
    const auto model = ScreenModel(observer);
    const auto document = model ? model->GetDocument() : nullptr;
    return document && document->IsExporting();
}

bool IsDocumentOpeningProject(const ExportScreenModelObserver& observer) {
    const auto model = ScreenModel(observer);
    const auto document = model ? model->GetDocument() : nullptr;
    return document && document->IsLoadingProject();
}

} // namespace oxel::ui::exportscreen
