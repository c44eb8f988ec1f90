/*
 * Asks for an optional name and email, writes a temporary dump of the crashed program and uploads
 * it. SlotUpload does the dump and the start in one go on the dialog's thread; after that the
 * uploader's callbacks drive the status text, the progress bar and the closing. Whichever way the
 * dialog closes, it passes through done(), which ends a running upload and removes the dump. The
 * uploading flag and dumpPath tell done() what is still left to clean up.
 */
#include <guard/CrashDump.h>
#include <guard/CrashUploader.h>
#include <guard/DialogServices.h>
#include <guard/UploadDialog.h>

#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace oxel::ui::crash {

struct UploadDialog::Private {
    QString applicationName;
    QString productId;
    qint64 version = 0;
    guardipc::GuardSharedBlock* block = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QString dumpPath;
    std::shared_ptr<CrashUploader> uploader;
    // True from a successful start of the upload until its finished callback; done() then knows
    // that it has to stop a request.
    bool uploading = false;

    // May be called repeatedly: the path is forgotten only when the file is really gone, so a
    // failed removal is tried again by the next call, at the latest in done().
    void RemoveDump() {
        if (dumpPath.isEmpty())
            return;
        RemoveTempDump(dumpPath);
        if (!QFile::exists(dumpPath))
            dumpPath.clear();
    }
};

