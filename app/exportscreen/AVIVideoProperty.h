#pragma once
// The video settings of an AVI export: DV PAL and DV NTSC, always interlaced with their size, rate
// and 24-bit colour locked by the DV standard, or Uncompressed, always progressive and free.
// A timeline that already has the DV geometry gets DV by itself. A breach of the DV rules marks
// the offending fields, shows warning buttons and reports the settings invalid.

#include <exportscreen/AbstractVideoProperty.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QXmlStreamReader>

#include <memory>

namespace oxel::ui::common {
class ComboBox;
class LineEdit;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class LORVEX_APP_API AVIVideoProperty : public AbstractVideoProperty {
    Q_OBJECT

public:
    AVIVideoProperty(int sourceType, const kcore::KtID& sourceId, const project::ProjectPtr& project,
                     QWidget* parent);
    // From the "Video" element the reader stands on; throws ScreenXmlException.
    AVIVideoProperty(int sourceType, const kcore::KtID& sourceId, const project::ProjectPtr& project,
                     QXmlStreamReader& reader, QWidget* parent);
    ~AVIVideoProperty() override;

    int ExportFormat() const override;
    void WriteXml(QXmlStreamWriter& writer) const override;
    void SetSource(const project::ProjectPtr& project, int sourceType, const kcore::KtID& sourceId) override;

    // 1000 DV PAL, 1001 DV NTSC, 1002 Uncompressed.
    int Codec() const;
    double FrameRate() const;
    // 1 progressive, 2 lower field first, 3 upper field first.
    int FieldType() const;
    // 0 PAL, 1 NTSC.
    int DVType() const;
    // 0 normal, 1 wide.
    int DVAspectRatio() const;
    // 32 for "32-bit (RGBA)", 24 otherwise.
    int BitsPerPixel() const;
    // 1000 or 1001.
    int ColorDepth() const;

    common::ComboBox* CodecList() const;
    common::ComboBox* FrameRateBox() const;
    common::ComboBox* FieldTypeList() const;
    common::ComboBox* AspectRatioList() const;
    common::ComboBox* ColorDepthList() const;
    // Width, height, frame rate.
    common::ToolButton* WarningButton(int which) const;

signals:
    void SignalPropertyIsInvalid(bool isInvalid);

public slots:
    void SlotCodecChanged(int index);
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();
    void SlotWidthTextChanged(QString text);
    void SlotHeightTextChanged(QString text);
    void SlotScaleModeChanged(int index);
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(QString frameRate);
    void SlotAspectRatioChanged(int index);

private:
    AVIVideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent);
    void ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader);
    void ResetFromSource(const project::ProjectPtr& project);
    void CodecChange();
    void CheckDV();
    void WriteSize(int width, int height, double frameRate);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::exportscreen
