/*
 * Turns the outcome of an upload reply into one small integer, and that integer into a translated
 * sentence. ReplyResult takes a finished reply: LegacyHttpError settles whether it counts as a
 * network error, ToUploadError gives such an error its code, and StatusHeaderResult is asked just
 * for replies without one. A code is at the same time an index into the text array of
 * UploadErrorText, so the numbers returned here and the order of the texts have to change
 * together.
 */
#include <servicestatus/ServiceStatus.h>

#include <QCoreApplication>

namespace servicestatus {

QString UploadErrorText(int code) {
    // The position of a text is its result code, so inserting or moving an entry puts other
    // sentences behind the codes that ToUploadError and StatusHeaderResult return. Codes 1 to 3
    // come from neither of those mappings; a caller that reports them supplies the number itself.
    // QT_TRANSLATE_NOOP leaves a plain literal and marks it for extraction. The literal is also
    // the lookup key, so a changed word, blank or line break loses the existing translation.
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "No error."),
        QT_TRANSLATE_NOOP("QObject", "Dump file doesn't exist."),
        QT_TRANSLATE_NOOP("QObject", "Unable to read from the dump file."),
        QT_TRANSLATE_NOOP("QObject", "Dump file created is too large to upload."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, invalid data."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, unauthorized."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, data file is too large."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, content length missing"),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, unknown error."),
        QT_TRANSLATE_NOOP("QObject", "Upload failed, unknown response."),
        QT_TRANSLATE_NOOP("QObject", "An unknown error related to the remote content was detected."),
        QT_TRANSLATE_NOOP("QObject",
                          "The remote server refused the connection (the server is not accepting requests)."),
        QT_TRANSLATE_NOOP("QObject",
                          "The remote server closed the connection prematurely,\nbefore the entire "
                          "reply was received and processed."),
        QT_TRANSLATE_NOOP("QObject", "Connection failed. Please check your network settings."),
        QT_TRANSLATE_NOOP("QObject", "The connection to the remote server timed out."),
        QT_TRANSLATE_NOOP("QObject", "The operation was canceled by the user."),
        QT_TRANSLATE_NOOP("QObject",
                          "The SSL/TLS handshake failed and the encrypted channel could not be established."),
        QT_TRANSLATE_NOOP("QObject", "The connection to the proxy server was refused."),
        QT_TRANSLATE_NOOP("QObject",
                          "The proxy server closed the connection prematurely,\n before the entire "
                          "reply was received and processed."),
        QT_TRANSLATE_NOOP("QObject", "The proxy host name was not found (invalid proxy hostname)."),
        QT_TRANSLATE_NOOP("QObject",
                          "The connection to the proxy timed out or the proxy did not reply in time\n "
                          "to the request sent."),
        QT_TRANSLATE_NOOP("QObject",
                          "The proxy requires authentication in order to honour the request but did "
                          "not\n accept any credentials offered (if any)."),
        QT_TRANSLATE_NOOP("QObject", "The access to the remote content was denied."),
        QT_TRANSLATE_NOOP("QObject", "The operation requested on the remote content is not permitted."),
        QT_TRANSLATE_NOOP("QObject", "The remote content was not found at the server."),
        QT_TRANSLATE_NOOP("QObject",
                          "The remote server requires authentication to serve the content but the\n "
                          "credentials provided were not accepted."),
        QT_TRANSLATE_NOOP("QObject",
                          "The request needed to be sent again, but this failed for example because\n "
                          "the upload data could not be read a second time."),
        QT_TRANSLATE_NOOP(
            "QObject", "The Network Access API cannot honor the request because the protocol is not known."),
        QT_TRANSLATE_NOOP("QObject", "The requested operation is invalid for this protocol."),
        QT_TRANSLATE_NOOP("QObject", "An unknown network-related error was detected."),
        QT_TRANSLATE_NOOP("QObject", "An unknown proxy-related error was detected."),
        QT_TRANSLATE_NOOP("QObject",
                          "A breakdown in protocol was detected (parsing error, invalid or unexpected "
                          "responses, etc.)."),
        QT_TRANSLATE_NOOP("QObject", "Upload network error"),
    };
    constexpr int count = int(sizeof texts / sizeof texts[0]);
    // Stops the build when an entry is added or dropped; two swapped entries keep the count and
    // pass.
    static_assert(count == 34);
    // The code is signed, so both ends are checked: -1 and 34 get the fallback text instead of
    // reading outside the array.
    if (code < 0 || code >= count)
        return QCoreApplication::translate("QObject", "Unknown Lorvex error.");
    // Translated at each call, not when the static array is set up, so a translator installed
    // later still takes effect. The context has to be the "QObject" of the markers above, or the
    // lookup finds nothing and returns the English text.
    return QCoreApplication::translate("QObject", texts[code]);
}

