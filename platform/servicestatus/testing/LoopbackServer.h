#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (port 0) for the tests of the maker-service clients, plain
// or over TLS with the committed test certificates. It records every request and answers each
// with the reply the test set, optionally after a delay. It runs on the thread of the test's
// event loop; tests never reach any other address.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QTcpServer>

#include <functional>

namespace loopback {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    HeaderList headers; // in the order they arrived
    QByteArray body;

    bool HasHeader(const QByteArray& name) const;
    QByteArray Header(const QByteArray& name) const; // first match, case-insensitive
    QList<QByteArray> HeaderNames() const;
};

struct HttpReply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;
};

enum class Certificate { None, Valid, Expired, SelfSigned };

// The CA that signed the Valid and Expired certificates (both for *.crash.test and 127.0.0.1).
QList<QSslCertificate> TestCaCertificates();

class LoopbackServer : public QTcpServer {
public:
    explicit LoopbackServer(Certificate certificate = Certificate::None);

    // Listens on 127.0.0.1 with a port of the system's choice.
    bool Start();
    quint16 Port() const { return serverPort(); }

    void SetReply(const HttpReply& reply) { m_reply = reply; }
    const QList<HttpRequest>& Requests() const { return m_requests; }
    int Connections() const { return m_connections; }

    // Runs the calling thread's event loop until `count` requests have arrived.
    bool WaitForRequests(int count, int timeoutMs = 10000);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void Serve(QTcpSocket* socket);

    Certificate m_certificate;
    HttpReply m_reply;
    QList<HttpRequest> m_requests;
    int m_connections = 0;
};

// Runs the calling thread's event loop until `done` is true or the time is up.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace loopback
