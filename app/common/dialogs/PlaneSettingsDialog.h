#pragma once
// The "PLANE PROPERTIES" window in which the user gives a new plane (a solid-colour asset) its
// name, pixel size, pixel aspect ratio and colour, or changes them for an existing one. It changes
// no asset: accepting hands the values back as a SolidAssetInfo through SignalFinished, after the
// window has closed, remembers the size and aspect in the project's metadata for the timeline the
// user worked in last and the colour in the user's settings. It deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class ColorBlockWidget;
class ComboBox;
class LineEdit;
class PipetteButton;
class ToolButton;

class LORVEX_APP_API PlaneSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    // plane: null for a new plane.
    PlaneSettingsDialog(const project::ProjectPtr& project, const project::SolidAssetPtr& plane,
                        QWidget* parent);
    ~PlaneSettingsDialog() override;

    void done(int result) override;

    LineEdit* NameField() const;
    LineEdit* WidthEdit() const;
    LineEdit* HeightEdit() const;
    Button* MatchButton() const;
    ComboBox* AspectList() const;
    ColorBlockWidget* ColorSwatch() const;
    PipetteButton* Pipette() const;
    // White, grey and black.
    QList<ToolButton*> PresetColorButtons() const;
    Button* OkButton() const;
    int CurrentAspectRatio() const;

signals:
    void SignalFinished(const kcore::KtID& id, common::SolidAssetInfo info);

public slots:
    void SlotMatchCompositionClicked();
    void SlotAspectRatioChanged(int index);
    void SlotWidthTextChanged(const QString& text);
    void SlotHeightTextChanged(const QString& text);
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();
    void SlotPresetColorChosen();

private:
    void SelectAspectRatio(int code);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
