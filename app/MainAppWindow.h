#pragma once
// The program's one top-level window: frameless, at least 1024 x 768, centred on the primary
// screen or where the user left it, dark. It receives the program's window messages and drives
// the open project's hand-over to the engines.

#include <appmessages/AppMessages.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {
class WindowBorder;
}
namespace oxel::project {
class Project;
}
namespace oxel::ui::common {
class AssetFileMonitor;
}

namespace oxel::ui {

class MainAppWindow : public QWidget, public appmessages::Receiver {
    Q_OBJECT

public:
    MainAppWindow();
    // Stops the playback engine's cache worker before the child widgets go.
    ~MainAppWindow() override;

    // Connects the file menu's requests to the window.
    void ConnectFileMenu();
    // Starts the program on a new, empty project handed to the engines; a failure is shown and
    // leaves the window open with no project.
    void OpenCommandLineProject();

    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The resize strips: top, right, bottom, left. Shown unless the window is maximised.
    QList<common::WindowBorder*> Borders() const;

public slots:
    // Deactivated with an open project (and no export or feature track running), the window
    // remembers the project's files; activated again, it lets the models know which changed.
    void SlotApplicationActivated(bool activated);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Makes the render engine for the project (or gives it the project), then Vimra, then the
    // document. Throws std::exception with the reason when the engine cannot take it.
    void HandProjectToEngines(const std::shared_ptr<project::Project>& project);

    struct Private;
    std::unique_ptr<Private> m_d;
    std::unique_ptr<common::AssetFileMonitor> m_assetMonitor;
    bool m_wasDeactivated = false;
};

} // namespace oxel::ui
