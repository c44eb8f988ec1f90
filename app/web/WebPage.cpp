#include <web/WebPage.h>

#include <web/WebSupport.h>

#include <QWebEngineSettings>

namespace oxel::ui::common {

namespace {

// Stands in for a new window just long enough to learn the address it was asked to open.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, WebPage* opener)
        : QWebEnginePage(profile, opener), m_opener(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!m_done) {
            m_done = true;
            emit m_opener->SignalUserClickedLink(false, url);
            deleteLater();
        }
        return false;
    }

private:
    WebPage* m_opener;
    bool m_done = false;
};

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // Only the installed web content's own files may read their folder (see LoadPage).
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}

WebPage::~WebPage() = default;

void WebPage::SetDebugMode(bool debugMode) {
    m_debugMode = debugMode;
}

bool WebPage::DebugMode() const {
    return m_debugMode;
}

void WebPage::SetDelegateLinks(bool delegate) {
    m_delegateLinks = delegate;
}

void WebPage::triggerAction(WebAction action, bool checked) {
    if (!IsScriptWebActionAllowed(ScriptWebAction(action), m_debugMode))
        return;
    QWebEnginePage::triggerAction(action, checked);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    // The engine cannot load into one sub-frame: a click there counts as a main-frame click.
    if (m_delegateLinks && type == NavigationTypeLinkClicked) {
        emit SignalUserClickedLink(true, url);
        return false;
    }
    return true;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
    if (!m_delegateLinks)
        return nullptr;
    return new NewWindowCatcher(profile(), this);
}

} // namespace oxel::ui::common
