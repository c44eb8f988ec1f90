#pragma once
// The hidden holder of the web panes' control page, through which the pages talk to the program.
// The application makes exactly one, with no parent, and hands it the main window once that
// exists.

#include <QPointer>
#include <QWidget>

namespace oxel::ui::common {

class OxelWebControl : public QWidget {
    Q_OBJECT

public:
    OxelWebControl(const QString& objectName, QWidget* parent);
    ~OxelWebControl() override;

    void SetMainWindow(QWidget* mainWindow);
    QWidget* MainWindow() const;

private:
    QPointer<QWidget> m_mainWindow;
};

} // namespace oxel::ui::common
