#pragma once
// The status table of uploads to the maker's services (the crash-report upload, the upload
// notice): result codes 0 to 33 with their texts, the mapping of network errors onto them, the
// verdict of the service's "X-Oxel-Status" header, and the step that maps HTTP statuses back to
// the network errors the table was made for.

#include <QNetworkReply>
#include <QString>

namespace servicestatus {

// The translated text of a result code; "Unknown Lorvex error." outside 0 to 33.
QString UploadErrorText(int code);
inline QString ServiceUploadErrorText(int code) {
    return UploadErrorText(code);
}
inline QString UploadResultText(int code) {
    return UploadErrorText(code);
}

// The result code of a network error (a QNetworkReply::NetworkError value); 33 for any value the
// table does not name.
int ToUploadError(int networkError);
inline int ServiceUploadErrorFromNetworkError(int networkError) {
    return ToUploadError(networkError);
}

// The network error of a finished reply, with an HTTP status of 400 or more mapped as the table
// expects: 401 authentication required, 403 and 405 operation not permitted, 404 not found,
// 407 proxy authentication required, other statuses up to 500 unknown content error, and above
// 500 unknown protocol. Other replies keep their own error.
QNetworkReply::NetworkError LegacyHttpError(QNetworkReply* reply);

// The service's verdict in "X-Oxel-Status", compared exactly: "success" 0, "failed" 4,
// "invalid-data" 5, "unauthorized" 6, "dump-file-too-large" 7, "content-length-missing" 8,
// another value 9, no header 10.
int StatusHeaderResult(const QNetworkReply* reply);

// The result of a finished reply: its network error when it has one, else the status header.
int ReplyResult(QNetworkReply* reply);

} // namespace servicestatus
