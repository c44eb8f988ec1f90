#include <common/WebViewWidget.h>

#include <common/OxelWebControl.h>

namespace oxel::ui::common {

WebViewWidget::WebViewWidget(const std::shared_ptr<OxelWebControl>& webControl, const QString& pageName, bool,
                             QWidget* parent)
    : QWidget(parent), m_webControl(webControl), m_pageName(pageName), m_pageWrapper(new QObject(this)) {
    setObjectName(QStringLiteral("WebViewWidget"));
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
