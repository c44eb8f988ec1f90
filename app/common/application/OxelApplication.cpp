#include <common/application/OxelApplication.h>

#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <common/expressions/ExpressionEngine.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/StyleSheets.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/UserPrompts.h>
#include <model/WindowMessages.h>

#include <glaro/gl/GlTurn.h>
#include <identity/ProgramIdentity.h>

#include <QMetaObject>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSettings>
#include <QSurfaceFormat>
#include <QUndoStack>
#include <QWindow>

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace oxel::ui::common {
namespace {

// Held from a left press to its release anywhere in the program.
bool g_leftButtonHeld = false;

bool Swallow(QEvent* event) {
    event->ignore();
    return true;
}

// What an event has the window system toolkit do with GL on this thread. Its calls go to the driver
// through its own tables, outside the engine's, and the software rasteriser must see them one at a
// time with the lanes' (kcore::gl::GlTurn): a window with GL children draws and composes them on an
// update or expose; a GL widget makes its framebuffer when shown, resized or moved to another
// window or screen, and paints into it with GL. A widget painted by the CPU inside that work (into
// the window's backing store) draws no GL and may wait for anything.
enum class ToolkitGl : std::uint8_t { None, Draws, RasterPaint };

bool ComposesWithGl(const QWindow* window) {
    return window != nullptr && window->surfaceType() == QSurface::OpenGLSurface;
}

bool PaintsWithGl(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (qobject_cast<const QOpenGLWidget*>(widget) != nullptr)
            return true;
    return false;
}

ToolkitGl ToolkitGlOf(QObject* receiver, QEvent::Type type) {
    switch (type) {
    case QEvent::UpdateRequest:
    case QEvent::Expose:
        if (receiver->isWindowType())
            return ComposesWithGl(static_cast<QWindow*>(receiver)) ? ToolkitGl::Draws : ToolkitGl::None;
        if (receiver->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(receiver);
            return widget->isWindow() && ComposesWithGl(widget->windowHandle()) ? ToolkitGl::Draws
                                                                                : ToolkitGl::None;
        }
        return ToolkitGl::None;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::WindowChangeInternal:
    case QEvent::ScreenChangeInternal:
        return qobject_cast<QOpenGLWidget*>(receiver) != nullptr ? ToolkitGl::Draws : ToolkitGl::None;
    case QEvent::Paint:
        if (!receiver->isWidgetType())
            return ToolkitGl::None;
        return PaintsWithGl(static_cast<QWidget*>(receiver)) ? ToolkitGl::Draws : ToolkitGl::RasterPaint;
    default:
        return ToolkitGl::None;
    }
}

} // namespace

bool IsToolkitCacheObject(const QObject* receiver) {
    if (receiver == nullptr)
        return false;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*receiver).name(), nullptr, nullptr, &status);
    const bool match = status == 0 && name != nullptr &&
                       (std::strcmp(name, "QFontCache") == 0 || std::strcmp(name, "QPMCache") == 0);
    std::free(name);
    return match;
}

struct OxelApplication::Private {
    bool inputEnabled = true;
    QPointer<QWidget> mainWindow;
    QPointer<FileMenuWidget> fileMenu;
    QPointer<WorkspacesWidget> workspaces;
    std::shared_ptr<OxelRenderContext> renderContext;
    std::shared_ptr<OxelDocument> document;
    WebControlMaker webControlMaker;
    std::shared_ptr<OxelWebControl> webControl;
};

void OxelApplication::PrepareEnvironment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

OxelApplication::OxelApplication(int& argc, char** argv, WebControlMaker webControl)
    : QApplication(argc, argv), m_d(new Private) {
    RegisterDataMetaTypes();
    // The window's drawing holds the driver's turn (notify below): the lanes' call-by-call turns
    // must not keep it waiting for a whole render.
    kcore::gl::GlTurn::PutThisThreadFirst();
    m_d->renderContext = std::make_shared<OxelRenderContext>();
    m_d->document = std::make_shared<OxelDocument>(m_d->renderContext);
    m_d->webControlMaker = std::move(webControl);
    m_d->webControl = m_d->webControlMaker.make();
    setStartDragDistance(5);
    setApplicationName(QString::fromLatin1(identity::kDisplayName));
    setOrganizationName(QString::fromLatin1(identity::kOrganizationName));
    // A settings object made without names reads the same store as the accessors.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The kit's own styles are proxies over the same style, so every widget draws alike.
    setStyle(QStringLiteral("Fusion"));
    setStyleSheet(LoadStyleSheet(QStringLiteral(":/Style/CommonStyles.css")));
}

void OxelApplication::TellStoppedExpression(const QString& text, bool memory) {
    // The window may have gone since the text was stopped.
    QWidget* parent = m_d->mainWindow;
    if (parent == nullptr)
        return;
    const QString shown = text.size() > 300 ? text.left(300) + QChar(0x2026) : text;
    const QString message =
        memory ? tr("An expression took more than %1 MB of memory and was stopped. Until it is changed, its "
                    "property keeps its keyframed value.\n\nLine 1\nError: Interrupted\n\n%2")
                     .arg(ExpressionEngine::MemoryLimit >> 20)
               : tr("An expression ran longer than %1 seconds and was stopped. Until it is changed, its "
                    "property keeps its keyframed value.\n\nLine 1\nError: Interrupted\n\n%2")
                     .arg(ExpressionEngine::TimeLimit.count() / 1000);
    ShowWarning(parent, message.arg(shown));
}

