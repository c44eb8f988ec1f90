#include <exportscreen/LoginAssistant.h>

#include <exportscreen/ServiceRequests.h>
#include <exportscreen/VideoSharingStatus.h>

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QRegularExpression>

namespace oxel::ui::exportscreen::videosharing {
namespace {

// The value after name up to the first white space; whatever is last in the text without white
// space after it is no value.
QString Capture(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

bool HasCapture(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

int RefusalStatus(const QString& text, std::wstring* captchaUrl) {
    const QString pattern = QStringLiteral("Error=(.*?)\\s");
    if (!HasCapture(text, pattern))
        return 16;
    static const QHash<QString, int> names = {
        {QStringLiteral("BadAuthentication"), 26}, {QStringLiteral("NotVerified"), 27},
        {QStringLiteral("TermsNotAgreed"), 28},    {QStringLiteral("CaptchaRequired"), 29},
        {QStringLiteral("Unknown"), 30},           {QStringLiteral("AccountDeleted"), 31},
        {QStringLiteral("AccountDisabled"), 32},   {QStringLiteral("AccountMigrated"), 33},
        {QStringLiteral("ServiceDisabled"), 34},   {QStringLiteral("ServiceUnavailable"), 35},
    };
    const int code = names.value(Capture(text, pattern), 16);
    if (code == 29) {
        const QString urlPattern = QStringLiteral("\\sUrl=(.*?)\\s");
        if (HasCapture(text, urlPattern))
            *captchaUrl = Capture(text, urlPattern).toStdWString();
    }
    return code;
}

} // namespace

int LoginStatusFromReply(QNetworkReply::NetworkError error, const QByteArray& body, std::wstring* token,
                         std::wstring* captchaUrl) {
    const QString text = QString::fromUtf8(body);
    if (error == QNetworkReply::NoError) {
        const QString pattern = QStringLiteral("Auth=(.*?)\\s");
        if (!HasCapture(text, pattern))
            return 2;
        *token = Capture(text, pattern).toStdWString();
        return 0;
    }
    if (error == QNetworkReply::ContentOperationNotPermittedError)
        return RefusalStatus(text, captchaUrl);
    return StatusFromNetworkError(error, 3);
}

struct LoginAssistant::LoginAssistantPrivate {
    std::wstring sourceName;
    int statusCode = 0;
    QNetworkAccessManager* networkManager = nullptr;
    std::wstring captchaUrl;
    std::wstring authToken;
    QEventLoop eventLoop;
    QNetworkReply* currentReply = nullptr;
};

LoginAssistant::LoginAssistant(const std::wstring& sourceName, QObject* parent)
    : QObject(parent), m_d(std::make_unique<LoginAssistantPrivate>()) {
    m_d->sourceName = sourceName;
    m_d->networkManager = new QNetworkAccessManager(this);
    connect(m_d->networkManager, &QNetworkAccessManager::finished, this, &LoginAssistant::SlotReplyFinished);
}

LoginAssistant::~LoginAssistant() {
    disconnect(m_d->networkManager, nullptr, this, nullptr);
    delete m_d->networkManager;
}

int LoginAssistant::Login(const std::wstring& email, const std::wstring& password) {
    LoginAssistantPrivate& d = *m_d;
    d.statusCode = 0;
    d.captchaUrl.clear();
    d.authToken.clear();
    QNetworkRequest request;
    if (!PrepareServiceRequest(QUrl(ServiceSetting(QStringLiteral("LoginAddress"))),
                               ServiceSetting(QStringLiteral("ConnectAddress")), *d.networkManager,
                               &request)) {
        d.statusCode = 20;
        return d.statusCode;
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = FormField("Email", QString::fromStdWString(email)) + '&' +
                            FormField("Passwd", QString::fromStdWString(password)) + '&' +
                            FormField("service", QStringLiteral("videosharing")) + '&' +
                            FormField("source", QString::fromStdWString(d.sourceName));
    QNetworkReply* reply = d.networkManager->post(request, body);
    d.currentReply = reply;
    connect(reply, &QNetworkReply::errorOccurred, this, &LoginAssistant::SlotLoginError);
    connect(reply, &QNetworkReply::sslErrors, this, &LoginAssistant::SlotLoginSslErrors);
    new ReplyWatch(reply, TimeoutSettingMs(kSettingsGroup, QStringLiteral("TimeoutSeconds"), 60));
    if (d.currentReply)
        d.eventLoop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    return d.statusCode;
}

const std::wstring& LoginAssistant::AuthToken() const {
    return m_d->authToken;
}

const std::wstring& LoginAssistant::CaptchaUrl() const {
    return m_d->captchaUrl;
}

void LoginAssistant::SlotReplyFinished(QNetworkReply* reply) {
    LoginAssistantPrivate& d = *m_d;
    reply->deleteLater();
    if (reply != d.currentReply)
        return;
    d.currentReply = nullptr;
    d.statusCode =
        LoginStatusFromReply(ServiceReplyError(reply), ReplyBody(reply), &d.authToken, &d.captchaUrl);
    d.eventLoop.exit(0);
}

// A failed reply still finishes; the status is read there.
void LoginAssistant::SlotLoginError(QNetworkReply::NetworkError) {}

// Certificate errors are never ignored: the reply fails with the handshake error.
void LoginAssistant::SlotLoginSslErrors(const QList<QSslError>&) {}

} // namespace oxel::ui::exportscreen::videosharing
