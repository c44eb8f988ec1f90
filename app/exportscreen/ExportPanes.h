#pragma once
// The export screen's pane for uploading to the video-sharing service. Its options and the upload
// are not built yet; it keeps what the screen gives it (the selections applied, how often it
// refreshed, whether it holds an export job) and writes and reads its empty options element.

#include <exportscreen/ExportScreenModel.h>

#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QList>

namespace oxel::ui::exportscreen {

class ExportPane : public QWidget, public ExportScreenModelObserver {
    Q_OBJECT

public:
    ExportPane(const QString& optionsElement, QWidget* parent);
    ~ExportPane() override;

    // Writes the pane's options element.
    void SaveXml(QXmlStreamWriter& writer) const;
    // Reads the pane's options from the reader standing on the pane's start element.
    void LoadXml(QXmlStreamReader& reader);
    // Chooses the pane's choices afresh from the project.
    void Refresh();
    // Lets go of the export job the pane holds; false while an export runs.
    bool CanLeave();

    QList<int> AppliedOptions() const;
    int RefreshCount() const;
    bool HoldsExportJob() const;
    void SetHoldsExportJob(bool holds);

protected:
    void SetAppliedOptions(const QList<int>& codes);

private:
    QString m_optionsElement;
    QList<int> m_applied;
    int m_refreshes = 0;
    bool m_holdsJob = false;
};

class YouTubePane : public ExportPane {
    Q_OBJECT

public:
    explicit YouTubePane(QWidget* parent);
    // Selects the pane's default (the export screen passes 1002) and refreshes.
    void ApplyOptions(int selection);
};

} // namespace oxel::ui::exportscreen
