#pragma once
// The two audio settings forms: AVIAudioProperty (PCM, nothing to choose) and MP4AudioProperty
// (AAC with one of seventeen bit rates, marked when too high for the sample rate).

#include <exportscreen/AbstractAudioProperty.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QXmlStreamReader>

#include <memory>

namespace oxel::ui::common {
class ComboBox;
class Label;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class LORVEX_APP_API AVIAudioProperty : public AbstractAudioProperty {
    Q_OBJECT

public:
    AVIAudioProperty(const project::ProjectPtr& project, QWidget* parent);
    // From the "Audio" element the reader stands on; throws ScreenXmlException.
    AVIAudioProperty(const project::ProjectPtr& project, QXmlStreamReader& reader, QWidget* parent);
    ~AVIAudioProperty() override;

    const kcore::KtID& ID() const override;
    int ExportFormat() const override;
    void WriteXml(QXmlStreamWriter& writer) const override;
    // Always reports the form valid.
    void UpdateFromTimeline(const project::ProjectPtr& project) override;
    void EmitPropertyIsInvalid(bool isInvalid) override;
    int SampleRate() const override;

    int SampleRateCode() const;
    QString SampleRateText() const;
    common::ComboBox* CodecList() const;

signals:
    void SignalPropertyIsInvalid(bool isInvalid);

private:
    explicit AVIAudioProperty(QWidget* parent);

    struct AVIAudioPropertyPrivate;
    std::unique_ptr<AVIAudioPropertyPrivate> m_d;
};

class LORVEX_APP_API MP4AudioProperty : public AbstractAudioProperty {
    Q_OBJECT

public:
    // A new form selects "192 Kbps"; nothing is checked until UpdateFromTimeline.
    MP4AudioProperty(const project::ProjectPtr& project, QWidget* parent);
    MP4AudioProperty(const project::ProjectPtr& project, QXmlStreamReader& reader, QWidget* parent);
    ~MP4AudioProperty() override;

    const kcore::KtID& ID() const override;
    int ExportFormat() const override;
    void WriteXml(QXmlStreamWriter& writer) const override;
    void UpdateFromTimeline(const project::ProjectPtr& project) override;
    void EmitPropertyIsInvalid(bool isInvalid) override;
    int SampleRate() const override;

    int SampleRateCode() const;
    // KtMedia's AAC bit-rate code of the chosen entry.
    int BitrateCode() const;
    QString SampleRateText() const;
    common::ComboBox* CodecList() const;
    common::ComboBox* BitrateList() const;
    common::ToolButton* WarningButton() const;

signals:
    void SignalPropertyIsInvalid(bool isInvalid);

public slots:
    void SlotBitrateChanged(int idx);

private:
    explicit MP4AudioProperty(QWidget* parent);
    void CheckBitrate();

    struct MP4AudioPropertyPrivate;
    std::unique_ptr<MP4AudioPropertyPrivate> m_d;
};

} // namespace oxel::ui::exportscreen
