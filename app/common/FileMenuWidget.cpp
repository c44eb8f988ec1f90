#include <common/FileMenuWidget.h>

#include <common/OxelDocument.h>

namespace oxel::ui::common {

FileMenuWidget::FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_document(document) {}

FileMenuWidget::~FileMenuWidget() = default;

} // namespace oxel::ui::common
