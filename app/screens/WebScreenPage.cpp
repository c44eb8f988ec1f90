/*
 * Fills a screen with one web view and tells the web control of its start and end, matched by page
 * name.
 */
#include <screens/WebScreenPage.h>

#include <common/application/OxelApplication.h>
#include <web/OxelWebControl.h>
#include <web/WebViewWidget.h>

#include <QBoxLayout>

namespace oxel::ui {

common::WebViewWidget* AddWebScreenPage(QWidget* screen, const QString& pageName) {
    const std::shared_ptr<common::OxelWebControl> control =
        common::OxelApplication::Instance()->GetWebControl();
    auto* view = new common::WebViewWidget(control, pageName, screen);
    auto* row = new QHBoxLayout(screen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(view);
    // Comes after construction because the view's wrapper is handed over.
    control->NotifyWebViewConstructed(pageName, view->GetWebViewWrapper());
    return view;
}

void RemoveWebScreenPage(const QString& pageName) {
    // The application may already be gone when a screen is torn down; then there is no control to
    // tell.
    if (common::OxelApplication* app = common::OxelApplication::Instance())
        app->GetWebControl()->NotifyWebViewDestroyed(pageName);
}

} // namespace oxel::ui
