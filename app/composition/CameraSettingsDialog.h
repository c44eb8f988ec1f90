#pragma once
// The "CAMERA PROPERTIES" window: a camera layer's name and its near and far clipping distances.
// OK is offered only while the far distance lies beyond the near one; accepting hands the values
// back as a CameraLayerInfo through SignalFinished, after the window has closed. It deletes itself
// when closed.

#include <kit/FloatingWindow.h>
#include <model/LayerSettingsInfo.h>
#include <settings/LorvexAppApi.h>

#include <project/CameraLayer.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class LineEdit;
class ToolButton;

class LORVEX_APP_API CameraSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    CameraSettingsDialog(const project::CameraLayerPtr& layer, QWidget* parent);
    ~CameraSettingsDialog() override;

    void done(int result) override;

    LineEdit* NameField() const;
    LineEdit* NearEdit() const;
    LineEdit* FarEdit() const;
    ToolButton* NearWarning() const;
    ToolButton* FarWarning() const;
    Button* OkButton() const;

signals:
    void SignalFinished(common::CameraLayerInfo info);

public slots:
    void SlotClipValueChanged(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
