/*
 * Accepts local TCP or TLS connections, cuts the incoming bytes into HTTP requests and answers
 * each with the reply set at that moment. incomingConnection prepares a socket, Serve attaches the
 * handlers to it, and TakeRequest does the parsing. The work is driven by socket signals, so it
 * advances while the event loop runs; SpinUntil and WaitForRequests run the loop for a test that
 * waits. Recorded requests and the connection count add up over the server's lifetime.
 */
#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace loopback {
namespace {

// A file that cannot be opened yields an empty array without a message, so a wrong directory or
// name shows up later, as an empty CA list or a failed handshake.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(LORVEX_SERVICE_CERTS_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses one request out of `buffer` once it is complete; removes it from the buffer.
bool TakeRequest(QByteArray& buffer, HttpRequest& request) {
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // Until a whole request has arrived, `buffer` and `request` stay untouched, so the caller can
    // append more bytes and try again.
    if (headerEnd < 0)
        return false;
    // Splitting at the line feed leaves the carriage return on each line; the trimmed() calls
    // below take it off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    HttpRequest parsed;
    // value() gives an empty array for a missing part, so a malformed request line leaves method
    // or target empty instead of indexing out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    qsizetype length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    // With headerEnd at 60 the body starts at 64; a Content-Length of 10 makes the request
    // complete at 74 bytes, while at 70 it has to wait. Without the header the length is 0 and the
    // request ends at the blank line.
    if (buffer.size() - bodyStart < length)
        return false;
    parsed.body = buffer.mid(bodyStart, length);
    // Bytes after the body belong to the next request and stay in the buffer.
    buffer.remove(0, bodyStart + length);
    request = parsed;
    return true;
}

} // namespace

bool HttpRequest::HasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A missing header and one with an empty value both come back empty; HasHeader tells them apart.
QByteArray HttpRequest::Header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QList<QByteArray> HttpRequest::HeaderNames() const {
    QList<QByteArray> names;
    for (const auto& h : headers)
        names.append(h.first);
    return names;
}

QList<QSslCertificate> TestCaCertificates() {
    return QSslCertificate::fromData(Fixture("ca.pem"));
}

LoopbackServer::LoopbackServer(Certificate certificate) : m_certificate(certificate) {}

bool LoopbackServer::Start() {
    return listen(QHostAddress::LocalHost, 0);
}

bool LoopbackServer::WaitForRequests(int count, int timeoutMs) {
    // The count is the total since the server was created, not the number of new arrivals. One
    // turn of the loop can bring several requests, hence at least and not exactly.
    return SpinUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

void LoopbackServer::incomingConnection(qintptr descriptor) {
    // Counted before any TLS handshake, so a client that rejects the certificate adds a connection
    // but no request.
    ++m_connections;
    if (m_certificate == Certificate::None) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        Serve(socket);
        return;
    }
    const char* name = m_certificate == Certificate::Valid     ? "server"
                       : m_certificate == Certificate::Expired ? "expired"
                                                               : "selfsigned";
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(QSslCertificate(Fixture((std::string(name) + ".pem").c_str())));
    // The key files have to hold elliptic-curve keys; QSslKey gives a null key when the data does
    // not fit the algorithm named here.
    socket->setPrivateKey(QSslKey(Fixture((std::string(name) + ".key").c_str()), QSsl::Ec));
    // No certificate is asked of the client. Whether the server's own is accepted is decided on
    // the client's side.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The handlers are in place before the handshake starts. A QSslSocket signals readyRead for
    // decrypted data, so Serve treats both kinds of socket alike.
    Serve(socket);
    socket->startServerEncryption();
}

void LoopbackServer::Serve(QTcpSocket* socket) {
    // One buffer per connection, kept alive by the lambda that shares it, since a request may
    // arrive in several reads.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        HttpRequest request;
        while (TakeRequest(*buffer, request)) {
            m_requests.append(request);
            // Copied when the request arrives, so a SetReply during the delay does not change an
            // answer that is already due.
            const HttpReply reply = m_reply;
            QPointer<QTcpSocket> target(socket);
            auto send = [target, reply] {
                // The client may hang up during the delay, and the socket then deletes itself.
                if (!target)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                                 ReasonPhrase(reply.status) +
                                 "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                                 "\r\nConnection: close\r\n";
                for (const auto& h : reply.headers)
                    out += h.first + ": " + h.second + "\r\n";
                out += "\r\n" + reply.body;
                target->write(out);
                // Data still queued by write() is sent before the connection closes, so the reply
                // is not cut short.
                target->disconnectFromHost();
            };
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, socket, send);
            else
                send();
        }
    });
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace loopback
