/*
 * Sends a crash dump by HTTP PUT and reports how it went. Upload checks the file and the settings,
 * builds the address and headers, starts the request and returns; the rest runs from the event
 * loop, where the slots hand progress and the final result to the callbacks given at construction.
 * Cancel, the slots and the destructor all go by currentReply, which is set while a request runs.
 * Reporter name and email must be set before Upload, which reads them.
 */
#include <guard/CrashSettings.h>
#include <guard/CrashUploader.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <random>

namespace oxel::ui::crash {

struct CrashUploader::Private {
    QString productId;
    qint64 version = 0;
    ProgressCallback progress;
    FinishedCallback finished;
    QNetworkAccessManager* manager = nullptr;
    int lastResult = 0;
    QNetworkReply* currentReply = nullptr;
    QString reporterName;
    QString reporterEmail;
};

CrashUploader::CrashUploader(const QString& productId, qint64 version, ProgressCallback progress,
                             FinishedCallback finished, QObject* parent)
    : QObject(parent), d(new Private) {
    d->productId = productId;
    d->version = version;
    d->progress = std::move(progress);
    d->finished = std::move(finished);
    d->manager = new QNetworkAccessManager;
    connect(d->manager, &QNetworkAccessManager::finished, this, &CrashUploader::SlotReplyFinished);
}

CrashUploader::~CrashUploader() {
    // Disconnected before the abort, which itself emits finished: otherwise the callbacks would
    // run into an owner that may be half destroyed. The manager has no parent, so it is deleted by
    // hand, and its replies go with it.
    disconnect(d->manager, nullptr, this, nullptr);
    if (d->currentReply) {
        d->currentReply->disconnect(this);
        d->currentReply->abort();
    }
    delete d->manager;
    delete d;
}

void CrashUploader::SetReporterName(const QString& name) {
    d->reporterName = name;
}
void CrashUploader::SetReporterEmail(const QString& email) {
    d->reporterEmail = email;
}

// Returns 0 once the request is started; the finished callback then tells the outcome. A non-zero
// result means that nothing was sent and no callback follows.
int CrashUploader::Upload(const QString& filePath) {
    if (!QFile::exists(filePath))
        return 1;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    if (file.size() > kMaxUploadSize)
        return 3;
    const QByteArray body = file.readAll();
    // A short read counts as a file that cannot be read, so that no truncated dump is sent.
    if (body.size() != file.size())
        return 2;
    file.close();

    const CrashReportSettings settings = CrashReportSettings::Read();
    const QString scheme = settings.scheme.toLower();
    // Plain http only to this machine; everything else goes over https.
    const bool loopback =
        !settings.connectAddress.isEmpty() && QHostAddress(settings.connectAddress).isLoopback();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))
        return 28;

    const quint32 time = quint32(QDateTime::currentSecsSinceEpoch());
    const QByteArray timeText = QByteArray::number(time);

    // Ten random digits, drawn anew for every upload from a generator of our own.
    std::minstd_rand random{quint32(QDateTime::currentMSecsSinceEpoch())};
    QString digits;
    for (int i = 0; i < 10; ++i)
        digits += QChar(u'0' + char16_t(random() % 10));
    // Prefix and digits form one label: crash and 0123456789 give crash0123456789, then a dot and
    // the domain.
    const QString host = settings.hostPrefix + digits + QLatin1Char('.') + settings.domain;

    QUrl url;
    url.setScheme(scheme);
    url.setHost(settings.connectAddress.isEmpty() ? host : settings.connectAddress);
    if (settings.port > 0)
        url.setPort(settings.port);
    url.setPath(QLatin1Char('/') + d->productId.trimmed() + QLatin1Char('/') + QString::number(d->version) +
                QStringLiteral("/crash-report"));
    QNetworkRequest request(url);
    if (!settings.connectAddress.isEmpty()) {
        // Connected elsewhere, the request still names the service, and its certificate must too.
        const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
        QString hostHeader = host;
        // Port 8443 is appended as :8443, while 443 over https is left out, being the default of
        // the scheme.
        if (settings.port > 0 && settings.port != defaultPort)
            hostHeader += QLatin1Char(':') + QString::number(settings.port);
        request.setRawHeader("Host", hostHeader.toUtf8());
        request.setPeerVerifyName(host);
    }
    const QByteArray name = d->reporterName.toUtf8();
    const QByteArray email = d->reporterEmail.toUtf8();
    if (!name.isEmpty())
        request.setRawHeader("X-Oxel-ReporterName", name);
    if (!email.isEmpty())
        request.setRawHeader("X-Oxel-ReporterEmail", email);
    request.setRawHeader("X-Oxel-TimeReported", timeText);
    // The hash runs over the same UTF-8 bytes as the headers, in the order name, email, time, and
    // then the key, which goes into no header itself. An empty name or email adds nothing here and
    // has no header either.
    const QByteArray hash = QCryptographicHash::hash(name + email + timeText + settings.uploadKey.toUtf8(),
                                                     QCryptographicHash::Md5)
                                .toHex();
    request.setRawHeader("X-Oxel-AuthHash", hash);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (loopback)
        d->manager->setProxy(QNetworkProxy::NoProxy);

    d->currentReply = d->manager->put(request, body);
    connect(d->currentReply, &QNetworkReply::uploadProgress, this, &CrashUploader::SlotUploadProgress);
    return 0;
}

// The abort emits finished, so a cancelled upload still reaches the finished callback through
// SlotReplyFinished. With no request running this does nothing.
void CrashUploader::Cancel() {
    if (d->currentReply)
        d->currentReply->abort();
}

void CrashUploader::SlotReplyFinished(QNetworkReply* reply) {
    if (reply != d->currentReply) {
        reply->deleteLater();
        return;
    }
    const int result = servicestatus::ReplyResult(reply);
    d->lastResult = result;
    // Cleared before the callback, so that a Cancel or a destruction from there does not abort a
    // reply that has already ended.
    d->currentReply = nullptr;
    reply->deleteLater();
    if (d->finished)
        d->finished(result);
}

void CrashUploader::SlotUploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    if (d->progress)
        d->progress(unsigned(quint64(bytesSent) & 0xFFFFFFFFu), unsigned(quint64(bytesTotal) & 0xFFFFFFFFu));
}

} // namespace oxel::ui::crash
