#pragma once
// The program's one top-level window: frameless, at least 1024 x 768, centred on the primary
// screen or where the user left it, dark. From top to bottom it stacks the ribbon, the current
// screen and the status bar between its resize strips. It owns the screen manager and the
// window-system model, receives the program's window messages, switches screens, relays the
// application's activation to the project's assets, and drives the open project's hand-over to
// the engines.

#include <docking/ScreenArea.h>
#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <model/UserPrompts.h>

#include <appmessages/AppMessages.h>

#include <QRect>
#include <QWidget>

#include <memory>

class QScreen;
class QStackedWidget;

namespace oxel::ui::common {
class WindowBorder;
}
namespace oxel::project {
class Project;
}

namespace oxel::ui {

class AbstractScreen;
class RibbonBar;
class ScreenManager;
class StatusBar;

class LORVEX_APP_API MainAppWindow : public QWidget,
                                     public WindowSystemModelObserver,
                                     public appmessages::Receiver {
    Q_OBJECT

public:
    MainAppWindow();
    // Stops the playback engine's cache worker before the child widgets go.
    ~MainAppWindow() override;

    // Connects the file menu's requests to the window.
    void ConnectFileMenu();
    // Opens the project file the program's command line names (an existing file ending exactly
    // in ".lvjp"); does nothing otherwise.
    void OpenCommandLineProject();
    void OpenCommandLineProject(const QStringList& arguments);

    // Every message from 0x400 up goes to the effects screen and then the export screen, while they
    // exist; then 0x8003 shows the screen its record names.
    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The resize strips: top, right, bottom, left. Shown unless the window is maximised.
    QList<common::WindowBorder*> Borders() const;
    WindowSystemModelPtr Model() const;
    RibbonBar* Ribbon() const;
    StatusBar* GetStatusBar() const;
    QStackedWidget* Screens() const;
    ScreenManager& GetScreenManager() const;
    // Takes a screen out of the stack (the screen manager's removal).
    void TakeScreenFromStack(AbstractScreen* screen);

    // Shows the model's current screen (2200/1301) and follows the window state (2200/1300).
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    // The project commands. None acts while a project file is being read. New, open and close ask
    // first whether to save a changed project; Cancel, or a save that fails, stops them. A failed
    // open or save says why and changes nothing.
    void SlotNewProject();
    // Asks for the project file first.
    void SlotLoadProject();
    void SlotLoadProject(const QString& path);
    // Without a file name yet, asks for one as Save As does. True when the project was written.
    bool SlotSaveProject();
    bool SlotSaveAsProject(bool fromSave);
    bool SlotSaveAsProject();
    void SlotShowOptionsDialog();
    void SlotShowAboutDialog();

    // Deactivated with an open project, the window stops playback, puts the assets to sleep when
    // asked to, and remembers the project's files; activated again, it wakes them and lets the
    // models know which files changed. Nothing is remembered while an export or a track runs.
    void SlotApplicationActivated(bool activated);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Refused while an export runs or when the save prompt stops; otherwise stores the geometry and
    // the effects layout and trims the audio cache.
    void closeEvent(QCloseEvent* event) override;

private:
    void KeepOnAvailableArea();
    void HideFileMenu();
    // Hides the file menu; false while a project file is being read.
    bool BeginProjectCommand();
    // BeginProjectCommand for a command that replaces the project (new, open): also false while an
    // export runs.
    bool BeginProjectSwitch();
    // The save prompt: true to go on.
    bool AskToSaveChanges();
    QString ChooseProjectFile(common::FileChooserRequest::Kind kind, const QString& caption);
    bool SaveToFile(const QString& path);
    // Takes the old project's screens and model down and hands the project to the engines; the
    // engine's refusal comes back as its text (empty on success).
    QString SwitchToProject(const std::shared_ptr<project::Project>& project);
    void LeaveFailedSwitch(const QString& error);
    // A new model, with the window, the ribbon and the status bar observing it.
    void ReplaceModel();
    // Makes the render engine for the project (or gives it the project), then Vimra, then the
    // document. Throws std::exception with the reason when the engine cannot take it.
    void HandProjectToEngines(const std::shared_ptr<project::Project>& project);
    // The sequence first, then the composite shots until the first that does not fit: one warning
    // at most.
    void CheckProjectVideoMemory();
    void ShowProjectName(const QString& title, const QString& name);
    void EnableProjectCommands();
    void ShowCurrentScreen();
    void RememberRecentProject(const QString& path);
    void FlashFloatingWindows();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui
