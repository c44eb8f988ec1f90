/*
 * Prepares, watches and judges the network requests of the export screen. PrepareServiceRequest
 * comes first and fills in the request, which the caller then extends and sends. A ReplyWatch made
 * on the reply ends it after a silence, and once the reply has finished, ServiceReplyError and
 * ReplyBody read its outcome. The watch and ServiceReplyError share one dynamic property on the
 * reply, named by kTimedOut.
 */
#include <exportscreen/ServiceRequests.h>

#include <settings/ApplicationSettings.h>

#include <servicestatus/ServiceStatus.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>

namespace oxel::ui::exportscreen {
namespace {

const char* const kTimedOut = "lorvexTimedOut";

} // namespace

bool PrepareServiceRequest(const QUrl& address, const QString& connectAddress, QNetworkAccessManager& manager,
                           QNetworkRequest* request) {
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    const QString peer = connectAddress.isEmpty() ? address.host() : connectAddress;
    const bool loopback = QHostAddress(peer).isLoopback();
    // Credentials and tokens travel in these requests: in the clear only to this machine.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))
        return false;
    QUrl target = address;
    target.setHost(peer);
    *request = QNetworkRequest(target);
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    QString host = address.host();
    // port() is -1 when the address names none. With https, port 8443 gives "host:8443", while 443
    // is left out.
    if (address.port() > 0 && address.port() != defaultPort)
        host += QLatin1Char(':') + QString::number(address.port());
    request->setRawHeader("Host", host.toUtf8());
    if (!connectAddress.isEmpty())
        request->setPeerVerifyName(address.host());
    // Qt would follow a redirect of a POST with the body, and HTTP/2 ignores raw Host headers.
    request->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request->setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (loopback)
        manager.setProxy(QNetworkProxy::NoProxy);
    return true;
}

QByteArray FormField(const char* name, const QString& value) {
    // Encoding turns "a b&c" into "a%20b%26c", so a value cannot break the field apart.
    return QUrl::toPercentEncoding(QString::fromLatin1(name)) + '=' + QUrl::toPercentEncoding(value);
}

int TimeoutSettingMs(const QString& group, const QString& key, int defaultSeconds) {
    bool ok = false;
    const int seconds = SettingsInt(group, key, &ok);
    return (ok && seconds > 0 ? seconds : defaultSeconds) * 1000;
}

ReplyWatch::ReplyWatch(QNetworkReply* reply, int timeoutMs) : QObject(reply), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(timeoutMs);
    connect(m_timer, &QTimer::timeout, reply, [reply] {
        // Set before the abort, which emits finished at once: a handler may already ask
        // ServiceReplyError.
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::uploadProgress, this, &ReplyWatch::Restart);
    connect(reply, &QNetworkReply::downloadProgress, this, &ReplyWatch::Restart);
    connect(reply, &QIODevice::readyRead, this, &ReplyWatch::Restart);
    connect(reply, &QNetworkReply::finished, m_timer, &QTimer::stop);
    m_timer->start();
}

void ReplyWatch::Restart() {
    m_timer->start();
}

QNetworkReply::NetworkError ServiceReplyError(QNetworkReply* reply) {
    // Asked first, because an aborted reply by itself reports OperationCanceledError, just like a
    // user's cancel.
    if (reply->property(kTimedOut).toBool())
        return QNetworkReply::TimeoutError;
    return servicestatus::LegacyHttpError(reply);
}

QByteArray ReplyBody(QNetworkReply* reply) {
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

} // namespace oxel::ui::exportscreen
