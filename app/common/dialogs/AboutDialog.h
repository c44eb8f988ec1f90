#pragma once
// The about box: the about picture, the program version and the licence text in a scrolling box.
// Frameless and window-modal; any key release or a mouse release outside the text box (inside or
// outside the dialog) closes it; it deletes itself when closed. The keyboard and mouse grabs it
// takes to see releases outside work on X11, not under Wayland.

#include <settings/LorvexAppApi.h>

#include <QDialog>
#include <QList>
#include <QPixmap>

class QTextEdit;

namespace oxel::ui::common {

class LORVEX_APP_API AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(QWidget* parent, Qt::WindowFlags flags = {});
    ~AboutDialog() override;

    QTextEdit* LicenceBox() const;
    QString VersionText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ReleaseGrabs();

    QPixmap m_picture;
    QTextEdit* m_licence;
    QList<QWidget*> m_clickThrough;
    QString m_versionText;
};

} // namespace oxel::ui::common
