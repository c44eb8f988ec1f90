#pragma once
// The audio settings forms of the file export pane: PCM for AVI, AAC for MP4. The sample rate is
// not chosen: each form shows the editor sequence's rate read-only, and the export uses it.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QWidget>

class QXmlStreamWriter;

namespace oxel::ui::exportscreen {

class LORVEX_APP_API AbstractAudioProperty : public QWidget {
public:
    explicit AbstractAudioProperty(QWidget* parent);
    ~AbstractAudioProperty() override;
    AbstractAudioProperty(const AbstractAudioProperty&) = delete;
    AbstractAudioProperty& operator=(const AbstractAudioProperty&) = delete;

    virtual const kcore::KtID& ID() const = 0;
    // 1000 MP4, 1001 AVI.
    virtual int ExportFormat() const = 0;
    virtual void WriteXml(QXmlStreamWriter& writer) const = 0;
    // Reads the project's sample rate again and checks the form.
    virtual void UpdateFromTimeline(const project::ProjectPtr& project) = 0;
    virtual void EmitPropertyIsInvalid(bool isInvalid) = 0;
    // Hz.
    virtual int SampleRate() const = 0;
};

// KtMedia's sample-rate code (the index in 8000, 11025, ... 96000 Hz) of a project's rate; 7
// (44100 Hz) for a rate a project cannot have.
LORVEX_APP_API int SampleRateCodeFromHz(int hertz);
// Hz of a sample-rate code; 48000 for a code outside the table.
int SampleRateFromCode(int code);
// Bits per second of KtMedia's AAC bit-rate code (0 32 kb/s to 16 1024 kb/s); 0 outside it.
LORVEX_APP_API int AacBitrateFromCode(int code);

} // namespace oxel::ui::exportscreen