UploadDialog::UploadDialog(const QString& applicationName, const QString& productId, qint64 version,
                           guardipc::GuardSharedBlock* block, QWidget* parent)
    : QDialog(parent), d(new Private) {
    d->applicationName = applicationName;
    d->productId = productId;
    d->version = version;
    d->block = block;

    d->nameEdit = new QLineEdit(this);
    d->emailEdit = new QLineEdit(this);
    d->statusLabel = new QLabel(this);
    d->progressBar = new QProgressBar(this);
    d->uploadButton = new QPushButton(tr("Upload"), this);
    d->cancelButton = new QPushButton(tr("Cancel"), this);
    d->nameEdit->setObjectName(QStringLiteral("nameEdit"));
    d->emailEdit->setObjectName(QStringLiteral("emailEdit"));
    d->statusLabel->setObjectName(QStringLiteral("statusLabel"));
    d->progressBar->setObjectName(QStringLiteral("progressBar"));
    d->uploadButton->setObjectName(QStringLiteral("uploadButton"));
    d->cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QLineEdit* field : {d->nameEdit, d->emailEdit}) {
        field->setMaxLength(64);
        field->setPlaceholderText(tr("Optional"));
    }
    d->progressBar->setTextVisible(false);

    auto* form = new QGridLayout;
    form->setContentsMargins(10, 0, 10, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->setColumnMinimumWidth(0, 40);
    form->addWidget(new QLabel(tr("Name:"), this), 0, 0, Qt::AlignRight);
    form->addWidget(d->nameEdit, 0, 1);
    form->addWidget(new QLabel(tr("Email:"), this), 1, 0, Qt::AlignRight);
    form->addWidget(d->emailEdit, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addWidget(d->uploadButton);
    buttons->addWidget(d->cancelButton);

    auto* status = new QGridLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setHorizontalSpacing(10);
    status->setVerticalSpacing(0);
    status->setRowMinimumHeight(0, d->statusLabel->sizeHint().height());
    status->addWidget(d->statusLabel, 0, 0, 1, 4, Qt::AlignLeft);
    status->setRowMinimumHeight(1, 5);
    status->addWidget(d->progressBar, 2, 0);
    status->addLayout(buttons, 2, 3, 1, 3, Qt::AlignRight);
    status->setColumnMinimumWidth(2, 20);

    auto* explanation =
        new QLabel(tr("Please provide us with your name and email address so that we may contact "
                      "you regarding the problem you have encountered."),
                   this);
    explanation->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(0);
    layout->addWidget(explanation);
    layout->addSpacing(10);
    layout->addLayout(form);
    layout->addSpacing(10);
    layout->addLayout(status);

    // The dialog deletes itself when closed, so it must be created with new and not be used by its
    // creator afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpCrashDialogFrame(this, applicationName);
    // The fixed-size hint of the frame means nothing on X11: fix the height as well.
    setFixedWidth(400);
    // The word-wrapped explanation makes the height depend on the width, so the layout is asked
    // for the height that belongs to a width of 400.
    setFixedHeight(hasHeightForWidth() ? heightForWidth(400) : sizeHint().height());
    connect(d->uploadButton, &QPushButton::clicked, this, &UploadDialog::SlotUpload);
    connect(d->cancelButton, &QPushButton::clicked, this, &UploadDialog::SlotCancel);
    // Hidden only after the height was taken, so that the fixed height has room for the bar when
    // SlotUpload shows it.
    d->progressBar->hide();
    d->uploadButton->setDefault(true);
    d->uploadButton->setFocus();
}

UploadDialog::~UploadDialog() {
    delete d;
}

// The widget already has its new size here, so centring again at each size change keeps the dialog
// in the middle.
void UploadDialog::resizeEvent(QResizeEvent* event) {
    CenterOnScreen(this);
    QDialog::resizeEvent(event);
}

void UploadDialog::SlotUpload() {
    DialogServices& services = CrashDialogServices();
    d->progressBar->show();
    // Stays disabled from here on: a second click would start another dump and replace the
    // uploader of the first.
    d->uploadButton->setEnabled(false);
    d->dumpPath = MakeTempDumpPath(QStringLiteral(".dmp"));
    d->statusLabel->setText(QStringLiteral("Creating dump file..."));
    // Paint the status before the dump blocks the thread; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // An empty path means that no temporary name was to be had; writeDump is not called then, and
    // both cases end with the same message.
    if (d->dumpPath.isEmpty() || !services.writeDump(d->block, d->dumpPath.toStdWString(), kDumpModeUpload)) {
        d->RemoveDump();
        services.showMessage(this, QMessageBox::Warning, d->applicationName,
                             tr("The crash report dump file could not be created."));
        accept();
        return;
    }
    // The callbacks hold a bare pointer to the dialog. That works because the dialog owns the
    // uploader, whose destructor disconnects everything before it aborts.
    d->uploader = std::make_shared<CrashUploader>(
        d->productId, d->version,
        [this](unsigned sent, unsigned total) { HandleUploadProgress(sent, total); },
        [this](int result) { HandleUploadFinished(result); });
    d->uploader->SetReporterName(d->nameEdit->text());
    d->uploader->SetReporterEmail(d->emailEdit->text());
    d->statusLabel->setText(QStringLiteral("Uploading..."));
    const int started = d->uploader->Upload(d->dumpPath);
    // No callback follows a failed start, so removing the dump, telling the user and closing
    // happen here.
    if (started != 0) {
        d->RemoveDump();
        services.showMessage(this, QMessageBox::Warning, d->applicationName, UploadResultText(started));
        accept();
        return;
    }
    d->uploading = true;
}

// Before there is an uploader, Cancel just closes the dialog. Afterwards it only aborts the
// request, and the dialog closes when the result arrives in HandleUploadFinished.
void UploadDialog::SlotCancel() {
    if (!d->uploader)
        reject();
    else
        d->uploader->Cancel();
}

void UploadDialog::HandleUploadProgress(unsigned sent, unsigned total) {
    // 512 of 2048 bytes show as 25.00%. A total of 0 counts as 0 percent instead of dividing by
    // zero.
    const double percent = total == 0 ? 0.0 : double(sent) / double(total) * 100.0;
    d->statusLabel->setText(tr("Uploading... (%1% complete)").arg(QString::number(percent, 'f', 2)));
    d->progressBar->setRange(0, int(total));
    d->progressBar->setValue(int(sent));
}

void UploadDialog::HandleUploadFinished(int result) {
    // Cleared first, because this runs inside a callback of the uploader: accept() and reject()
    // lead to done(), which would otherwise destroy the uploader while it is still executing.
    d->uploading = false;
    d->RemoveDump();
    // This result closes the dialog as rejected, without a message; other non-zero results are
    // shown to the user before it closes.
    if (result == 16) {
        reject();
        return;
    }
    if (result != 0) {
        d->statusLabel->setText(tr("Upload failed."));
        CrashDialogServices().showMessage(this, QMessageBox::Warning, d->applicationName,
                                          UploadResultText(result));
    } else {
        d->statusLabel->setText(tr("Upload complete."));
    }
    accept();
}

void UploadDialog::done(int result) {
    if (d->uploading) {
        // Closed by Escape or the title bar while sending: dropping the uploader ends the request
        // without a callback, and the dump does not stay behind.
        d->uploading = false;
        d->uploader.reset();
    }
    // Catches a dump that an earlier removal left behind; with no path set it does nothing.
    d->RemoveDump();
    QDialog::done(result);
}

} // namespace oxel::ui::crash
