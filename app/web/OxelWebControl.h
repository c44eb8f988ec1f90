#pragma once
// The hidden holder of the control page, which steers every web pane of the program. The
// application makes exactly one, with no parent, and hands it the main window once that exists.
//
// The control page's contract:
// - At each new document the page's window gains, once the script channel is ready,
//   `window.OxelApplication` (the web assistant's slots and signals) and `window.WebControlWrapper`
//   (the control's wrapper, name "ControlWrapper"); the event "oxelready" is then dispatched on
//   `window`. Every object a page receives ignores `deleteLater`.
//   Slot results arrive asynchronously: `OxelApplication.getProgramVersion(function (v) {...})`.
//   Signals are joined with `OxelApplication.SignalWebViewConstructed.connect(function (n, w) {})`;
//   a pane's wrapper reaches the page as such an object.
// - The page defines `window.control.canLoadUrl(address, paneName, frameFlag)` (all three strings;
//   frameFlag "0" for a link that asked for a new window, which then loads nothing) returning a
//   boolean, and may define `window.control.notifyError(address, networkError, httpStatus,
//   message)`.
// - There is no main-element slot: page scripts read their own document.
// - The wrappers' SlotLoadUrl loads web addresses and the installed web content's files only;
//   content set with a base address other than a web one runs at the content scheme
//   (lorvex-content:), whose documents read no local file. The page's own address (webControlUrl)
//   must be https, or http to this computer.
// - Page actions keep the numbers 0 (open link) ... 16 (redo); 2 and 5 do nothing.

#include <settings/LorvexAppApi.h>
#include <web/AbstractWebWidget.h>

#include <QByteArray>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineLoadingInfo;

namespace oxel::ui::common {

class OxelWebAssistant;
class WebPage;

class OxelWebControl : public AbstractWebWidget {
    Q_OBJECT

public:
    // The longest the constructor waits for the control page before the program goes on.
    static constexpr std::chrono::milliseconds kStartWait{10000};

    LORVEX_APP_API OxelWebControl(const QString& wrapperName, QWidget* parent);
    LORVEX_APP_API ~OxelWebControl() override;

    LORVEX_APP_API void SetMainWindow(QWidget* mainWindow);
    LORVEX_APP_API QWidget* MainWindow() const;
    LORVEX_APP_API OxelWebAssistant* Assistant() const;

    LORVEX_APP_API void NotifyWebViewConstructed(const QString& name, QObject* wrapper);
    LORVEX_APP_API void NotifyWebViewDestroyed(const QString& name);
    // "export-youtube" or "export-computer".
    LORVEX_APP_API void NotifyExportDestinationChanged(const QString& name);
    LORVEX_APP_API void NotifyUserNowViewingScreen(const QString& name);

    // Asks the control page whether a link clicked in pane viewName may load; when it may and
    // target is given, target loads it. A null target (a new-window link) loads nothing.
    void CanLoadUrl(QWebEnginePage* target, const QUrl& url, const QString& viewName);
    LORVEX_APP_API void NotifyError(const QString& message, const QString& url, int networkError,
                                    int httpStatus);
    // Reports a finished main-frame load of any pane when it failed.
    void ReportLoad(const QWebEngineLoadingInfo& info);

    // The one profile of every pane and dialog, and the request every load of a pane makes.
    LORVEX_APP_API QWebEngineProfile* Profile() const;
    void LoadInto(QWebEnginePage* page, const QUrl& url) const;
    // Called by the panes' pages on certificate errors: accepted in debug mode only.
    static bool AcceptCertificateErrors(bool debugMode, const QString& description, const QUrl& url);

    QNetworkAccessManager* GetNetworkAccessManager() const;
    LORVEX_APP_API QByteArray UserAgent() const;
    LORVEX_APP_API bool DebugMode() const;
    LORVEX_APP_API QUrl StartUrl() const;
    LORVEX_APP_API QWebEnginePage* ControlPage() const;

    QObject* GetWebViewWrapper() override;
    void LoadUrl(const QUrl& url, const QUrl& fallbackUrl, int timeoutSeconds) override;
    QObject* CreateDialog(const QString& wrapperName, const QString& title, bool isModal) override;
    void TriggerPageAction(int action, bool checked) override;
    void UpdatePositionDependentActions(int x, int y) override;
    void ShowWebControl() override;

protected:
    QWebEnginePage* Page() override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
