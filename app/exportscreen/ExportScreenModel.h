#pragma once
// The export screen's model, which its two destination panes observe and every exporter keeps: the
// one way from the export screen to the document. It holds no export state and posts nothing;
// the project is looked up on every call, so a project opened later is seen at once.

#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <memory>

namespace oxel::project {
class Project;
}
namespace oxel::ui::common {
class OxelDocument;
}

namespace oxel::ui::exportscreen {

class ExportScreenModel : public common::CommonModel {
public:
    LORVEX_APP_API explicit ExportScreenModel(const std::shared_ptr<common::OxelDocument>& document);
    ~ExportScreenModel() override;

    LORVEX_APP_API std::shared_ptr<common::OxelDocument> GetDocument() const;
    // The document's open project, fetched afresh; empty without a document.
    LORVEX_APP_API std::shared_ptr<project::Project> GetProject() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using ExportScreenModelPtr = std::shared_ptr<ExportScreenModel>;
using ExportScreenModelObserver = common::ModelObserverAdaptor<ExportScreenModel>;

// What a pane reads through the model it observes: the model, the open project (empty without
// either), and whether its document is exporting now.
ExportScreenModelPtr ScreenModel(const ExportScreenModelObserver& observer);
std::shared_ptr<project::Project> ProjectOf(const ExportScreenModelObserver& observer);
bool IsDocumentExporting(const ExportScreenModelObserver& observer);
// Whether a project file is being read: its switch would take the screen down under an export.
bool IsDocumentOpeningProject(const ExportScreenModelObserver& observer);

} // namespace oxel::ui::exportscreen
