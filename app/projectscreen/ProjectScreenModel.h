#pragma once
// The model the project screen and its two settings panes share. It holds no setting itself:
// every question goes to the document's current project, so a project made or opened after the
// model sees the new one at once.

#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <memory>

namespace oxel::project {
class Project;
}
namespace oxel::ui::common {
class OxelDocument;
}

namespace oxel::ui::projectscreen {

class ProjectScreenModel : public common::CommonModel {
public:
    LORVEX_APP_API explicit ProjectScreenModel(const std::shared_ptr<common::OxelDocument>& document);
    ~ProjectScreenModel() override;

    LORVEX_APP_API std::shared_ptr<project::Project> Project() const;
    LORVEX_APP_API std::shared_ptr<common::OxelDocument> Document() const;

private:
    std::shared_ptr<common::OxelDocument> m_document;
};

using ProjectScreenModelPtr = std::shared_ptr<ProjectScreenModel>;
using ProjectScreenModelObserver = common::ModelObserverAdaptor<ProjectScreenModel>;

} // namespace oxel::ui::projectscreen
