/*
 * Answers the control page's questions about the program and turns its requests into signals. The
 * main window picks those up through connections made by slot name, while the facade repeats the
 * assistant's signals and forwards each of its slots, so the page never holds the assistant
 * itself. Both the window and the assistant are held by guarded pointers, so a call that arrives
 * after either has gone gets an empty or zero answer. Recent projects are filtered against the
 * disk on every request, and the filtered list is also what decides which path may be opened.
 */
#include <web/OxelWebAssistant.h>

#include <settings/ApplicationSettings.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace oxel::ui::common {

OxelWebAssistant::OxelWebAssistant(QObject* parent) : QObject(parent) {}

OxelWebAssistant::~OxelWebAssistant() = default;

// May be called again: the old window is disconnected first, so setting the same window twice does
// not make it react twice. A null window just detaches.
void OxelWebAssistant::SetMainWindow(QWidget* mainWindow) {
    if (m_mainWindow)
        disconnect(this, nullptr, m_mainWindow, nullptr);
    m_mainWindow = mainWindow;
    if (mainWindow == nullptr)
        return;
    // By name: the main window's slots are its own business, and a window without one (a test's
    // stand-in) simply does not react.
    const QMetaObject* meta = mainWindow->metaObject();
    // SLOT() puts a code digit before the signature, as in "1SlotNewProject()". The + 1 skips it,
    // because indexOfSlot expects the bare normalized form, while connect needs the digit kept.
    auto link = [&](const char* signal, const char* slot) {
        if (meta->indexOfSlot(QMetaObject::normalizedSignature(slot + 1)) >= 0)
            connect(this, signal, mainWindow, slot);
    };
    link(SIGNAL(SignalNewProject()), SLOT(SlotNewProject()));
    // The slot receives an empty name from openProject and an absolute path from
    // openRecentProject.
    link(SIGNAL(SignalOpenProject(QString)), SLOT(SlotLoadProject(QString)));
    link(SIGNAL(SignalShowAboutDialog()), SLOT(SlotShowAboutDialog()));
}

QWidget* OxelWebAssistant::MainWindow() const {
    return m_mainWindow;
}

QString OxelWebAssistant::getReadableProgramVersion() {
    return GetApplicationVersion(true);
}

QString OxelWebAssistant::getProgramPlatform() {
    // The service may branch on this answer: it stays what it always was.
    return QStringLiteral("x86");
}

QString OxelWebAssistant::getProgramVersion() {
    // The control also puts this form of the version into its user agent, so a change here shows
    // in web requests too.
    return GetApplicationVersion(false);
}

QString OxelWebAssistant::getWebContentPath() {
    return QDir::fromNativeSeparators(GetContentPath(ContentContent));
}

