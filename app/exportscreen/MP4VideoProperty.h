#pragma once
// The video settings of an MP4 export: H.264 with its profile, level and bit-rate mode, the frame
// size, scale mode, frame rate and pixel aspect ratio. A size and rate that do not fit the level
// are marked, with warning buttons, and reported invalid; the bit rates keep within the range the
// encoder allows for the profile and level.

#include <exportscreen/AbstractVideoProperty.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QXmlStreamReader>

#include <memory>

namespace oxel::ui::common {
class ComboBox;
class LineEdit;
class SliderControl;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class LORVEX_APP_API MP4VideoProperty : public AbstractVideoProperty {
    Q_OBJECT

public:
    MP4VideoProperty(int sourceType, const kcore::KtID& sourceId, const project::ProjectPtr& project,
                     QWidget* parent);
    // From the "Video" element the reader stands on; throws ScreenXmlException.
    MP4VideoProperty(int sourceType, const kcore::KtID& sourceId, const project::ProjectPtr& project,
                     QXmlStreamReader& reader, QWidget* parent);
    ~MP4VideoProperty() override;

    int ExportFormat() const override;
    void WriteXml(QXmlStreamWriter& writer) const override;
    void SetSource(const project::ProjectPtr& project, int sourceType, const kcore::KtID& sourceId) override;

    double FrameRate() const;
    int FieldType() const;
    // The PAR code, 0 to 7.
    int AspectRatio() const;
    // KtEncoderH264's profile (0 to 2), level (0 to 14) and bit-rate mode (0 constant, 1 variable).
    int Profile() const;
    int Level() const;
    int BitrateMode() const;
    // Bits per second, truncated: the target rate in the variable mode, the bit rate otherwise.
    int Bitrate() const;
    // Bits per second, truncated, also in the constant mode.
    int MaxBitrate() const;
    int ColorDepth() const;

    common::ComboBox* FrameRateBox() const;
    common::ComboBox* AspectRatioList() const;
    common::ComboBox* ProfileList() const;
    common::ComboBox* LevelList() const;
    common::ComboBox* EncodingList() const;
    // The controls are made anew on every profile or level change: fetch them again after one.
    // 0 Bitrate, 1 Target Bitrate, 2 Max Bitrate.
    common::SliderControl* BitrateControl(int which) const;
    // 0 width, 1 height, 2 frame rate, 3 level.
    common::ToolButton* WarningButton(int which) const;

signals:
    void SignalPropertyIsInvalid(bool isInvalid);

public slots:
    void SlotWidthTextChanged(QString text);
    void SlotHeightTextChanged(QString text);
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();
    void SlotScaleModeChanged(int idx);
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(QString frameRate);
    void SlotProfileTypeChanged(int idx);
    void SlotLevelTypeChanged(int idx);
    void SlotBitrateModeTypeChanged(int idx);

private:
    MP4VideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent);
    void ApplyDefaults(const project::ProjectPtr& project);
    void ApplyTimelineSettings(const project::ProjectPtr& project);
    void ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader);
    bool ValidateLevel();
    void ApplyBitrateRange(int profile, int level);
    void RebuildBitrateControls(double minimum, double maximum);
    void ShowBitrateRows(int mode);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::exportscreen
