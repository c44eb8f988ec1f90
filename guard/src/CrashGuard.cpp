#include <guard/CrashDump.h>
#include <guard/CrashGuard.h>
#include <guard/DialogServices.h>
#include <guard/GuardMain.h>
#include <guard/UploadDialog.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace oxel::ui::crash {

struct CrashGuard::Private {
    QString applicationName;
    QString productId;
    qint64 version = 0;
    guardipc::GuardSharedBlock* block = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* dontSendButton = nullptr;
    bool released = false;
};

CrashGuard::CrashGuard(const QString& applicationName, const QString& productId, qint64 version,
                       guardipc::GuardSharedBlock* block, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new Private) {
    d->applicationName = applicationName;
    d->productId = productId;
    d->version = version;
    d->block = block;

    d->messageLabel = new QLabel(this);
    d->saveButton = new QPushButton(tr("Save"), this);
    d->sendButton = new QPushButton(tr("Send"), this);
    d->dontSendButton = new QPushButton(tr("Don't Send"), this);
    d->messageLabel->setObjectName(QStringLiteral("messageLabel"));
    d->saveButton->setObjectName(QStringLiteral("saveButton"));
    d->sendButton->setObjectName(QStringLiteral("sendButton"));
    d->dontSendButton->setObjectName(QStringLiteral("dontSendButton"));

    d->messageLabel->setTextFormat(Qt::RichText);
    d->messageLabel->setText(
        tr("<b>We're sorry.</b><br><br>%1 encountered a problem and has to exit.<br><br>To "
           "help us fix this problem, please send the crash report to us.")
            .arg(applicationName));
    d->saveButton->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(d->saveButton);
    buttons->addStretch();
    buttons->addWidget(d->sendButton);
    buttons->addWidget(d->dontSendButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d->messageLabel);
    layout->addSpacing(40);
    layout->addLayout(buttons);
    setTabOrder(d->saveButton, d->sendButton);
    setTabOrder(d->sendButton, d->dontSendButton);

    SetUpCrashDialogFrame(this, applicationName);
    // The fixed-size hint of the frame means nothing on X11: the layout's size is the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(d->saveButton, &QPushButton::clicked, this, &CrashGuard::SlotSave);
    connect(d->sendButton, &QPushButton::clicked, this, &CrashGuard::SlotSendErrorReport);
    connect(d->dontSendButton, &QPushButton::clicked, this, &QWidget::close);
    raise();
    activateWindow();
}

CrashGuard::~CrashGuard() {
    delete d;
}

void CrashGuard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::AltModifier)
        d->saveButton->setVisible(true);
    // No other key reaches the base class: Escape must not close the dialog.
    event->accept();
}

void CrashGuard::resizeEvent(QResizeEvent* event) {
    CenterOnScreen(this);
    QDialog::resizeEvent(event);
}

void CrashGuard::closeEvent(QCloseEvent* event) {
    if (!d->released) {
        d->released = true;
        ReleaseMainProgram(d->block);
    }
    event->accept();
    QDialog::closeEvent(event);
}

void CrashGuard::showEvent(QShowEvent* event) {
    d->sendButton->setDefault(true);
    QDialog::showEvent(event);
}

void CrashGuard::SlotSave() {
    DialogServices& services = CrashDialogServices();
    QString path = services.getSaveFileName(this, tr("Save crash report"),
                                            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                            tr("Dump Files (*.dmp)"));
    if (path.isEmpty())
        return;
    path = QDir::toNativeSeparators(path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = services.writeDump(d->block, path.toStdWString(), kDumpModeFull);
    QApplication::restoreOverrideCursor();
    if (written)
        services.showMessage(this, QMessageBox::Information, d->applicationName,
                             tr("The crash report dump file was saved to:\n\n%1").arg(path));
    else
        services.showMessage(this, QMessageBox::Warning, d->applicationName,
                             tr("The crash report dump file could not be created."));
    close();
}

void CrashGuard::SlotSendErrorReport() {
    auto* dialog = new UploadDialog(d->applicationName, d->productId, d->version, d->block, this);
    connect(dialog, &QDialog::accepted, this, &QWidget::close);
    dialog->open();
}

} // namespace oxel::ui::crash
