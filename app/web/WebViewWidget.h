#pragma once
// The visible web pane of a screen or a web dialog. It loads through the web control's profile
// and request headers, falls back to a second address when a page does not finish in time,
// hands every link click to the control page, reports its own failed loads to it, and opens web
// dialogs on a script's request.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>
#include <web/AbstractWebWidget.h>

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class QWebEngineView;

namespace oxel::ui::common {

class OxelWebControl;
class WebDialog;
class WebPage;

class WebViewWidget : public AbstractWebWidget {
    Q_OBJECT

public:
    LORVEX_APP_API WebViewWidget(const std::shared_ptr<OxelWebControl>& control, const QString& name,
                                 QWidget* parent);
    LORVEX_APP_API ~WebViewWidget() override;

    LORVEX_APP_API const QString& PageName() const;
    LORVEX_APP_API bool IsLoaded() const;
    LORVEX_APP_API QUrl FallbackUrl() const;
    LORVEX_APP_API QWebEngineView* View();
    // The open web dialogs by identifier.
    LORVEX_APP_API QList<WebDialog*> Dialogs() const;

    LORVEX_APP_API QObject* GetWebViewWrapper() override;
    LORVEX_APP_API void LoadUrl(const QUrl& url, const QUrl& fallbackUrl, int timeoutSeconds) override;
    QObject* CreateDialog(const QString& wrapperName, const QString& title, bool isModal) override;
    void TriggerPageAction(int action, bool checked) override;
    void UpdatePositionDependentActions(int x, int y) override;
    void ShowWebControl() override;

protected:
    QWebEnginePage* Page() override;

private slots:
    void SlotUserClickedLink(bool hasFrame, QUrl requestedUrl);
    void SlotLoadTimeout();
    void SlotDialogClosed(kcore::KtID id);
    void SlotFinishedLoading(bool ok);

private:
    QWebEngineView* EnsureView();

    std::shared_ptr<OxelWebControl> m_control;
    std::shared_ptr<WebViewWrapper> m_wrapper;
    QString m_name;
    QWebEngineView* m_view;
    WebPage* m_page;
    QTimer* m_timer;
    bool m_debugMode = false;
    bool m_loaded = false;
    QUrl m_fallback;
    QHash<kcore::KtID, QPointer<WebDialog>> m_dialogs;
};

} // namespace oxel::ui::common
