#include <common/WorkspacesWidget.h>

#include <common/OxelDocument.h>

namespace oxel::ui::common {

WorkspacesWidget::WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_document(document) {}

WorkspacesWidget::~WorkspacesWidget() = default;

} // namespace oxel::ui::common
