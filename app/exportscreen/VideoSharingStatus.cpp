#include <exportscreen/VideoSharingStatus.h>

#include <settings/ApplicationSettings.h>

#include <QCoreApplication>
#include <QDir>

#include <array>

namespace oxel::ui::exportscreen::videosharing {
namespace {

const char* const kContext = "oxel::ui::exportscreen::videosharing";

constexpr std::array<const char*, 43> kTexts = {
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "No error."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "Unknown video-sharing error."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Failed to obtain video-sharing authentication."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "Failed to login to the video-sharing service"),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The remote server refused the connection (the server is not accepting requests)."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The remote server closed the connection prematurely, before the entire reply was received "
        "and processed."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Connection failed. Please check your network settings."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The connection to the remote server timed out."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "The operation was canceled by the user."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The SSL/TLS handshake failed and the encrypted channel could not be established."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The connection to the proxy server was refused."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The proxy server closed the connection prematurely, before the entire reply was received and "
        "processed."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The proxy host name was not found (invalid proxy hostname)."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The connection to the proxy timed out or the proxy did not reply in time to the request "
        "sent."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The proxy requires authentication in order to honour the request but did not accept any "
        "credentials offered (if any)."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "The access to the remote content was denied."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The operation requested on the remote content is not permitted."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The remote content was not found at the server."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The remote server requires authentication to serve the content but the credentials provided "
        "were not accepted."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The request needed to be sent again, but this failed for example because the upload data "
        "could not be read a second time."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The Network Access API cannot honor the request because the protocol is not known."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The requested operation is invalid for this protocol."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "An unknown network-related error was detected."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "An unknown proxy-related error was detected."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "An unknown error related to the remote content was detected."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "A breakdown in protocol was detected (parsing error, invalid or unexpected responses, etc.)."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The login request used a username or password that is not recognized."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The account email address has not been verified.\nThe user will need to access their account "
        "with the service directly to resolve the issue before logging in using another application."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The user has not agreed to terms.\nThe user will need to access their account with the "
        "service directly to resolve the issue before logging in using another application."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "A CAPTCHA is required.\n(A response with this error code will also contain an image URL and a "
        "CAPTCHA token.)"),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The error is unknown or unspecified; the request contained invalid input or was malformed."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "The user account has been deleted."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "The user account has been disabled."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "The user account has been migrated."),
    QT_TRANSLATE_NOOP(
        "oxel::ui::exportscreen::videosharing",
        "The user's access to the specified service has been disabled.\n(The user account may still be "
        "valid.)"),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "The video-sharing service is not available; please try again later."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Cannot upload to the video-sharing service, login required."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "Empty video-sharing fields."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Cannot upload to the video-sharing service, video does not exist."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Cannot upload to the video-sharing service, unable to read video."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing",
                      "Cannot upload to the video-sharing service, video size exceeds the 2GB limit."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "Video-sharing upload error."),
    QT_TRANSLATE_NOOP("oxel::ui::exportscreen::videosharing", "Failed to create video-sharing upload data."),
};

} // namespace

QString UploadErrorText(int code) {
    if (code < 0 || code >= int(kTexts.size()))
        code = 1;
    return QCoreApplication::translate(kContext, kTexts[std::size_t(code)]);
}

QString UploadErrorMessage(int code, const QString& serverText) {
    if (code == 24 && !serverText.isEmpty())
        return serverText;
    return UploadErrorText(code);
}

QString ServiceSetting(const QString& key) {
    return SettingsString(kSettingsGroup, key);
}

bool IsServiceConfigured() {
    return !ServiceSetting(QStringLiteral("LoginAddress")).trimmed().isEmpty() &&
           !ServiceSetting(QStringLiteral("UploadAddress")).trimmed().isEmpty();
}

QString ServiceNotConfiguredText() {
    return QCoreApplication::translate(
               kContext,
               "No video-sharing service is configured, so nothing can be uploaded.\n\n"
               "Set the service's LoginAddress, UploadAddress, WatchAddress and DeveloperKey in the "
               "\"%1\" group of the settings file %2.")
        .arg(kSettingsGroup, QDir::toNativeSeparators(UserSettingsFile()));
}

int StatusFromNetworkError(QNetworkReply::NetworkError error, int otherCode) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return 4;
    case QNetworkReply::RemoteHostClosedError:
        return 5;
    case QNetworkReply::HostNotFoundError:
        return 6;
    case QNetworkReply::TimeoutError:
        return 7;
    case QNetworkReply::OperationCanceledError:
        return 8;
    case QNetworkReply::SslHandshakeFailedError:
        return 9;
    case QNetworkReply::ProxyConnectionRefusedError:
        return 10;
    case QNetworkReply::ProxyConnectionClosedError:
        return 11;
    case QNetworkReply::ProxyNotFoundError:
        return 12;
    case QNetworkReply::ProxyTimeoutError:
        return 13;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return 14;
    case QNetworkReply::ContentAccessDenied:
        return 15;
    case QNetworkReply::ContentNotFoundError:
        return 17;
    case QNetworkReply::AuthenticationRequiredError:
        return 18;
    case QNetworkReply::ContentReSendError:
        return 19;
    case QNetworkReply::ProtocolUnknownError:
        return 20;
    case QNetworkReply::ProtocolInvalidOperationError:
        return 21;
    case QNetworkReply::UnknownNetworkError:
        return 22;
    case QNetworkReply::UnknownProxyError:
        return 23;
    case QNetworkReply::UnknownContentError:
        return 24;
    case QNetworkReply::ProtocolFailure:
        return 25;
    default:
        return otherCode;
    }
}

} // namespace oxel::ui::exportscreen::videosharing