void OxelWebAssistant::launchBrowser(QString url) {
    // Override cursors stack, so this must be paired with the restore below; an early return in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QUrl address(url, QUrl::StrictMode);
    if (address.isValid() && !address.isRelative() && !address.host().isEmpty() &&
        (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(address);
    QApplication::restoreOverrideCursor();
}

void OxelWebAssistant::showAboutDialog() {
    emit SignalShowAboutDialog();
}

void OxelWebAssistant::newProject() {
    emit SignalNewProject();
}

void OxelWebAssistant::openProject() {
    emit SignalOpenProject(QString());
}

// Reads the stored list, drops entries that no longer exist or have no file name (such as a path
// ending in a slash), and keeps the others in their order and spelling.
QStringList OxelWebAssistant::CleanedRecentProjects() {
    const QString group = QStringLiteral("MRU"), key = QStringLiteral("Project");
    const QStringList stored = SettingsStringList(group, key);
    QStringList kept;
    for (const QString& entry : stored) {
        const QFileInfo info(entry);
        if (!info.fileName().isEmpty() && info.exists())
            kept.append(entry);
    }
    // Settings are written only when something was dropped, so repeated questions from the page
    // cost no write.
    if (kept != stored)
        SetSettingsStringList(group, key, kept);
    return kept;
}

QVariant OxelWebAssistant::getRecentProjects() {
    QVariantList paths;
    for (const QString& entry : CleanedRecentProjects())
        paths.append(QFileInfo(entry).absoluteFilePath());
    return paths;
}

// The list is filtered again here, so a project deleted since the page asked for the list no
// longer matches. A path that is not listed ends the loop without any signal.
void OxelWebAssistant::openRecentProject(QString fileIdentifier) {
    // Compared as the page was given them (absolute paths), case-sensitively.
    for (const QString& entry : CleanedRecentProjects()) {
        if (QFileInfo(entry).absoluteFilePath() == fileIdentifier) {
            emit SignalOpenProject(fileIdentifier);
            return;
        }
    }
}

int OxelWebAssistant::getProgramWidth() {
    // Zero stands for a window that was never set or has been destroyed.
    return m_mainWindow ? m_mainWindow->width() : 0;
}

int OxelWebAssistant::getProgramHeight() {
    return m_mainWindow ? m_mainWindow->height() : 0;
}

int OxelWebAssistant::getOffsetX() {
    // For a top-level window pos() is the corner of its frame, while width() and height() leave
    // the frame out.
    return m_mainWindow ? m_mainWindow->pos().x() : 0;
}

int OxelWebAssistant::getOffsetY() {
    return m_mainWindow ? m_mainWindow->pos().y() : 0;
}

namespace {
// The available area leaves out space the desktop reserves, so its origin need not be zero: a 40
// pixel bar on top of a 1920 x 1080 screen gives y 40 and height 1040. With no screen the empty
// rectangle makes all four answers 0.
QRect DesktopArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

int OxelWebAssistant::getDesktopWidth() {
    return DesktopArea().width();
}

int OxelWebAssistant::getDesktopHeight() {
    return DesktopArea().height();
}

int OxelWebAssistant::getDesktopOriginX() {
    return DesktopArea().x();
}

int OxelWebAssistant::getDesktopOriginY() {
    return DesktopArea().y();
}

// Signals are connected to signals, so whatever the assistant emits, for the window or for the
// page, is emitted again here. A new assistant signal reaches the page only if it is added to this
// list as well.
WebAssistantFacade::WebAssistantFacade(OxelWebAssistant* assistant, QObject* parent)
    : WebScriptObject(parent), m_assistant(assistant) {
    connect(assistant, &OxelWebAssistant::SignalNewProject, this, &WebAssistantFacade::SignalNewProject);
    connect(assistant, &OxelWebAssistant::SignalOpenProject, this, &WebAssistantFacade::SignalOpenProject);
    connect(assistant, &OxelWebAssistant::SignalShowAboutDialog, this,
            &WebAssistantFacade::SignalShowAboutDialog);
    connect(assistant, &OxelWebAssistant::SignalWebViewConstructed, this,
            &WebAssistantFacade::SignalWebViewConstructed);
    connect(assistant, &OxelWebAssistant::SignalWebViewDestroyed, this,
            &WebAssistantFacade::SignalWebViewDestroyed);
    connect(assistant, &OxelWebAssistant::SignalExportDestinationChanged, this,
            &WebAssistantFacade::SignalExportDestinationChanged);
    connect(assistant, &OxelWebAssistant::SignalUserNowViewingScreen, this,
            &WebAssistantFacade::SignalUserNowViewingScreen);
}

WebAssistantFacade::~WebAssistantFacade() = default;

// Each slot answers as the assistant does, and as an absent one would (nothing) once it has gone.
#define OXEL_FORWARD(result, call) return m_assistant ? m_assistant->call : result

QString WebAssistantFacade::getReadableProgramVersion() {
    OXEL_FORWARD(QString(), getReadableProgramVersion());
}
QString WebAssistantFacade::getProgramPlatform() {
    OXEL_FORWARD(QString(), getProgramPlatform());
}
QString WebAssistantFacade::getProgramVersion() {
    OXEL_FORWARD(QString(), getProgramVersion());
}
QString WebAssistantFacade::getWebContentPath() {
    OXEL_FORWARD(QString(), getWebContentPath());
}
void WebAssistantFacade::launchBrowser(QString url) {
    // Both branches of the conditional must have type void here, which makes returning it legal in
    // a void function.
    OXEL_FORWARD(void(), launchBrowser(url));
}
void WebAssistantFacade::showAboutDialog() {
    OXEL_FORWARD(void(), showAboutDialog());
}
void WebAssistantFacade::newProject() {
    OXEL_FORWARD(void(), newProject());
}
void WebAssistantFacade::openProject() {
    OXEL_FORWARD(void(), openProject());
}
QVariant WebAssistantFacade::getRecentProjects() {
    // The fallback is an empty list rather than an empty variant, so the page can still iterate
    // over the answer.
    OXEL_FORWARD(QVariant(QVariantList()), getRecentProjects());
}
void WebAssistantFacade::openRecentProject(QString fileIdentifier) {
    OXEL_FORWARD(void(), openRecentProject(fileIdentifier));
}
int WebAssistantFacade::getProgramWidth() {
    OXEL_FORWARD(0, getProgramWidth());
}
int WebAssistantFacade::getProgramHeight() {
    OXEL_FORWARD(0, getProgramHeight());
}
int WebAssistantFacade::getOffsetX() {
    OXEL_FORWARD(0, getOffsetX());
}
int WebAssistantFacade::getOffsetY() {
    OXEL_FORWARD(0, getOffsetY());
}
int WebAssistantFacade::getDesktopWidth() {
    OXEL_FORWARD(0, getDesktopWidth());
}
int WebAssistantFacade::getDesktopHeight() {
    OXEL_FORWARD(0, getDesktopHeight());
}
int WebAssistantFacade::getDesktopOriginX() {
    OXEL_FORWARD(0, getDesktopOriginX());
}
int WebAssistantFacade::getDesktopOriginY() {
    OXEL_FORWARD(0, getDesktopOriginY());
}

#undef OXEL_FORWARD

} // namespace oxel::ui::common
