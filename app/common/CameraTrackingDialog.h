#pragma once
// The window in which the user confirms a camera-track import: the composite shot's name, and the
// rest of the scene's record as the first reading pass found it. Create hands the record back
// through SignalFinished; Cancel, or closing the window, hands back nothing. It deletes itself
// when closed. For now only the name can be changed; the rate, point and footage choices come
// later behind the same constructor and signal.

#include <common/CameraTrackingFactory.h>
#include <common/NamedSettingsWindow.h>

namespace oxel::ui::common {

class CameraTrackingDialog : public NamedSettingsWindow {
    Q_OBJECT

public:
    CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent);
    void done(int result) override;
    Button* CreateButton() const { return OkButton(); }

signals:
    void SignalFinished(common::CameraTrackingFactory::FileInfo info);

private:
    CameraTrackingFactory::FileInfo m_info;
};

} // namespace oxel::ui::common
