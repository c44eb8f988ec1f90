#pragma once
// The place of one in-application web page in a screen. The pages themselves are not built yet:
// the widget shows the screen's background and holds the page wrapper object that its screen
// announces to the web control.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class OxelWebControl;

class WebViewWidget : public QWidget {
    Q_OBJECT

public:
    WebViewWidget(const std::shared_ptr<OxelWebControl>& webControl, const QString& pageName, bool flag,
                  QWidget* parent);
    ~WebViewWidget() override;

    const QString& PageName() const;
    QObject* PageWrapper() const;

private:
    std::shared_ptr<OxelWebControl> m_webControl;
    QString m_pageName;
    QObject* m_pageWrapper;
};

} // namespace oxel::ui::common
