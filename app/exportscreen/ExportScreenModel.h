#pragma once
// The export screen's model, which its two destination panes observe. The export work itself is
// not built yet: the model carries no state of its own so far.

#include <common/CommonModel.h>

#include <memory>

namespace oxel::ui::common {
class OxelDocument;
}

namespace oxel::ui::exportscreen {

class ExportScreenModel : public common::CommonModel {
public:
    explicit ExportScreenModel(const std::shared_ptr<common::OxelDocument>& document);
    ~ExportScreenModel() override;

    const std::shared_ptr<common::OxelDocument>& Document() const;

private:
    std::shared_ptr<common::OxelDocument> m_document;
};

using ExportScreenModelPtr = std::shared_ptr<ExportScreenModel>;
using ExportScreenModelObserver = common::ModelObserverAdaptor<ExportScreenModel>;

} // namespace oxel::ui::exportscreen
