#pragma once
// The export screen's page for publishing a timeline on the video-sharing service: the account,
// the video's title, description, category, tags and privacy, the timeline, range, scale mode and
// resolution, and the Export button, which checks the fields, logs in, and hands an MP4 export to
// a private temporary file, its upload and the optional notice to the sharing site to an Exporter.
// The account name and password live only in their fields; the saved options hold neither.

#include <exportscreen/ExportScreenModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QSize>
#include <QWidget>

#include <memory>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace oxel::ui::common {
class Button;
class CheckBox;
class CheckBoxBanner;
class ComboBox;
class ImageButton;
class Label;
class LineEdit;
class TextEditWrapper;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class Exporter;
class VideoSharingUploader;

// True when length frames last longer than 15 minutes at the frame rate; exactly 15 minutes is not.
bool ExceedsUploadDuration(int length, double frameRate);
// The source offers high definition: at least 1280 wide (counted in square pixels) and 720 high.
bool IsHighDefinitionSource(const QSize& size, double pixelAspectRatio);

class VideoSharingPane : public QWidget, public ExportScreenModelObserver {
    Q_OBJECT

public:
    LORVEX_APP_API explicit VideoSharingPane(QWidget* parent);
    ~VideoSharingPane() override;

    // Fills the timeline list afresh, adopts the timeline an export link asked for, and updates the
    // length, the limit and the resolutions.
    LORVEX_APP_API void Refresh();
    // False while an export runs; otherwise lets go of the last exporter.
    LORVEX_APP_API bool CanLeave();
    // The "YouTubeOptions" record inside the screen's "YouTube" element.
    LORVEX_APP_API void SaveXml(QXmlStreamWriter& writer) const;
    // The reader stands on the start of "YouTube"; throws ScreenXmlException.
    LORVEX_APP_API void LoadXml(QXmlStreamReader& reader);
    LORVEX_APP_API void ApplyOptions(int exportArea);

    LORVEX_APP_API int ExportArea() const;
    LORVEX_APP_API int ScaleMode() const;
    LORVEX_APP_API QString Category() const;
    LORVEX_APP_API int TimelineType() const;
    LORVEX_APP_API const kcore::KtID& TimelineId() const;
    LORVEX_APP_API int ResolutionType() const;
    LORVEX_APP_API Exporter* CurrentExporter() const;
    LORVEX_APP_API std::shared_ptr<VideoSharingUploader> CurrentUploader() const;

    LORVEX_APP_API common::LineEdit* AccountField() const;
    LORVEX_APP_API common::LineEdit* PasswordField() const;
    LORVEX_APP_API common::LineEdit* TitleField() const;
    LORVEX_APP_API common::CheckBox* PrivacyBox() const;
    LORVEX_APP_API common::ComboBox* TimelineList() const;
    LORVEX_APP_API common::ComboBox* ExportAreaList() const;
    LORVEX_APP_API common::ComboBox* ScaleModeList() const;
    LORVEX_APP_API common::ComboBox* CategoryList() const;
    LORVEX_APP_API common::Label* LengthLabel() const;
    LORVEX_APP_API common::TextEditWrapper* DescriptionField() const;
    LORVEX_APP_API common::TextEditWrapper* TagsField() const;
    LORVEX_APP_API common::ImageButton* StandardButton() const;
    LORVEX_APP_API common::ImageButton* HighDefinitionButton() const;
    LORVEX_APP_API common::CheckBoxBanner* BroadcastBanner() const;
    LORVEX_APP_API common::Button* ExportButton() const;
    // The markers beside the fields: account, password, title, length, description, category, tags.
    enum Marker {
        AccountMarker,
        PasswordMarker,
        TitleMarker,
        LengthMarker,
        DescriptionMarker,
        CategoryMarker,
        TagsMarker
    };
    LORVEX_APP_API common::ToolButton* MarkerOf(Marker marker) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void SlotAccountTextChanged(const QString& newText);
    void SlotPasswordTextChanged(const QString& newText);
    void SlotTitleTextChanged(const QString& newText);
    void SlotPrivacyStateChanged(int state);
    void SlotTimelineChanged(int idx);
    void SlotExportAreaChanged(int idx);
    void SlotScaleModeChanged(int idx);
    void SlotDescriptionTextChanged();
    void SlotCategoryChanged(int idx);
    void SlotTagsTextChanged();
    void SlotResolutionChanged();
    void SlotExport();
    void SlotExportFinished();

private:
    void AdoptRequestedTimeline(const project::ProjectPtr& project);
    void UpdateLength(const project::ProjectPtr& project);
    void UpdateScaleModeEnabled();
    // True when it marked a field.
    bool ValidateFields();
    bool IsExporting() const;
    void SelectTimeline(const kcore::KtID& id);
    void SelectExportArea(int area);
    void SelectScaleMode(int mode);
    void SelectCategory(const QString& key);
    void ShowCaptchaRequired();
    void ShowLoginError(int code);
    // Sets the writer and the encoders up and starts the exporter; false when nothing started.
    bool StartExport(const project::ProjectPtr& project);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::exportscreen
