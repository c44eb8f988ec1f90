#pragma once
// The help screen: the "help" web page filling the screen.

#include <screens/AbstractScreen.h>

namespace oxel::ui {

namespace common {
class WebViewWidget;
}

class HelpScreen : public AbstractScreen {
    Q_OBJECT

public:
    HelpScreen(QWidget* parent);
    ~HelpScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    common::WebViewWidget* WebView() const;

private:
    common::WebViewWidget* m_webView;
};

} // namespace oxel::ui
