#pragma once
// The window in which the user confirms a camera-track import: the composite shot's name, and the
// rest of the scene's record as the first reading pass found it. Create hands the record back
// through SignalFinished; Cancel, or closing the window, hands back nothing. It deletes itself
// when closed. For now only the name can be changed; the rate, point and footage choices come
// later behind the same constructor and signal.

#include <common/CameraTrackingFactory.h>
#include <common/FloatingWindow.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class LineEdit;

class CameraTrackingDialog : public FloatingWindow {
    Q_OBJECT

public:
    CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent);
    ~CameraTrackingDialog() override;
    void done(int result) override;

    LineEdit* NameField() const;
    Button* CreateButton() const;
    Button* CancelButton() const;

signals:
    void SignalFinished(common::CameraTrackingFactory::FileInfo info);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
