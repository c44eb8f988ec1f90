#pragma once
// What every request of the export screen to an outside service shares: where it connects, which
// schemes it may use, the request attributes, the form encoding, the watch that ends a reply that
// has gone silent, and the network error the status tables are read with.

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace oxel::ui::exportscreen {

// Builds the request for address. The connection goes to connectAddress when one is set, while
// the Host header and the certificate check keep the address's own host. False, with nothing to
// send, for an address without a host, and for any scheme but https unless it is plain http to a
// loopback peer. The manager then uses no proxy for a loopback peer.
bool PrepareServiceRequest(const QUrl& address, const QString& connectAddress, QNetworkAccessManager& manager,
                           QNetworkRequest* request);

// name=value of an application/x-www-form-urlencoded body, both percent-encoded from UTF-8.
QByteArray FormField(const char* name, const QString& value);

// A time-out in milliseconds from a setting in seconds; the default when it is not above 0.
int TimeoutSettingMs(const QString& group, const QString& key, int defaultSeconds);

// Aborts its reply (its parent) when no progress or data arrived for the given time; the reply
// then counts as timed out.
class ReplyWatch : public QObject {
    Q_OBJECT

public:
    ReplyWatch(QNetworkReply* reply, int timeoutMs);

private:
    void Restart();

    QTimer* m_timer;
};

// The reply's network error as the status tables were made for: HTTP refusals mapped back to the
// errors they stand for, and a reply its watch ended as TimeoutError.
QNetworkReply::NetworkError ServiceReplyError(QNetworkReply* reply);
// What the reply carried; nothing for one that was aborted.
QByteArray ReplyBody(QNetworkReply* reply);

} // namespace oxel::ui::exportscreen
