#include <common/OxelWebControl.h>

namespace oxel::ui::common {

OxelWebControl::OxelWebControl(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
}

OxelWebControl::~OxelWebControl() = default;

void OxelWebControl::SetMainWindow(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
}

QWidget* OxelWebControl::MainWindow() const {
    return m_mainWindow;
}

} // namespace oxel::ui::common
