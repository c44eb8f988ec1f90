#pragma once
// Logs in to the video-sharing service with the account name and password the user typed: one form
// POST, answered inside a local event loop that holds back user input, so the caller gets the
// status code (VideoSharingStatus.h) straight back, with the token or a CAPTCHA address. The
// password and the token are never logged or stored.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>

#include <memory>
#include <string>

class QNetworkAccessManager;

namespace oxel::ui::exportscreen::videosharing {

class LoginAssistant : public QObject {
    Q_OBJECT

public:
    LORVEX_APP_API explicit LoginAssistant(const std::wstring& sourceName, QObject* parent = nullptr);
    LORVEX_APP_API ~LoginAssistant() override;

    // Posts the login and returns once it was answered, failed, or stayed silent past the
    // time-out (7). An address that is missing or may not be used gives 20 and sends nothing.
    LORVEX_APP_API int Login(const std::wstring& email, const std::wstring& password);
    LORVEX_APP_API const std::wstring& AuthToken() const;
    LORVEX_APP_API const std::wstring& CaptchaUrl() const;

private slots:
    void SlotReplyFinished(QNetworkReply* reply);
    void SlotLoginError(QNetworkReply::NetworkError networkErr);
    void SlotLoginSslErrors(const QList<QSslError>& sslErrs);

private:
    struct LoginAssistantPrivate;
    std::unique_ptr<LoginAssistantPrivate> m_d;
};

// The status of a finished login from its network error and body; the token of a success and the
// address of a CAPTCHA request go to token and captchaUrl.
int LoginStatusFromReply(QNetworkReply::NetworkError error, const QByteArray& body, std::wstring* token,
                         std::wstring* captchaUrl);

} // namespace oxel::ui::exportscreen::videosharing
