#pragma once
// The export screen's page for exporting the editor sequence or one composite shot to an MP4 or AVI
// movie or to a numbered image sequence: the timeline, range and format choices, the format's
// settings forms, and the Export button, which asks for the target, sets the writer and the
// encoders up and hands them to an Exporter. Model notifications are ignored; the screen calls
// Refresh on every activation.

#include <exportscreen/ExportScreenModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QWidget>

#include <memory>

class QStackedWidget;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace oxel::ui::common {
class Button;
class CheckBox;
class ComboBox;
class Label;
class PropertyContainerWidget;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class Exporter;
struct ImageSequenceData;

class ComputerPane : public QWidget, public ExportScreenModelObserver {
    Q_OBJECT

public:
    LORVEX_APP_API explicit ComputerPane(QWidget* parent);
    ~ComputerPane() override;

    // Fills the timeline list afresh, adopts the timeline the user asked to export and updates the
    // length and the settings forms.
    LORVEX_APP_API void Refresh();
    // False while an export runs; otherwise lets go of the last exporter.
    LORVEX_APP_API bool CanLeave();
    // Inside the screen's "Computer" element.
    LORVEX_APP_API void SaveXml(QXmlStreamWriter& writer) const;
    // The reader stands on the start of "Computer"; throws ScreenXmlException.
    LORVEX_APP_API void LoadXml(QXmlStreamReader& reader);
    LORVEX_APP_API void ApplyOptions(int exportArea, int exportFormat);

    LORVEX_APP_API int CurrentExportArea() const;
    LORVEX_APP_API int CurrentExportFormat() const;
    LORVEX_APP_API int TimelineType() const;
    LORVEX_APP_API const kcore::KtID& TimelineId() const;
    // The exporter of the running or last export; null before the first and after CanLeave.
    LORVEX_APP_API Exporter* CurrentExporter() const;

    LORVEX_APP_API common::ComboBox* TimelineList() const;
    LORVEX_APP_API common::ComboBox* ExportAreaList() const;
    LORVEX_APP_API common::ComboBox* ExportFormatList() const;
    LORVEX_APP_API common::Label* LengthLabel() const;
    LORVEX_APP_API common::CheckBox* VideoCheckBox() const;
    LORVEX_APP_API common::CheckBox* AudioCheckBox() const;
    common::PropertyContainerWidget* VideoGroup() const;
    LORVEX_APP_API common::PropertyContainerWidget* AudioGroup() const;
    LORVEX_APP_API QStackedWidget* VideoStack() const;
    LORVEX_APP_API QStackedWidget* AudioStack() const;
    LORVEX_APP_API common::Button* ExportButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void SlotTimelineChanged(int index);
    void SlotExportAreaChanged(int index);
    void SlotExportFormatChanged(int index);
    void SlotExportVideoOrAudioChanged();
    void SlotVideoPropertyIsInvalid(bool isInvalid);
    void SlotAudioPropertyIsInvalid(bool isInvalid);
    void SlotExport();
    void SlotExportFinished();

private:
    void AdoptRequestedTimeline(const project::ProjectPtr& project, bool clearRequest);
    void UpdateLength(const project::ProjectPtr& project);
    void UpdateVideoProperty(const project::ProjectPtr& project);
    void UpdateAudioProperty(const project::ProjectPtr& project);
    void UpdateExportButton();
    void LoadEncodersXml(QXmlStreamReader& reader);
    bool IsVideoEnabled() const;
    bool IsAudioEnabled() const;
    void SelectTimeline(const kcore::KtID& id);
    void SelectExportArea(int area);
    void SelectExportFormat(int format);
    bool IsExporting() const;
    // Sets the writer and encoders of a movie up and starts the exporter; false when nothing
    // started (the user was told why).
    bool ExportMovie(int format, const QString& target);
    bool ExportImages(const QString& folder);
    // True when no file of the folder has the name of an image the export writes, or the user
    // agreed to replace them.
    bool MayReplaceImages(const QString& folder, const ImageSequenceData& images);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::exportscreen
