#include <web/WebContentScheme.h>

#include <QBuffer>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace oxel::ui::common {

namespace {

constexpr char kScheme[] = "lorvex-content";
constexpr char kHost[] = "content";

// The engine takes schemes only before its first object; a registration at load time comes first
// in the program, its tests and its tools alike. No flag makes the scheme local: its documents can
// neither load nor read file addresses, and they are not secure, so their web resources load as
// they would in a page of the web.
void RegisterContentScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(RegisterContentScheme)

} // namespace

QByteArray WebContentScheme() {
    return QByteArray(kScheme);
}

WebContentSchemeHandler::WebContentSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

WebContentSchemeHandler* WebContentSchemeHandler::Of(QWebEngineProfile* profile) {
    const QWebEngineUrlSchemeHandler* installed = profile->urlSchemeHandler(WebContentScheme());
    if (installed != nullptr)
        return const_cast<WebContentSchemeHandler*>(qobject_cast<const WebContentSchemeHandler*>(installed));
    auto* handler = new WebContentSchemeHandler(profile);
    profile->installUrlSchemeHandler(WebContentScheme(), handler);
    return handler;
}

QUrl WebContentSchemeHandler::Publish(const QByteArray& content, const QByteArray& mimeType) {
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    m_content.insert(key, Content{content, mimeType});
    QUrl address;
    address.setScheme(QString::fromLatin1(kScheme));
    address.setHost(QString::fromLatin1(kHost));
    address.setPath(QLatin1Char('/') + key);
    return address;
}

void WebContentSchemeHandler::Release(const QUrl& address) {
    m_content.remove(address.path().mid(1));
}

void WebContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl address = job->requestUrl();
    const auto found = m_content.constFind(address.path().mid(1));
    if (job->requestMethod() != "GET" || address.host() != QLatin1String(kHost) ||
        found == m_content.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job reads the copy after this returns, and the buffer goes with the job.
    auto* body = new QBuffer(job);
    body->setData(found->bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(found->mimeType, body);
}

} // namespace oxel::ui::common
