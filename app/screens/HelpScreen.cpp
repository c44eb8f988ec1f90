/*
 * Fills the screen with the "help" web page, lays a notice over it, and takes the page away again
 * on destruction.
 */
#include <screens/HelpScreen.h>

#include <screens/WebScreenNotice.h>
#include <screens/WebScreenPage.h>

namespace oxel::ui {

// The notice is given the view, so m_webView must stay declared before m_notice.
HelpScreen::HelpScreen(QWidget* parent)
    : AbstractScreen(parent), m_webView(AddWebScreenPage(this, QStringLiteral("help"))),
      m_notice(new HelpScreenNotice(m_webView, this)) {}

HelpScreen::~HelpScreen() {
    RemoveWebScreenPage(QStringLiteral("help"));
}

common::ScreenType HelpScreen::GetScreenType() const {
    return common::ScreenTypeHelp;
}

void HelpScreen::HandleNotification(unsigned, std::uintptr_t, std::intptr_t) {}

common::WebViewWidget* HelpScreen::WebView() const {
    return m_webView;
}

} // namespace oxel::ui
