#pragma once
// The project screen's pane of the editor sequence's settings: a template row above the video
// section (width, height, frame rate, pixel aspect ratio, field order) and the audio section
// (sample rate). The pane edits its own copy of the values; the screen reads it, applies it
// through undo commands and makes the pane reload the project's values. Values out of range are
// marked while typed and corrected when editing ends. Choosing a template fills the pane; editing
// a value selects the template it matches, or "Custom". Notifications of the sequence's fields
// reach the pane from the screen's model and are passed on to the other screens' models.

#include <projectscreen/ProjectScreenModel.h>
#include <settings/LorvexAppApi.h>

#include <common/formats/CompositionTemplates.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/AudioVideoSettings.h>

#include <QHash>
#include <QString>
#include <QWidget>

namespace oxel::ui::common {
class ComboBox;
class Label;
class LineEdit;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::projectscreen {

class EditorSettingsPane : public QWidget, public ProjectScreenModelObserver {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 4096;
    static constexpr int kMaximumHeight = 3112;

    LORVEX_APP_API EditorSettingsPane(const project::AudioVideoSettings& settings, QWidget* parent);
    ~EditorSettingsPane() override;

    // Whether the width, height, frame rate, pixel aspect ratio or sample rate differs from the
    // editor sequence's.
    LORVEX_APP_API bool IsModified() const;
    // The sequence's settings with the pane's five values in them.
    LORVEX_APP_API project::AudioVideoSettings GetSettings() const;
    LORVEX_APP_API void ResetFromProject();
    // Reads the template files again and selects the entry the values match.
    LORVEX_APP_API void RefreshTemplates();
    // Ends any editing in progress as leaving the fields would: sizes and the frame rate within
    // their ranges.
    LORVEX_APP_API void FinishEditing();

    LORVEX_APP_API void SetSize(int width, int height);
    void SetFromSettings(const project::AudioVideoSettings& settings);
    LORVEX_APP_API void ApplyTemplate(const common::CompositionTemplate& composition);
    void ReloadTemplates();
    bool SelectMatchingTemplate();
    LORVEX_APP_API void UpdateTemplateSelection();
    // The width of the four boxes: the widest template, pixel-aspect and sample-rate name, plus 50,
    // at most 400.
    LORVEX_APP_API int ComboWidth() const;
    int LabelColumnWidth() const;

    double FrameRate() const { return m_frameRate; }
    int PixelAspectRatio() const { return m_pixelAspectRatio; }
    int SampleRate() const { return m_sampleRate; }
    const kcore::KtID& CurrentTemplateId() const { return m_currentTemplateId; }
    const kcore::KtID& CustomTemplateId() const { return m_customId; }

    common::LineEdit* WidthEdit() const { return m_width; }
    common::LineEdit* HeightEdit() const { return m_height; }
    common::ComboBox* TemplateBox() const { return m_templates; }
    common::ComboBox* FrameRateBox() const { return m_frameRateBox; }
    common::ComboBox* PixelAspectBox() const { return m_pixelAspectBox; }
    common::ComboBox* SampleRateBox() const { return m_sampleRateBox; }
    common::Label* FieldTypeLabel() const { return m_fieldType; }
    common::ToolButton* SaveButton() const { return m_save; }
    common::ToolButton* DeleteButton() const { return m_delete; }

    using ProjectScreenModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotTemplateChanged(int index);
    void SlotSaveTemplate();
    void SlotTemplateDialogFinished(QString name);
    void SlotDeleteTemplate();
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();
    void SlotWidthTextChanged(QString text);
    void SlotHeightTextChanged(QString text);
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(QString text);
    void SlotAspectRatioChanged(int index);
    void SlotSampleRateChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetFrameRate(double rate);
    void SetPixelAspectRatio(int par);
    void SetSampleRate(int hertz);
    void SizeTextChanged(common::LineEdit* edit, const QString& text, int maximum);
    void SizeEditingFinished(common::LineEdit* edit, int maximum);
    void SetControlsNormal();
    common::CompositionTemplate TemplateFromPane() const;
    project::AudioVideoSettings SequenceSettings() const;
    void BuildLayout();

    bool m_loading = false;
    kcore::KtID m_currentTemplateId;
    kcore::KtID m_customId;
    common::LineEdit* m_width = nullptr;
    common::LineEdit* m_height = nullptr;
    common::ComboBox* m_templates = nullptr;
    common::ComboBox* m_frameRateBox = nullptr;
    common::ComboBox* m_pixelAspectBox = nullptr;
    common::ComboBox* m_sampleRateBox = nullptr;
    common::Label* m_fieldType = nullptr;
    common::ToolButton* m_save = nullptr;
    common::ToolButton* m_delete = nullptr;
    double m_frameRate;
    int m_fieldOrder = 0;
    int m_pixelAspectRatio = 0;
    int m_sampleRate = 48000;
    QHash<int, QString> m_labelTexts;
    QHash<kcore::KtID, common::CompositionTemplate> m_shipped;
    QHash<kcore::KtID, common::CompositionTemplate> m_user;
};

} // namespace oxel::ui::projectscreen
