#pragma once
// The crash dialog: apologises, offers to send the crash report, and hides a Save button that
// Alt+S reveals. Closing it, in whatever way, releases the crashed main program.

#include <guardipc/GuardSharedBlock.h>

#include <QDialog>
#include <QString>

namespace oxel::ui::crash {

class CrashGuard : public QDialog {
    Q_OBJECT
public:
    CrashGuard(const QString& applicationName, const QString& productId, qint64 version,
               guardipc::GuardSharedBlock* block, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CrashGuard() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void SlotSave();
    void SlotSendErrorReport();

private:
    struct Private;
    Private* d;
};

} // namespace oxel::ui::crash
