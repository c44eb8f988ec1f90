#pragma once
// Sends one crash dump to the maker's crash-report service: an HTTP PUT of the file with the
// reporter's name and e-mail and an authentication hash in "X-Oxel-" headers. Progress and the
// result (a code of the service status table) arrive through two function objects.

#include <guard/CrashDump.h>

#include <servicestatus/ServiceStatus.h>

#include <QObject>
#include <QString>

#include <functional>

class QNetworkReply;

namespace oxel::ui::crash {

using servicestatus::UploadResultText;

class CrashUploader : public QObject {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(unsigned sent, unsigned total)>;
    using FinishedCallback = std::function<void(int result)>;

    CrashUploader(const QString& productId, qint64 version, ProgressCallback progress,
                  FinishedCallback finished, QObject* parent = nullptr);
    // Ends a running request without calling either callback.
    ~CrashUploader() override;

    void SetReporterName(const QString& name);
    void SetReporterEmail(const QString& email);

    // 0 when the request went out; else 1 (no file), 2 (unreadable), 3 (over 10 MiB) or 28 (the
    // address allows no plain http), and nothing was sent. The final result comes later.
    int Upload(const QString& filePath);
    // The running request then finishes with 16.
    void Cancel();

private slots:
    void SlotReplyFinished(QNetworkReply* reply);
    void SlotUploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    struct Private;
    Private* d;
};

} // namespace oxel::ui::crash
