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

class LORVEX_APP_API VideoSharingPane : public QWidget, public ExportScreenModelObserver {
    Q_OBJECT

public:
    explicit VideoSharingPane(QWidget* parent);
    ~VideoSharingPane() override;

    // Fills the timeline list afresh, adopts the timeline an export link asked for, and updates the
    // length, the limit and the resolutions.
    void Refresh();
    // False while an export runs; otherwise lets go of the last exporter.
    bool CanLeave();
    // The "YouTubeOptions" record inside the screen's "YouTube" element.
    void SaveXml(QXmlStreamWriter& writer) const;
    // The reader stands on the start of "YouTube"; throws ScreenXmlException.
    void LoadXml(QXmlStreamReader& reader);
    void ApplyOptions(int exportArea);

    int ExportArea() const;
    int ScaleMode() const;
    QString Category() const;
    int TimelineType() const;
    const kcore::KtID& TimelineId() const;
    int ResolutionType() const;
    Exporter* CurrentExporter() const;
    std::shared_ptr<VideoSharingUploader> CurrentUploader() const;

    common::LineEdit* AccountField() const;
    common::LineEdit* PasswordField() const;
    common::LineEdit* TitleField() const;
    common::CheckBox* PrivacyBox() const;
    common::ComboBox* TimelineList() const;
    common::ComboBox* ExportAreaList() const;
    common::ComboBox* ScaleModeList() const;
    common::ComboBox* CategoryList() const;
    common::Label* LengthLabel() const;
    common::TextEditWrapper* DescriptionField() const;
    common::TextEditWrapper* TagsField() const;
    common::ImageButton* StandardButton() const;
    common::ImageButton* HighDefinitionButton() const;
    common::CheckBoxBanner* BroadcastBanner() const;
    common::Button* ExportButton() const;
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
    common::ToolButton* MarkerOf(Marker marker) const;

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
