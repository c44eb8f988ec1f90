#pragma once
// The program's side of the in-application web pages: what the control page may ask of the
// program (version, platform, content folder, recent projects, geometry, a browser, a new or an
// opened project, the about box) and what the program tells it (which panes exist, which screen
// the user views, the export destination). The web control owns the one assistant and publishes
// its facade to its page as `OxelApplication`; slot results reach the page asynchronously.

#include <settings/LorvexAppApi.h>
#include <web/WebScriptObject.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace oxel::ui::common {

class LORVEX_APP_API OxelWebAssistant : public QObject {
    Q_OBJECT

public:
    explicit OxelWebAssistant(QObject* parent = nullptr);
    ~OxelWebAssistant() override;

    // Connects the page's requests to the main window's SlotNewProject, SlotLoadProject(QString)
    // and SlotShowAboutDialog, where it has them.
    void SetMainWindow(QWidget* mainWindow);
    QWidget* MainWindow() const;

signals:
    void SignalNewProject();
    void SignalOpenProject(QString fileName);
    void SignalShowAboutDialog();
    void SignalWebViewConstructed(QString pageName, QObject* pageWrapper);
    void SignalWebViewDestroyed(QString pageName);
    void SignalExportDestinationChanged(QString destination);
    void SignalUserNowViewingScreen(QString screenName);

public slots:
    QString getReadableProgramVersion();
    QString getProgramPlatform();
    QString getProgramVersion();
    QString getWebContentPath();
    void launchBrowser(QString url);
    void showAboutDialog();
    void newProject();
    void openProject();
    QVariant getRecentProjects();
    // Opens only a path the recent-projects list holds: the page may come from outside.
    void openRecentProject(QString fileIdentifier);
    int getProgramWidth();
    int getProgramHeight();
    int getOffsetX();
    int getOffsetY();
    int getDesktopWidth();
    int getDesktopHeight();
    int getDesktopOriginX();
    int getDesktopOriginY();

private:
    QStringList CleanedRecentProjects();

    QPointer<QWidget> m_mainWindow;
};

// What the control page sees of the assistant: its slots and signals and nothing of the object
// the program works with, whose name and life a page cannot touch.
class WebAssistantFacade : public WebScriptObject {
    Q_OBJECT

public:
    LORVEX_APP_API WebAssistantFacade(OxelWebAssistant* assistant, QObject* parent);
    ~WebAssistantFacade() override;

signals:
    void SignalNewProject();
    void SignalOpenProject(QString fileName);
    void SignalShowAboutDialog();
    void SignalWebViewConstructed(QString pageName, QObject* pageWrapper);
    void SignalWebViewDestroyed(QString pageName);
    void SignalExportDestinationChanged(QString destination);
    void SignalUserNowViewingScreen(QString screenName);

public slots:
    QString getReadableProgramVersion();
    QString getProgramPlatform();
    QString getProgramVersion();
    QString getWebContentPath();
    void launchBrowser(QString url);
    void showAboutDialog();
    void newProject();
    void openProject();
    QVariant getRecentProjects();
    void openRecentProject(QString fileIdentifier);
    int getProgramWidth();
    int getProgramHeight();
    int getOffsetX();
    int getOffsetY();
    int getDesktopWidth();
    int getDesktopHeight();
    int getDesktopOriginX();
    int getDesktopOriginY();

private:
    QPointer<OxelWebAssistant> m_assistant;
};

} // namespace oxel::ui::common
