#pragma once
// The help screen: the "help" web page filling the screen, and the guide that comes with the program
// over it while no page has loaded.

#include <screens/AbstractScreen.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui {

class HelpScreenNotice;

namespace common {
class WebViewWidget;
}

class HelpScreen : public AbstractScreen {
    Q_OBJECT

public:
    LORVEX_APP_API HelpScreen(QWidget* parent);
    LORVEX_APP_API ~HelpScreen() override;

    LORVEX_APP_API common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    common::WebViewWidget* WebView() const;
    // Over the page while it has not loaded.
    HelpScreenNotice* Notice() const { return m_notice; }

private:
    common::WebViewWidget* m_webView;
    HelpScreenNotice* m_notice;
};

} // namespace oxel::ui
