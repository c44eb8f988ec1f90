#pragma once
// The settings of an export to numbered still images: file-name prefix, image format, output size,
// scale mode, colour depth and, for EXR, the compression method. Always valid.

#include <exportscreen/AbstractVideoProperty.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QXmlStreamReader>

#include <memory>

namespace oxel::ui::common {
class ComboBox;
class Label;
class LineEdit;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class LORVEX_APP_API ImageSequenceVideoProperty : public AbstractVideoProperty {
    Q_OBJECT

public:
    // With the defaults: prefix "image", PNG, the timeline's size, "Keep Aspect Ratio", 24-bit, PIZ.
    ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                               const project::ProjectPtr& project, QWidget* parent);
    // From the "Video" element the reader stands on; throws ScreenXmlException.
    ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                               const project::ProjectPtr& project, QXmlStreamReader& reader, QWidget* parent);
    ~ImageSequenceVideoProperty() override;

    int ExportFormat() const override;
    void WriteXml(QXmlStreamWriter& writer) const override;
    // Also drops EXR from the codecs for good (PNG is chosen when EXR was).
    void SetSource(const project::ProjectPtr& project, int sourceType, const kcore::KtID& sourceId) override;

    QString Prefix() const;
    // 1003 PNG, 1004 JPG, 1005 BMP, 1006 EXR.
    int Codec() const;
    // 1000 24-bit, 1001 32-bit.
    int ColorDepth() const;
    // 1000 to 1007.
    int ExrCompression() const;

    // The number of images the export would write: the preview shows as many number places as
    // their names have. Until it is known, four.
    void SetFrameTotal(int frames);

    QString PreviewText() const;
    common::LineEdit* PrefixEdit() const;
    common::ComboBox* CodecList() const;
    common::ComboBox* ColorDepthList() const;
    common::ComboBox* CompressionList() const;

signals:
    void SignalPropertyIsInvalid(bool isInvalid);

public slots:
    void SlotPrefixTextChanged(QString text);
    void SlotPrefixEditingFinished();
    void SlotCodecChanged(int index);
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();
    void SlotWidthTextChanged(QString text);
    void SlotHeightTextChanged(QString text);
    void SlotScaleModeChanged(int index);

private:
    ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent);
    void ApplyDefaults(const project::ProjectPtr& project);
    void ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader);
    void ResetFromSource(const project::ProjectPtr& project);
    void CodecChange();
    void UpdatePreview();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::exportscreen
