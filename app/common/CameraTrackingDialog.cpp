/*
 * Starts from the record's name and, once accepted, emits that record with only the name replaced
 * by the field's text.
 */
#include <common/CameraTrackingDialog.h>

#include <common/Button.h>
#include <common/LineEdit.h>

namespace oxel::ui::common {

CameraTrackingDialog::CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent)
    : NamedSettingsWindow(tr("CAMERA TRACKING IMPORT"), info.name, tr("Create"),
                          QPixmap(QStringLiteral(":/Icons/24/arrow.png")),
                          Button::Large | Button::BrightText | Button::Green, parent),
      m_info(info) {}

void CameraTrackingDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    // A copy, so m_info keeps the record the window was opened with.
    CameraTrackingFactory::FileInfo info = m_info;
    info.name = NameField()->text();
    emit SignalFinished(info);
}

} // namespace oxel::ui::common
