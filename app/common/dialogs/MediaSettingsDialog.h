#pragma once
// The "MEDIA PROPERTIES" window of a movie, sound file or image sequence of the media bin: what
// the file holds, the asset's name, and overrides of its frame rate and pixel aspect ratio; for a
// missing or unreadable file only the name and, when missing, a relink. It never changes the
// project: accepting hands the values back as a MediaAssetInfo through SignalFinished, after the
// window has closed, and the receiver makes the undoable edit. It deletes itself when closed.

#include <common/document/OxelDocument.h>
#include <kit/FloatingWindow.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class CheckBox;
class ColorBlockWidget;
class ComboBox;
class Label;
class LineEdit;
class PipetteButton;

class LORVEX_APP_API MediaSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    // Keys of the information texts (ValueLabel).
    enum Text : int {
        FieldTypeText = 1006,
        SampleRateText = 1008,
        ContainerText = 1009,
        DurationText = 1010,
        ResolutionText = 1011,
        BitDepthText = 1012,
        VideoCodecText = 1013,
        AudioFormatText = 1014,
        AudioCodecText = 1015,
        FileSizeText = 1016,
    };

    // loadStatus and videoProblem: the two codes of the media bin's last thumbnail load of the
    // asset (0 and 0 when the caller has none). The full form needs a present file and a load
    // status of 0, 13 or 15; a video-only file whose video could not be decoded gets the relink form.
    MediaSettingsDialog(const project::MediaAssetPtr& asset, const project::ProjectPtr& project,
                        const OxelDocumentPtr& document, int loadStatus, int videoProblem, QWidget* parent);
    ~MediaSettingsDialog() override;

    void done(int result) override;

    bool IsRelinkForm() const;
    LineEdit* NameField() const;
    LineEdit* PathEdit() const;
    Button* OkButton() const;
    // Null in the full form.
    Button* RelinkButton() const;
    // The message of the relink form, or "The video stream is not supported" of an undecodable
    // video; null otherwise.
    Label* MessageLabel() const;
    // Null when the form does not show that text.
    Label* ValueLabel(int text) const;
    // Null without video (the full form); the frame-rate ones are hidden for image sequences.
    ComboBox* FrameRateList() const;
    CheckBox* FrameRateFromFile() const;
    ComboBox* AspectList() const;
    CheckBox* AspectFromFile() const;
    // Null unless the video has an alpha channel.
    ComboBox* AlphaTypeList() const;
    ColorBlockWidget* AlphaColorSwatch() const;
    PipetteButton* AlphaPipette() const;
    CheckBox* InvertAlphaBox() const;
    // The group boxes by title ("VIDEO", "AUDIO", "ALPHA"); null when not shown.
    QWidget* Group(const QString& title) const;
    double EditedFrameRate() const;

signals:
    void SignalFinished(const kcore::KtID& id, common::MediaAssetInfo info);

public slots:
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(const QString& text);
    void SlotAlphaTypeChanged(int index);
    void SlotAspectRatioChanged(int index);
    void SlotFrameRateCheckBoxChanged(int state);
    void SlotAspectRatioCheckBoxChanged(int state);
    void SlotRelinkAsset();

private:
    void BuildFullForm();
    void BuildRelinkForm();
    void ApplyFrameRate(bool override);
    void ApplyAspectRatio(bool override);
    QString DurationAt(double rate) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
