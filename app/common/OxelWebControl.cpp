/*
 * Owns the assistant and passes page and export news on by emitting the assistant's signals.
 */
#include <common/OxelWebControl.h>

#include <common/OxelWebAssistant.h>

namespace oxel::ui::common {

// The assistant is a child of this widget, so Qt deletes it along with the control.
OxelWebControl::OxelWebControl(const QString& objectName, QWidget* parent)
    : QWidget(parent), m_assistant(new OxelWebAssistant(this)) {
    setObjectName(objectName);
}

OxelWebControl::~OxelWebControl() = default;

void OxelWebControl::SetMainWindow(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
}

// Null before SetMainWindow, and again once the window is destroyed, because the QPointer clears
// itself.
QWidget* OxelWebControl::MainWindow() const {
    return m_mainWindow;
}

OxelWebAssistant* OxelWebControl::Assistant() const {
    return m_assistant;
}

void OxelWebControl::WebViewConstructed(const QString& pageName, QObject* pageWrapper) {
    emit m_assistant->SignalWebViewConstructed(pageName, pageWrapper);
}

void OxelWebControl::WebViewDestroyed(const QString& pageName) {
    emit m_assistant->SignalWebViewDestroyed(pageName);
}

void OxelWebControl::ExportDestinationChanged(const QString& destination) {
    emit m_assistant->SignalExportDestinationChanged(destination);
}

} // namespace oxel::ui::common
