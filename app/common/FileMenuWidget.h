#pragma once
// The file menu that the ribbon's file button opens over the main window: the project commands,
// the recent projects, options and exit. It only emits requests; the main window acts on them.
// The application makes one, as a hidden child of the main window.

#include <QStringList>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class OxelDocument;

class FileMenuWidget : public QWidget {
    Q_OBJECT

public:
    FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~FileMenuWidget() override;

    // Refills the recent projects from the setting "MRU"/"Project" (the ribbon calls it before it
    // shows the menu).
    void UpdateRecentProjects();
    QStringList RecentProjects() const;

signals:
    void SignalNewProject();
    void SignalLoadProject();
    void SignalSaveProject();
    void SignalSaveAsProject();
    void SignalShowOptionsDialog();
    void SignalCloseApplication();
    void SignalOpenRecentProject(QString fileName);

private:
    std::shared_ptr<OxelDocument> m_document;
    QStringList m_recentProjects;
};

} // namespace oxel::ui::common
