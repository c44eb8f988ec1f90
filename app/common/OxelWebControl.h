#pragma once
// The hidden holder of the web panes' control page, through which the pages talk to the program.
// The application makes exactly one, with no parent, and hands it the main window once that
// exists. Its assistant carries the signals both ways.

#include <QPointer>
#include <QWidget>

namespace oxel::ui::common {

class OxelWebAssistant;

class OxelWebControl : public QWidget {
    Q_OBJECT

public:
    OxelWebControl(const QString& objectName, QWidget* parent);
    ~OxelWebControl() override;

    void SetMainWindow(QWidget* mainWindow);
    QWidget* MainWindow() const;

    OxelWebAssistant* Assistant() const;

    // A screen's page came or went; the pages learn it through the assistant.
    void WebViewConstructed(const QString& pageName, QObject* pageWrapper);
    void WebViewDestroyed(const QString& pageName);
    // "export-youtube" or "export-computer".
    void ExportDestinationChanged(const QString& destination);

private:
    QPointer<QWidget> m_mainWindow;
    OxelWebAssistant* m_assistant;
};

} // namespace oxel::ui::common