OxelApplication::~OxelApplication() {
    ExpressionEngine::SetStopNotice(nullptr);
    CommandProcessor::Instance().GetUndoStack()->clear();
    m_d->webControl.reset();
    m_d->document.reset();
    m_d->renderContext.reset();
}

OxelApplication* OxelApplication::Instance() {
    return qobject_cast<OxelApplication*>(QCoreApplication::instance());
}

std::shared_ptr<OxelDocument> OxelApplication::GetDocument() const {
    return m_d->document;
}
std::shared_ptr<OxelWebControl> OxelApplication::GetWebControl() const {
    return m_d->webControl;
}
QWidget* OxelApplication::GetMainWindow() const {
    return m_d->mainWindow;
}
FileMenuWidget* OxelApplication::GetFileMenuWidget() const {
    return m_d->fileMenu;
}
WorkspacesWidget* OxelApplication::GetWorkspacesWidget() const {
    return m_d->workspaces;
}

void OxelApplication::SetInputEnabled(bool enabled) {
    m_d->inputEnabled = enabled;
}
bool OxelApplication::IsInputEnabled() const {
    return m_d->inputEnabled;
}

void OxelApplication::SetMainWindow(QWidget* mainWindow) {
    m_d->mainWindow = mainWindow;
    m_d->document->SetMainWindow(mainWindow);
    m_d->webControlMaker.setMainWindow(*m_d->webControl, mainWindow);
    if (mainWindow == nullptr) {
        ExpressionEngine::SetStopNotice(nullptr);
        return;
    }
    // The person hears once of each expression a limit stopped, on the program's thread,
    // whichever thread (the program's, a viewer's or an export's lane) met it.
    ExpressionEngine::SetStopNotice([application = QPointer<OxelApplication>(this)](
                                        const std::string& text, ExpressionEngine::StopReason reason) {
        QMetaObject::invokeMethod(
            application,
            [application, text = QString::fromStdString(text),
             memory = reason == ExpressionEngine::StopReason::MemoryLimit] {
                if (application)
                    application->TellStoppedExpression(text, memory);
            },
            Qt::QueuedConnection);
    });
    if (m_d->fileMenu.isNull()) {
        m_d->fileMenu = new FileMenuWidget(m_d->document, mainWindow);
        m_d->fileMenu->setWindowFlags(Qt::CustomizeWindowHint);
        m_d->fileMenu->hide();
    }
    if (m_d->workspaces.isNull()) {
        m_d->workspaces = new WorkspacesWidget(m_d->document, mainWindow);
        m_d->workspaces->setWindowFlags(Qt::CustomizeWindowHint);
        m_d->workspaces->hide();
    }
}

bool OxelApplication::notify(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::Timer:
        if (m_d->document && m_d->document->IsExporting() && IsToolkitCacheObject(receiver))
            return Swallow(event);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
        // Qt hands an input event to the window first and then to the widget under it: judge it
        // once, at the widget.
        if (receiver->isWidgetType() && FilterInput(receiver, event))
            return Swallow(event);
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        // A drag that ended elsewhere may have taken the release with it.
        g_leftButtonHeld = false;
        break;
    default:
        break;
    }
    switch (ToolkitGlOf(receiver, event->type())) {
    case ToolkitGl::Draws: {
        const kcore::gl::GlTurn turn;
        return QApplication::notify(receiver, event);
    }
    case ToolkitGl::RasterPaint: {
        const kcore::gl::GlTurnGap gap;
        return QApplication::notify(receiver, event);
    }
    case ToolkitGl::None:
        break;
    }
    return QApplication::notify(receiver, event);
}

bool OxelApplication::FilterInput(QObject*, QEvent* event) {
    const auto tellMainWindow = [this] {
        if (!m_d->mainWindow.isNull())
            SendStopPlaybackMessage(m_d->document->GetMainWindowHandle());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        tellMainWindow();
        if (!m_d->inputEnabled)
            return true;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            g_leftButtonHeld = false;
        if (g_leftButtonHeld && mouse->button() != Qt::LeftButton)
            return true;
        if (mouse->button() == Qt::LeftButton)
            g_leftButtonHeld = true;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_d->inputEnabled)
            return true;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (g_leftButtonHeld && mouse->button() != Qt::LeftButton)
            return true;
        if (mouse->button() == Qt::LeftButton)
            g_leftButtonHeld = false;
        return false;
    }
    case QEvent::KeyPress:
        tellMainWindow();
        return g_leftButtonHeld;
    case QEvent::ContextMenu:
        return g_leftButtonHeld;
    default:
        return false;
    }
}

} // namespace oxel::ui::common
