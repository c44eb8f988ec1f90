#pragma once
// The page of every web pane: page actions filtered outside debug mode, and (in the visible panes)
// every link click handed to the control page instead of followed.

#include <QUrl>
#include <QWebEnginePage>

namespace oxel::ui::common {

class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    WebPage(QWebEngineProfile* profile, QObject* parent);
    ~WebPage() override;

    void SetDebugMode(bool debugMode);
    bool DebugMode() const;
    // Visible panes delegate every link click; the control page follows its own links.
    void SetDelegateLinks(bool delegate);

    void triggerAction(WebAction action, bool checked = false) override;

signals:
    // hasFrame is false for a link that asked for a new window: such a link never loads.
    void SignalUserClickedLink(bool hasFrame, QUrl url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    bool m_debugMode = false;
    bool m_delegateLinks = false;
};

} // namespace oxel::ui::common