int ToUploadError(int networkError) {
    // The codes do not follow the numeric order of Qt's enumerators, so they cannot be computed
    // from the error value. TimeoutError, for example, gives 15, the index of "The connection to
    // the remote server timed out.", while UnknownNetworkError gives 30, far from the other
    // connection errors.
    switch (networkError) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::ConnectionRefusedError:
        return 12;
    case QNetworkReply::RemoteHostClosedError:
        return 13;
    case QNetworkReply::HostNotFoundError:
        return 14;
    case QNetworkReply::TimeoutError:
        return 15;
    case QNetworkReply::OperationCanceledError:
        return 16;
    case QNetworkReply::SslHandshakeFailedError:
        return 17;
    case QNetworkReply::UnknownNetworkError:
        return 30;
    case QNetworkReply::ProxyConnectionRefusedError:
        return 18;
    case QNetworkReply::ProxyConnectionClosedError:
        return 19;
    case QNetworkReply::ProxyNotFoundError:
        return 20;
    case QNetworkReply::ProxyTimeoutError:
        return 21;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return 22;
    case QNetworkReply::UnknownProxyError:
        return 31;
    case QNetworkReply::ContentAccessDenied:
        return 23;
    case QNetworkReply::ContentOperationNotPermittedError:
        return 24;
    case QNetworkReply::ContentNotFoundError:
        return 25;
    case QNetworkReply::AuthenticationRequiredError:
        return 26;
    case QNetworkReply::ContentReSendError:
        return 27;
    case QNetworkReply::UnknownContentError:
        return 11;
    case QNetworkReply::ProtocolUnknownError:
        return 28;
    case QNetworkReply::ProtocolInvalidOperationError:
        return 29;
    case QNetworkReply::ProtocolFailure:
        return 32;
    // Also takes errors that Qt defines but the table has no text for, such as
    // TemporaryNetworkFailureError or InternalServerError; the user then reads the general "Upload
    // network error".
    default:
        return 33;
    }
}

// Overrides Qt's own classification of HTTP failures. Qt reports a 500 as InternalServerError,
// which ToUploadError would turn into 33; the mapping here makes it UnknownContentError and so 11.
QNetworkReply::NetworkError LegacyHttpError(QNetworkReply* reply) {
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP response, as after a refused connection, there is no status attribute and
    // the reply's own error is all there is to go by.
    if (!statusAttribute.isValid())
        return reply->error();
    const int status = statusAttribute.toInt();
    // A status below 400 does not rule out an error: the connection can break while the body of a
    // 200 is still arriving. The reply's error is therefore passed on, not NoError.
    if (status < 400)
        return reply->error();
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        // 500 itself belongs to the lower group: 418 and 500 end as code 11, 503 as code 28.
        return status <= 500 ? QNetworkReply::UnknownContentError : QNetworkReply::ProtocolUnknownError;
    }
}

int StatusHeaderResult(const QNetworkReply* reply) {
    static const QByteArray header("X-Oxel-Status");
    // Presence is tested apart from the value, because rawHeader returns an empty array for a
    // missing header too. A header that is there but empty goes on to 9.
    if (!reply->hasRawHeader(header))
        return 10;
    const QByteArray value = reply->rawHeader(header);
    if (value == "success")
        return 0;
    if (value == "failed")
        return 4;
    if (value == "invalid-data")
        return 5;
    if (value == "unauthorized")
        return 6;
    if (value == "dump-file-too-large")
        return 7;
    if (value == "content-length-missing")
        return 8;
    return 9;
}

int ReplyResult(QNetworkReply* reply) {
    // The error wins over the header: a 401 that carries "success" gives 26, and the header is not
    // read. Code 0 needs both a reply without error and the value "success"; a 200 with "failed"
    // gives 4.
    const QNetworkReply::NetworkError error = LegacyHttpError(reply);
    return error != QNetworkReply::NoError ? ToUploadError(error) : StatusHeaderResult(reply);
}

} // namespace servicestatus
