#pragma once
// The file menu that the ribbon's file button opens over the main window: New, Open, Save and
// Save As in a left column, the recent projects at the right, Options and Exit in the footer. It
// only emits requests; the main window acts on them. The application makes one, as a hidden child
// of the main window. Save and Save As stay disabled until the first project exists.

#include <settings/LorvexAppApi.h>

#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::common {

class FileMenuButton;
class FileMenuItem;
class FileMenuRecentListWidget;
class OxelDocument;

class LORVEX_APP_API FileMenuWidget : public QWidget {
    Q_OBJECT

public:
    FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~FileMenuWidget() override;

    // Rebuilds the recent projects from the setting "MRU"/"Project" (the ribbon calls it before it
    // shows the menu, the main window after it changed the setting).
    void UpdateRecentProjects();
    // The paths the recent list shows, newest first.
    QStringList RecentProjects() const;
    void EnableSaveActions();
    void DisableSaveActions();

    // New, Open, Save, Save As and Exit, in that order.
    QList<QAction*> Actions() const;
    // New, Open, Save, Save As.
    QList<FileMenuItem*> Items() const;
    FileMenuButton* OptionsButton() const;
    FileMenuButton* ExitButton() const;
    FileMenuRecentListWidget* RecentList() const;

signals:
    void SignalNewProject();
    void SignalLoadProject();
    void SignalSaveProject();
    void SignalSaveAsProject();
    void SignalShowOptionsDialog();
    void SignalCloseApplication();
    // Relays a click on a recent project: its absolute path.
    void SignalOpenRecentProject(QString path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
