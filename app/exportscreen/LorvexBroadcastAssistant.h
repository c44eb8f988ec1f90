#pragma once
// Tells the Lorvex sharing site about a public video just uploaded: one form POST with the video's
// address, identifier and details, authenticated by an MD5 hash that mixes in the upload key (the
// key itself is never sent). The answer is awaited in a local event loop that holds back user
// input; the site's verdict is the "X-Oxel-Status" header, read with the maker-service table.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <memory>

namespace oxel::ui::exportscreen {

class LorvexBroadcastAssistant : public QObject {
    Q_OBJECT

public:
    LORVEX_APP_API LorvexBroadcastAssistant(const QString& versionText, QObject* parent);
    LORVEX_APP_API ~LorvexBroadcastAssistant() override;

    // A code of the maker-service table: 0 when the site took the notice, 28 when no usable
    // address is set (nothing is sent), 15 when the site stayed silent past the time-out.
    LORVEX_APP_API int PostNotice(const QString& pageAddress, const QString& videoId, const QString& title,
                                  const QString& description, const QString& author, const QString& tags,
                                  const QString& category);

private slots:
    void SlotReplyFinished(QNetworkReply* reply);
    void SlotLoginError(QNetworkReply::NetworkError networkErr);
    void SlotLoginSslErrors(const QList<QSslError>& sslErrs);

private:
    struct LorvexBroadcastAssistantPrivate;
    std::unique_ptr<LorvexBroadcastAssistantPrivate> m_d;
};

// The settings group of the sharing site: "Scheme" (https), "HostPrefix", "HostRemainder" (the
// rest of the host name and the first path segment with its slashes), "Port", "ConnectAddress",
// "UploadKey" and "TimeoutSeconds" (60).
inline const QString kNoticeSettingsGroup = QStringLiteral("SharingNotice");

// Ten decimal digits from a generator seeded with the low 32 bits of the clock's milliseconds.
LORVEX_APP_API QString RandomDigits(qint64 msecsSinceEpoch);
// The site's address for this program's version, with the digits in its host name; invalid when
// the prefix or the remainder is not set.
QUrl NoticeAddress(const QString& digits, const QString& versionText);
// MD5 over the UTF-8 bytes of title, description, page address, identifier and author, then the
// key, as 32 lower-case hexadecimal digits.
LORVEX_APP_API QByteArray NoticeAuthHash(const QString& title, const QString& description,
                                         const QString& pageAddress, const QString& videoId,
                                         const QString& author, const QByteArray& uploadKey);
// The form body, every value percent-encoded, the hash last.
LORVEX_APP_API QByteArray NoticeForm(const QString& title, const QString& description,
                                     const QString& pageAddress, const QString& videoId,
                                     const QString& author, const QString& tags, const QString& category,
                                     const QByteArray& hash);
// The code of a finished notice.
int NoticeStatusFromReply(QNetworkReply* reply);

} // namespace oxel::ui::exportscreen
