#include <exportscreen/LorvexBroadcastAssistant.h>

#include <exportscreen/ServiceRequests.h>

#include <settings/ApplicationSettings.h>

#include <servicestatus/ServiceStatus.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>

#include <random>

namespace oxel::ui::exportscreen {

QString RandomDigits(qint64 msecsSinceEpoch) {
    // A generator of our own, so that the digits do not depend on the C library's.
    std::minstd_rand random(quint32(quint64(msecsSinceEpoch) & 0xFFFFFFFFu));
    QString digits;
    for (int i = 0; i < 10; ++i)
        digits += QChar(u'0' + char16_t(random() % 10));
    return digits;
}

QUrl NoticeAddress(const QString& digits, const QString& versionText) {
    const QString prefix = SettingsString(kNoticeSettingsGroup, QStringLiteral("HostPrefix"));
    const QString remainder = SettingsString(kNoticeSettingsGroup, QStringLiteral("HostRemainder"));
    if (prefix.isEmpty() || remainder.isEmpty())
        return {};
    QString scheme = SettingsString(kNoticeSettingsGroup, QStringLiteral("Scheme"));
    if (scheme.isEmpty())
        scheme = QStringLiteral("https");
    QUrl url(scheme + QStringLiteral("://") + prefix + digits + remainder + versionText +
             QStringLiteral("/broadcast-video-export"));
    const int port = SettingsInt(kNoticeSettingsGroup, QStringLiteral("Port"));
    if (port > 0)
        url.setPort(port);
    return url;
}

QByteArray NoticeAuthHash(const QString& title, const QString& description, const QString& pageAddress,
                          const QString& videoId, const QString& author, const QByteArray& uploadKey) {
    const QByteArray text = title.toUtf8() + description.toUtf8() + pageAddress.toUtf8() + videoId.toUtf8() +
                            author.toUtf8() + uploadKey;
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray NoticeForm(const QString& title, const QString& description, const QString& pageAddress,
                      const QString& videoId, const QString& author, const QString& tags,
                      const QString& category, const QByteArray& hash) {
    // Encoded, so that no value can end its field and add one of its own.
    return FormField("VideoName", title) + '&' + FormField("VideoDescription", description) + '&' +
           FormField("VideoURL", pageAddress) + '&' + FormField("VideoID", videoId) + '&' +
           FormField("VideoAuthorUsername", author) + '&' + FormField("VideoTags", tags) + '&' +
           FormField("VideoCategory", category) + '&' + FormField("AuthHash", QString::fromLatin1(hash));
}

int NoticeStatusFromReply(QNetworkReply* reply) {
    const QNetworkReply::NetworkError error = ServiceReplyError(reply);
    if (error != QNetworkReply::NoError)
        return servicestatus::ServiceUploadErrorFromNetworkError(error);
    return servicestatus::StatusHeaderResult(reply);
}

struct LorvexBroadcastAssistant::LorvexBroadcastAssistantPrivate {
    QString versionText;
    int statusCode = 0;
    QNetworkAccessManager* networkManager = nullptr;
    QEventLoop eventLoop;
    QNetworkReply* currentReply = nullptr;
};

LorvexBroadcastAssistant::LorvexBroadcastAssistant(const QString& versionText, QObject* parent)
    : QObject(parent), m_d(std::make_unique<LorvexBroadcastAssistantPrivate>()) {
    m_d->versionText = versionText;
    m_d->networkManager = new QNetworkAccessManager(this);
    connect(m_d->networkManager, &QNetworkAccessManager::finished, this,
            &LorvexBroadcastAssistant::SlotReplyFinished);
}

LorvexBroadcastAssistant::~LorvexBroadcastAssistant() {
    disconnect(m_d->networkManager, nullptr, this, nullptr);
    delete m_d->networkManager;
}

int LorvexBroadcastAssistant::PostNotice(const QString& pageAddress, const QString& videoId,
                                         const QString& title, const QString& description,
                                         const QString& author, const QString& tags,
                                         const QString& category) {
    LorvexBroadcastAssistantPrivate& d = *m_d;
    d.statusCode = 0;
    const QUrl address = NoticeAddress(RandomDigits(QDateTime::currentMSecsSinceEpoch()), d.versionText);
    QNetworkRequest request;
    if (!PrepareServiceRequest(address,
                               SettingsString(kNoticeSettingsGroup, QStringLiteral("ConnectAddress")),
                               *d.networkManager, &request)) {
        d.statusCode = servicestatus::ServiceUploadErrorFromNetworkError(QNetworkReply::ProtocolUnknownError);
        return d.statusCode;
    }
    const QByteArray key = SettingsString(kNoticeSettingsGroup, QStringLiteral("UploadKey")).toUtf8();
    const QByteArray hash = NoticeAuthHash(title, description, pageAddress, videoId, author, key);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = d.networkManager->post(
        request, NoticeForm(title, description, pageAddress, videoId, author, tags, category, hash));
    d.currentReply = reply;
    connect(reply, &QNetworkReply::errorOccurred, this, &LorvexBroadcastAssistant::SlotLoginError);
    connect(reply, &QNetworkReply::sslErrors, this, &LorvexBroadcastAssistant::SlotLoginSslErrors);
    new ReplyWatch(reply, TimeoutSettingMs(kNoticeSettingsGroup, QStringLiteral("TimeoutSeconds"), 60));
    if (d.currentReply)
        d.eventLoop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    return d.statusCode;
}

void LorvexBroadcastAssistant::SlotReplyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != m_d->currentReply)
        return;
    m_d->currentReply = nullptr;
    m_d->statusCode = NoticeStatusFromReply(reply);
    m_d->eventLoop.exit(0);
}

void LorvexBroadcastAssistant::SlotLoginError(QNetworkReply::NetworkError) {}

void LorvexBroadcastAssistant::SlotLoginSslErrors(const QList<QSslError>&) {}

} // namespace oxel::ui::exportscreen
