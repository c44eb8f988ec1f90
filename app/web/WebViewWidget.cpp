#include <web/WebViewWidget.h>

#include <web/OxelWebControl.h>
#include <web/WebDialog.h>
#include <web/WebPage.h>
#include <web/WebSupport.h>

#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace oxel::ui::common {

WebViewWidget::WebViewWidget(const std::shared_ptr<OxelWebControl>& control, const QString& name,
                             QWidget* parent)
    : AbstractWebWidget(parent), m_control(control), m_wrapper(std::make_shared<WebViewWrapper>(name, this)),
      m_name(name), m_view(nullptr), m_page(new WebPage(control->Profile(), this)),
      m_timer(new QTimer(this)) {
    m_timer->setTimerType(Qt::PreciseTimer);
    m_debugMode = ReadWebDebugMode();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page->SetDelegateLinks(true);
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The window's dark grey until a page is drawn.
    m_page->setBackgroundColor(QColor(38, 38, 38));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(38, 38, 38));
    setPalette(colours);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("WebViewWidget"));

    connect(m_timer, &QTimer::timeout, this, &WebViewWidget::SlotLoadTimeout);
    connect(m_page, &WebPage::SignalUserClickedLink, this, &WebViewWidget::SlotUserClickedLink);
    connect(m_page, &QWebEnginePage::loadStarted, m_wrapper.get(),
            &WebViewWrapper::SignalJavaScriptWindowObjectCleared);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebViewWidget::SlotFinishedLoading);
    connect(m_page, &QWebEnginePage::loadFinished, m_wrapper.get(), &WebViewWrapper::SignalFinishedLoading);
    // Each pane reports only its own loads, so the control page hears of a failure once.
    OxelWebControl* raw = control.get();
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [raw](const QWebEngineLoadingInfo& info) { raw->ReportLoad(info); });
    const bool debugMode = m_debugMode;
    connect(m_page, &QWebEnginePage::certificateError, this, [debugMode](QWebEngineCertificateError error) {
        if (OxelWebControl::AcceptCertificateErrors(debugMode, error.description(), error.url()))
            error.acceptCertificate();
    });
    if (m_debugMode)
        m_page->SetDebugMode(true);
}

QWebEngineView* WebViewWidget::EnsureView() {
    // The view comes with the first page: its drawing turns the window into a GL surface, which
    // a window that never shows a page is spared.
    if (m_view != nullptr)
        return m_view;
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(m_debugMode ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    layout()->addWidget(m_view);
    return m_view;
}

WebViewWidget::~WebViewWidget() {
    m_timer->stop();
    const auto dialogs = m_dialogs;
    m_dialogs.clear();
    for (const QPointer<WebDialog>& dialog : dialogs)
        delete dialog.data();
    disconnect(m_page, nullptr, nullptr, nullptr);
    // The page goes before the profile it uses, which the control owns.
    delete m_view;
    delete m_page;
}

const QString& WebViewWidget::PageName() const {
    return m_name;
}

bool WebViewWidget::IsLoaded() const {
    return m_loaded;
}

QUrl WebViewWidget::FallbackUrl() const {
    return m_fallback;
}

QWebEngineView* WebViewWidget::View() {
    return EnsureView();
}

QList<WebDialog*> WebViewWidget::Dialogs() const {
    QList<WebDialog*> open;
    for (const QPointer<WebDialog>& dialog : m_dialogs)
        if (dialog)
            open.append(dialog);
    return open;
}

QObject* WebViewWidget::GetWebViewWrapper() {
    return m_wrapper.get();
}

void WebViewWidget::LoadUrl(const QUrl& url, const QUrl& fallbackUrl, int timeoutSeconds) {
    m_loaded = false;
    m_fallback = QUrl();
    m_timer->stop();
    if (!url.isValid())
        return;
    EnsureView();
    m_control->LoadInto(m_page, url);
    if (fallbackUrl.isValid()) {
        m_fallback = fallbackUrl;
        m_timer->start(timeoutSeconds * 1000);
    }
}

QObject* WebViewWidget::CreateDialog(const QString& wrapperName, const QString& title, bool isModal) {
    auto* dialog = new WebDialog(m_control, wrapperName, title, isModal, this);
    m_dialogs.insert(dialog->Id(), dialog);
    connect(dialog, &WebDialog::SignalWebDialogClosed, this, &WebViewWidget::SlotDialogClosed);
    return dialog->Wrapper();
}

void WebViewWidget::TriggerPageAction(int action, bool checked) {
    const QWebEnginePage::WebAction engineAction = EngineWebAction(action);
    if (engineAction != QWebEnginePage::NoWebAction)
        m_page->triggerAction(engineAction, checked);
}

void WebViewWidget::UpdatePositionDependentActions(int, int) {}

void WebViewWidget::ShowWebControl() {}

QWebEnginePage* WebViewWidget::Page() {
    EnsureView();
    return m_page;
}

void WebViewWidget::SlotUserClickedLink(bool hasFrame, QUrl requestedUrl) {
    m_control->CanLoadUrl(hasFrame ? m_page : nullptr, requestedUrl, m_wrapper->SlotGetName());
}

void WebViewWidget::SlotLoadTimeout() {
    m_timer->stop();
    if (m_loaded)
        return;
    m_page->QWebEnginePage::triggerAction(QWebEnginePage::Stop);
    // A copy: LoadUrl clears the fallback before it reads its address.
    const QUrl fallback = m_fallback;
    LoadUrl(fallback, QUrl(), 0);
}

void WebViewWidget::SlotDialogClosed(kcore::KtID id) {
    m_dialogs.remove(id);
}

void WebViewWidget::SlotFinishedLoading(bool ok) {
    if (!ok)
        return;
    m_loaded = true;
    m_timer->stop();
}

} // namespace oxel::ui::common
