#include <common/WebViewWidget.h>

#include <common/OxelWebControl.h>

#include <QPalette>

namespace oxel::ui::common {

WebViewWidget::WebViewWidget(const std::shared_ptr<OxelWebControl>& webControl, const QString& pageName, bool,
                             QWidget* parent)
    : QWidget(parent), m_webControl(webControl), m_pageName(pageName), m_pageWrapper(new QObject(this)) {
    setObjectName(QStringLiteral("WebViewWidget"));
    // The pages are drawn on the window's dark grey; a screen that fills the widget's background
    // shows it until a page is there.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(38, 38, 38));
    setPalette(colours);
    m_pageWrapper->setObjectName(pageName);
}

WebViewWidget::~WebViewWidget() = default;

const QString& WebViewWidget::PageName() const {
    return m_pageName;
}

QObject* WebViewWidget::PageWrapper() const {
    return m_pageWrapper;
}

} // namespace oxel::ui::common
