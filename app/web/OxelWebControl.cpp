/*
 * Hosts the control page, the hidden web page that decides on links for the panes and hears about
 * their state. The constructor sets up the assistant, its facade, the shared profile and the page,
 * publishes two objects over a web channel, picks a start address and waits a limited time for it
 * to load. Afterwards the program talks to the page by emitting assistant signals or by running
 * scripts in it, and script answers come back asynchronously. Panes share this control's profile,
 * and their loads can go through it to carry the program's own header.
 */
#include <web/OxelWebControl.h>

#include <settings/ApplicationSettings.h>
#include <web/OxelWebAssistant.h>
#include <web/WebPage.h>
#include <web/WebSupport.h>

#include <identity/ProgramIdentity.h>
#include <servicestatus/ServiceStatus.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>

namespace oxel::ui::common {

namespace {

// Stands between "Lorvex-" and "/" in the user agent: the build's platform.
constexpr char kProgramCode[] = "lnx64";

// Joins Qt's channel library and a short start-up script into one source. The script does nothing
// where no transport exists. The channel connects asynchronously, so the page must wait for the
// "oxelready" event before it uses either object.
QString ChannelBootstrap() {
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (library.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(library.readAll());
    script += QStringLiteral("\n(function () {\n"
                             "  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;\n"
                             "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
                             "    window.OxelApplication = channel.objects.OxelApplication;\n"
                             "    window.WebControlWrapper = channel.objects.WebControlWrapper;\n"
                             "    window.dispatchEvent(new Event('oxelready'));\n"
                             "  });\n"
                             "})();\n");
    return script;
}

} // namespace

// Most pointers here are children of the control and go with it. The exceptions are the profile,
// owned by the application, and the wrapper, owned by its shared pointer.
struct OxelWebControl::Private {
    OxelWebAssistant* assistant = nullptr;
    WebAssistantFacade* facade = nullptr;
    std::shared_ptr<WebViewWrapper> wrapper;
    QNetworkAccessManager* network = nullptr;
    QWebEngineProfile* profile = nullptr;
    QWebEngineView* view = nullptr;
    WebPage* page = nullptr;
    QWebChannel* channel = nullptr;
    bool debugMode = false;
    QString pageAddress;
    // Stays invalid when no usable page was found, and the constructor then loads nothing and does
    // not wait.
    QUrl startUrl;
};

// Runs a nested event loop near its end, so timers and queued events of other objects can be
// handled before construction returns.
OxelWebControl::OxelWebControl(const QString& wrapperName, QWidget* parent)
    : AbstractWebWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->assistant = new OxelWebAssistant(this);
    m_d->facade = new WebAssistantFacade(m_d->assistant, this);
    m_d->wrapper = std::make_shared<WebViewWrapper>(wrapperName, this);
    m_d->network = new QNetworkAccessManager(this);
    // Requests made through this manager do not follow redirects; the caller gets the redirect
    // reply and has to act on it.
    m_d->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    m_d->debugMode = ReadWebDebugMode();
    m_d->pageAddress = ReadWebConfigValue(QStringLiteral("webControlUrl"));
    // This applies to the whole process, not just to this control.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // One persistent profile for every pane: cookies, storage and the disk cache live on.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QLatin1Char('/') + QString::fromLatin1(identity::kOrganizationName) +
                               QLatin1Char('/') + QString::fromLatin1(identity::kDisplayName);
    // Made once per process: a storage folder serves one profile only. The application owns it,
    // so it outlives every page.
    static QPointer<QWebEngineProfile> shared;
    // A later control takes this branch only if the earlier profile has been destroyed; otherwise
    // it shares the existing one with the settings it was given then.
    if (shared.isNull()) {
        shared = new QWebEngineProfile(QStringLiteral("Lorvex"), QCoreApplication::instance());
        shared->setPersistentStoragePath(dataFolder + QStringLiteral("/WebStorage"));
        shared->setCachePath(dataFolder + QStringLiteral("/WebCache"));
        shared->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        // UserAgent reads the version from the assistant, so the assistant has to exist before
        // this line.
        shared->setHttpUserAgent(QString::fromUtf8(UserAgent()));
    }
    m_d->profile = shared;

    m_d->view = new QWebEngineView(this);
    m_d->page = new WebPage(m_d->profile, this);
    m_d->view->setPage(m_d->page);
    m_d->view->setContextMenuPolicy(Qt::NoContextMenu);
    // An installed control page comes from a file address and could not otherwise request anything
    // from the web.
    m_d->page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_d->view);
    setObjectName(QStringLiteral("OxelWebControl"));

