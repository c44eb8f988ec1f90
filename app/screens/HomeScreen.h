#pragma once
// The home screen: the "home" web page filling the screen, and New, Open and the recent projects
// over it while no page has loaded.

#include <screens/AbstractScreen.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui {

class HomeScreenNotice;

namespace common {
class WebViewWidget;
}

class LORVEX_APP_API HomeScreen : public AbstractScreen {
    Q_OBJECT

public:
    HomeScreen(QWidget* parent, const WindowSystemModelPtr& model);
    ~HomeScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    common::WebViewWidget* WebView() const;
    // Over the page while it has not loaded.
    HomeScreenNotice* Notice() const { return m_notice; }

private:
    common::WebViewWidget* m_webView;
    HomeScreenNotice* m_notice;
};

} // namespace oxel::ui
