#pragma once
// The program's application object: Qt's application extended with what lives as long as the
// program (the render context, the document, the web panes' control), the registration of the
// main window with its two pop-ups, and an event hook that keeps mouse input consistent while the
// left button is held, lets the program block mouse input during a long modal step, tells the
// main window of every press before it is delivered, keeps Qt's cache timers quiet while an
// export runs, and holds the driver's GL turn (kcore::gl::GlTurn) around Qt's own GL work: the
// drawing and composition of windows with GL widgets. Exactly one exists; GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QApplication>
#include <QPointer>

#include <functional>
#include <memory>

namespace oxel::ui::common {

class FileMenuWidget;
class OxelDocument;
class OxelRenderContext;
class OxelWebControl;
class WorkspacesWidget;

// The web panes' control lies above this folder: the program's start-up gives the application the
// making of it and its hand-over of the main window.
struct WebControlMaker {
    std::function<std::shared_ptr<OxelWebControl>()> make;
    std::function<void(OxelWebControl& control, QWidget* mainWindow)> setMainWindow;
};

class OxelApplication : public QApplication {
    Q_OBJECT

public:
    // What must be set before the application object is built: contexts shared with the render
    // context, and the 2.1 compatibility format that the engine's GL code needs.
    LORVEX_APP_API static void PrepareEnvironment();

    // Builds the render context (throws OpenGLUnavailable when there is no usable OpenGL), the
    // document and the web control (webControl.make), then names the program and applies the
    // common style sheet.
    LORVEX_APP_API OxelApplication(int& argc, char** argv, WebControlMaker webControl);
    // Clears the undo stack, then releases the web control, the document and the render context.
    LORVEX_APP_API ~OxelApplication() override;

    LORVEX_APP_API static OxelApplication* Instance();

    LORVEX_APP_API std::shared_ptr<OxelDocument> GetDocument() const;
    LORVEX_APP_API std::shared_ptr<OxelWebControl> GetWebControl() const;
    LORVEX_APP_API QWidget* GetMainWindow() const;
    LORVEX_APP_API FileMenuWidget* GetFileMenuWidget() const;
    LORVEX_APP_API WorkspacesWidget* GetWorkspacesWidget() const;

    // Off during long modal steps: mouse presses and releases are then swallowed.
    LORVEX_APP_API void SetInputEnabled(bool enabled);
    LORVEX_APP_API bool IsInputEnabled() const;

    // Registers the main window with the document and the web control, and makes the file menu and
    // the workspaces pop-up once, as hidden children of it. While there is a main window, the person
    // is warned once of each expression the time limit stops.
    LORVEX_APP_API void SetMainWindow(QWidget* mainWindow);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool FilterInput(QObject* receiver, QEvent* event);
    // The warning that an expression was stopped at the time or the memory limit, once for each
    // text.
    void TellStoppedExpression(const QString& text, bool memory);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// Whether receiver is one of Qt's font or pixmap caches, whose timers an export holds back. Matched
// by dynamic type: the font cache has no meta-object.
LORVEX_APP_API bool IsToolkitCacheObject(const QObject* receiver);

} // namespace oxel::ui::common
