/*
 * Keeps the panel list last handed to it, returns it by value on request, and shares ownership of
 * the document for its own lifetime.
 */
#include <common/WorkspacesWidget.h>

#include <common/OxelDocument.h>

namespace oxel::ui::common {

WorkspacesWidget::WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_document(document) {}

WorkspacesWidget::~WorkspacesWidget() = default;

void WorkspacesWidget::UpdateMenus(const QList<PanelMenuInfo>& panels) {
    m_panels = panels;
}

QList<PanelMenuInfo> WorkspacesWidget::PanelMenu() const {
    return m_panels;
}

} // namespace oxel::ui::common
