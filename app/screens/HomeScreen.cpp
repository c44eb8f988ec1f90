/*
 * Shows the "home" web page with a notice over it; the notice is given the view, so m_webView must
 * stay declared before m_notice.
 */
#include <screens/HomeScreen.h>

#include <screens/WebScreenNotice.h>
#include <screens/WebScreenPage.h>

namespace oxel::ui {

// The screen neither keeps nor uses the model.
HomeScreen::HomeScreen(QWidget* parent, const WindowSystemModelPtr&)
    : AbstractScreen(parent), m_webView(AddWebScreenPage(this, QStringLiteral("home"))),
      m_notice(new HomeScreenNotice(m_webView, this)) {}

// Must name the page as the constructor did, since the name is all that is passed.
HomeScreen::~HomeScreen() {
    RemoveWebScreenPage(QStringLiteral("home"));
}

common::ScreenType HomeScreen::GetScreenType() const {
    return common::ScreenTypeHome;
}

void HomeScreen::HandleNotification(unsigned, std::uintptr_t, std::intptr_t) {}

common::WebViewWidget* HomeScreen::WebView() const {
    return m_webView;
}

} // namespace oxel::ui
