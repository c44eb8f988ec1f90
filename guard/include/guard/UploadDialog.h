#pragma once
// Asks for the reporter's name and e-mail address, writes the upload dump, sends it and shows the
// progress. An accepted dialog closes the crash dialog; a rejected one returns to it. Closing it
// in any way during an upload cancels the upload and removes the temporary dump.

#include <guardipc/GuardSharedBlock.h>

#include <QDialog>
#include <QString>

namespace oxel::ui::crash {

class UploadDialog : public QDialog {
    Q_OBJECT
public:
    UploadDialog(const QString& applicationName, const QString& productId, qint64 version,
                 guardipc::GuardSharedBlock* block, QWidget* parent);
    ~UploadDialog() override;

    // Called by the uploader.
    void HandleUploadProgress(unsigned sent, unsigned total);
    void HandleUploadFinished(int result);

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void SlotUpload();
    void SlotCancel();

private:
    struct Private;
    Private* d;
};

} // namespace oxel::ui::crash
