#pragma once
// The "CAMERA TRACKING IMPORT" window in which the user confirms a camera-track import: the name
// of the composite shot to make, its frame rate, how many tracked points to bring in and whether
// to bring in the footage the scene names. Create hands the edited record back through
// SignalFinished, after the window has closed; Cancel, or closing the window, hands back nothing.
// It deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>
#include <tracking/CameraTrackingFactory.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class CheckBox;
class ComboBox;
class Label;
class LineEdit;

class LORVEX_APP_API CameraTrackingDialog : public FloatingWindow {
    Q_OBJECT

public:
    // info: what the first reading pass found in the scene.
    CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent);
    ~CameraTrackingDialog() override;

    void done(int result) override;

    LineEdit* NameField() const;
    ComboBox* FrameRateList() const;
    LineEdit* PointsField() const;
    // Not in the window when the scene names no footage.
    CheckBox* ImportVideoBox() const;
    Label* VideoPathLabel() const;
    Button* CreateButton() const;
    Button* CancelButton() const;
    double CurrentFrameRate() const;
    // The most points the field takes without correction: the scene's count, at most 250.
    int PointsLimit() const;

signals:
    void SignalFinished(common::CameraTrackingFactory::FileInfo info);

public slots:
    void SlotFrameRateEditingFinished();
    void SlotFrameRateTextChanged(const QString& text);
    void SlotNumberPointsEditingFinished();
    void SlotNumberPointsTextChanged(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
