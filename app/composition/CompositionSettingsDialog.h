#pragma once
// The "COMPOSITE SHOT PROPERTIES" window: name, duration, frame size, frame rate, pixel aspect
// ratio, the composition templates, and the fog and motion blur of a composite shot. It serves a
// new empty composite shot, one made from an asset of the media bin, and the settings of an
// existing one. It never changes the project's assets: accepting hands the values back as a
// CompositionAssetInfo through SignalFinished, after the window has closed, and remembers them in
// the project's metadata for the timeline the user worked in last, where the next window finds
// them. It deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/Project.h>

#include <memory>

class QTabWidget;

namespace oxel::ui::common {

class Button;
class CheckBox;
class ColorBlockWidget;
class ComboBox;
class FrameTimeEdit;
class Label;
class LineEdit;
class PipetteButton;
class ToolButton;
struct CompositionTemplate;

class LORVEX_APP_API CompositionSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    // asset: null for a new empty composite shot; a media, image, plane or composite-shot asset
    // whose values a new composite shot starts from; or the composite shot being edited.
    // useAssetName: the asset's name replaces the proposed one.
    CompositionSettingsDialog(const project::ProjectPtr& project, const project::AssetPtr& asset,
                              bool useAssetName, QWidget* parent);
    ~CompositionSettingsDialog() override;

    void done(int result) override;

    LineEdit* NameField() const;
    ComboBox* TemplateList() const;
    ToolButton* SaveTemplateButton() const;
    ToolButton* DeleteTemplateButton() const;
    FrameTimeEdit* DurationEdit() const;
    LineEdit* WidthEdit() const;
    LineEdit* HeightEdit() const;
    Button* MatchButton() const;
    ComboBox* FrameRateList() const;
    ComboBox* AspectList() const;
    Label* FieldTypeLabel() const;
    Label* SampleRateLabel() const;
    Button* OkButton() const;
    QTabWidget* Tabs() const;
    CheckBox* FogEnableBox() const;
    LineEdit* FogNearEdit() const;
    LineEdit* FogFarEdit() const;
    LineEdit* FogDensityEdit() const;
    ComboBox* FogFallOffList() const;
    ColorBlockWidget* FogColorSwatch() const;
    PipetteButton* FogPipette() const;
    CheckBox* MotionBlurEnableBox() const;
    LineEdit* ShutterAngleEdit() const;
    LineEdit* ShutterPhaseEdit() const;
    ToolButton* FogResetButton() const;
    ToolButton* MotionBlurResetButton() const;

    double CurrentFrameRate() const;
    int CurrentAspectRatio() const;
    double CurrentAspectValue() const;
    int CurrentSampleRate() const;
    // The template shown as selected, or the identifier of the "Custom" entry.
    kcore::KtID SelectedTemplate() const;
    kcore::KtID CustomTemplateID() const;

signals:
    void SignalFinished(const kcore::KtID& id, common::CompositionAssetInfo info);

public slots:
    void SlotDurationTextChanged(const QString& text);
    void SlotDurationEditingFinished(int frame);
    void SlotWidthTextChanged(const QString& text);
    void SlotWidthEditingFinished();
    void SlotHeightTextChanged(const QString& text);
    void SlotHeightEditingFinished();
    void SlotMatchCompositionClicked();
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(const QString& text);
    void SlotAspectRatioChanged(int index);
    void SlotTemplateChanged(int index);
    void SlotSaveTemplate();
    void SlotTemplateDialogFinished(const QString& name);
    void SlotDeleteTemplate();
    void SlotFogEnableCheckBoxChanged(int state);
    void SlotFallOffChanged(int index);
    void SlotMotionBlurEnableCheckBoxChanged(int state);
    void SlotShutterAngleTextChanged(const QString& text);
    void SlotShutterAngleEditingFinished();
    void SlotShutterPhaseTextChanged(const QString& text);
    void SlotShutterPhaseEditingFinished();

private:
    // Called by the reset manager after it put the fall-off list back, which it does silently.
    Q_INVOKABLE void FallOffWasReset();

    void SetFrameSize(int width, int height);
    void SetFrameRateValue(double rate);
    void SetAspectRatio(int code, double value);
    void SetSampleRate(int rate);
    void LoadFromAsset(const project::AssetPtr& asset, bool useAssetName);
    void InitializeControls();
    void BuildLayout();
    void Connect();
    CompositionAssetInfo CollectInfo();
    void UpdateTemplateSelection();
    void ApplyTemplate(const CompositionTemplate& settings);
    bool SelectMatchingTemplate();
    void SetFogFalloff(int code);
    void EnableFogControls(bool enabled);
    void EnableMotionBlurControls(bool enabled);
    int FogFalloffValue() const;
    // Writes the whole page and enables its controls to match.
    void WriteRenderSettings(const project::CompositionRenderSettings& settings);
    // The editing-finished rules of every field, applied before the values are read.
    void FinishEditing();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
