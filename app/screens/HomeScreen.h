#pragma once
// The home screen: the "home" web page filling the screen.

#include <screens/AbstractScreen.h>

namespace oxel::ui {

namespace common {
class WebViewWidget;
}

class HomeScreen : public AbstractScreen {
    Q_OBJECT

public:
    HomeScreen(QWidget* parent, const WindowSystemModelPtr& model);
    ~HomeScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    common::WebViewWidget* WebView() const;

private:
    common::WebViewWidget* m_webView;
};

} // namespace oxel::ui