    // Only the control page gets the program's objects, and only their script faces; the panes
    // reach it through wrappers.
    m_d->channel = new QWebChannel(this);
    // The two names must match those the bootstrap script looks up in channel.objects. They are
    // registered before the first load, so the page finds them once the channel connects.
    m_d->channel->registerObject(QStringLiteral("OxelApplication"), m_d->facade);
    m_d->channel->registerObject(QStringLiteral("WebControlWrapper"), m_d->wrapper.get());
    m_d->page->setWebChannel(m_d->channel);
    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("OxelBootstrap"));
    // Injected before the page's own scripts run, so they can still listen for the event. The main
    // world is needed because objects set on window in an isolated world would be invisible to the
    // page, and embedded frames get nothing.
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(ChannelBootstrap());
    m_d->page->scripts().insert(bootstrap);

    connect(m_d->page, &QWebEnginePage::loadStarted, m_d->wrapper.get(),
            &WebViewWrapper::SignalJavaScriptWindowObjectCleared);
    connect(m_d->page, &QWebEnginePage::loadFinished, m_d->wrapper.get(),
            &WebViewWrapper::SignalFinishedLoading);
    connect(m_d->page, &QWebEnginePage::loadingChanged, this, &OxelWebControl::ReportLoad);
    const bool debugMode = m_d->debugMode;
    connect(m_d->page, &QWebEnginePage::certificateError, this,
            [debugMode](QWebEngineCertificateError error) {
                // An error that is not accepted here is rejected by the engine, so outside debug
                // mode the load fails.
                if (AcceptCertificateErrors(debugMode, error.description(), error.url()))
                    error.acceptCertificate();
            });

    // Debug mode also brings back the context menu that was switched off above.
    if (m_d->debugMode) {
        m_d->page->SetDebugMode(true);
        m_d->view->setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    // An address in the configuration takes precedence; the installed page is tried only when that
    // value is empty. A refused address does not fall back to the installed page.
    if (m_d->pageAddress.isEmpty()) {
        const QString content = GetContentPath(ContentContent);
        const QFileInfo page(content + QStringLiteral("/control.html"));
        // Without an installed page there is nothing to wait for (and never the file system root).
        if (!content.isEmpty() && page.isFile())
            m_d->startUrl = QUrl::fromLocalFile(page.absoluteFilePath());
    } else if (const QUrl address(m_d->pageAddress); IsAcceptableControlAddress(address)) {
        m_d->startUrl = address;
    } else if (address.isValid()) {
        // The page steers every pane and talks to the program: one that anybody on the way can
        // change is no page to start.
        std::fprintf(stderr,
                     "%s: the control page address of config.xml is refused: it must be https, or http to "
                     "this computer.\n",
                     identity::kDisplayName);
        std::fflush(stderr);
    }
    if (!m_d->startUrl.isValid())
        return;
    // The panes ask the page about their first links: give it a bounded time to arrive, holding
    // back user input meanwhile, and go on without it when the time is up.
    QEventLoop wait;
    // The wait ends on whichever comes first, the timer or loadFinished, which is also emitted for
    // a failed load, so a page that cannot be reached need not use up the whole time.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(m_d->page, &QWebEnginePage::loadFinished, &wait, &QEventLoop::quit);
    // Both quit connections are in place before the load begins, so its end cannot be missed.
    LoadUrl(m_d->startUrl, QUrl(), 0);
    limit.start(kStartWait);
    wait.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

// The page's signals to this object are cut first, so ending a load during destruction cannot call
// ReportLoad on a half-destroyed control.
OxelWebControl::~OxelWebControl() {
    // Pages must go before the profile they use.
    disconnect(m_d->page, nullptr, this, nullptr);
    // Deleted by hand because children would otherwise go only in the base class destructor, after
    // m_d. The page's parent is the control, not the view, so it needs its own delete.
    delete m_d->view;
    delete m_d->page;
}

void OxelWebControl::SetMainWindow(QWidget* mainWindow) {
    m_d->assistant->SetMainWindow(mainWindow);
}

QWidget* OxelWebControl::MainWindow() const {
    return m_d->assistant->MainWindow();
}

OxelWebAssistant* OxelWebControl::Assistant() const {
    return m_d->assistant;
}

// These four notifications emit the assistant's signals from outside; the facade repeats them, and
// the channel carries them to the page.
void OxelWebControl::NotifyWebViewConstructed(const QString& name, QObject* wrapper) {
    emit m_d->assistant->SignalWebViewConstructed(name, wrapper);
}

void OxelWebControl::NotifyWebViewDestroyed(const QString& name) {
    emit m_d->assistant->SignalWebViewDestroyed(name);
}

void OxelWebControl::NotifyExportDestinationChanged(const QString& name) {
    emit m_d->assistant->SignalExportDestinationChanged(name);
}

void OxelWebControl::NotifyUserNowViewingScreen(const QString& name) {
    emit m_d->assistant->SignalUserNowViewingScreen(name);
}

// Returns at once; the link loads later, if the page's canLoadUrl answers true. A null target is
// passed on as "0": the page still hears of the link, but nothing is loaded here whatever it
// answers.
void OxelWebControl::CanLoadUrl(QWebEnginePage* target, const QUrl& url, const QString& viewName) {
    const QString script =
        QStringLiteral("window.control.canLoadUrl(%1, %2, %3)")
            .arg(JavaScriptStringLiteral(url.toString()), JavaScriptStringLiteral(viewName),
                 JavaScriptStringLiteral(target ? QStringLiteral("1") : QStringLiteral("0")));
    // The pane may close before the answer arrives, in which case the guarded pointer is null and
    // the link is dropped.
    QPointer<QWebEnginePage> guarded(target);
    m_d->page->runJavaScript(script, [guarded, url](const QVariant& answer) {
        // A missing function answers nothing, which refuses the link.
        if (answer.toBool() && guarded)
            LoadPage(guarded, url);
    });
}

void OxelWebControl::NotifyError(const QString& message, const QString& url, int networkError,
                                 int httpStatus) {
    // The script's argument order differs from this method's: address, network error, HTTP status,
    // message. All four are filled in by one arg() call, so a "%2" inside an address or message is
    // not taken for a placeholder.
    const QString script =
        QStringLiteral(
            "if (window.control && window.control.notifyError){window.control.notifyError(%1, %2, %3, %4);}")
            .arg(JavaScriptStringLiteral(url), QString::number(networkError), QString::number(httpStatus),
                 JavaScriptStringLiteral(message));
    m_d->page->runJavaScript(script);
}

// Loads that the classification does not mark for reporting end here. For the others the network
// error is sent twice, as readable text and as a number.
void OxelWebControl::ReportLoad(const QWebEngineLoadingInfo& info) {
    const WebLoadFailure failure = ClassifyWebLoad(info);
    if (!failure.report)
        return;
    NotifyError(servicestatus::UploadErrorText(servicestatus::ToUploadError(failure.networkError)),
                info.url().toString(), failure.networkError, failure.httpStatus);
}

QWebEngineProfile* OxelWebControl::Profile() const {
    return m_d->profile;
}

// Adds the header "X-Oxel: true" to the request, so a server can tell loads started by the program
// from others.
void OxelWebControl::LoadInto(QWebEnginePage* page, const QUrl& url) const {
    QWebEngineHttpRequest request(url);
    request.setHeader(QByteArrayLiteral("X-Oxel"), QByteArrayLiteral("true"));
    LoadPage(page, request);
}

// Needs no instance, which lets the certificate handler call it with only the debug flag captured.
// Each accepted error leaves a line on stdout.
bool OxelWebControl::AcceptCertificateErrors(bool debugMode, const QString& description, const QUrl& url) {
    if (!debugMode)
        return false;
    std::fprintf(stdout, "web: accepted a certificate error for %s: %s\n",
                 url.toString().toUtf8().constData(), description.toUtf8().constData());
    std::fflush(stdout);
    return true;
}

QNetworkAccessManager* OxelWebControl::GetNetworkAccessManager() const {
    return m_d->network;
}

// Program version 1.2, for example, gives "Lorvex-lnx64/1.2".
QByteArray OxelWebControl::UserAgent() const {
    return QByteArrayLiteral("Lorvex-") + kProgramCode + '/' + m_d->assistant->getProgramVersion().toUtf8();
}

bool OxelWebControl::DebugMode() const {
    return m_d->debugMode;
}

QUrl OxelWebControl::StartUrl() const {
    return m_d->startUrl;
}

QWebEnginePage* OxelWebControl::ControlPage() const {
    return m_d->page;
}

QObject* OxelWebControl::GetWebViewWrapper() {
    return m_d->wrapper.get();
}

// The fallback address and the timeout are ignored for the control page, and an invalid address
// leaves the current page in place.
void OxelWebControl::LoadUrl(const QUrl& url, const QUrl&, int) {
    if (url.isValid())
        LoadInto(m_d->page, url);
}

// The control page opens no dialogs through its own wrapper; a script that asks gets null.
QObject* OxelWebControl::CreateDialog(const QString&, const QString&, bool) {
    return nullptr;
}

void OxelWebControl::TriggerPageAction(int action, bool checked) {
    // The number from the script is translated first; one with no engine counterpart is ignored.
    const QWebEnginePage::WebAction engineAction = EngineWebAction(action);
    if (engineAction != QWebEnginePage::NoWebAction)
        m_d->page->triggerAction(engineAction, checked);
}

void OxelWebControl::UpdatePositionDependentActions(int, int) {}

void OxelWebControl::ShowWebControl() {
    show();
}

// The content operations of the base class reach the control page through this.
QWebEnginePage* OxelWebControl::Page() {
    return m_d->page;
}

} // namespace oxel::ui::common
