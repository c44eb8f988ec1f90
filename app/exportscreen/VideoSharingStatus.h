#pragma once
// The status codes of the video-sharing login and upload (0 to 42) with their texts, shared by the
// login, the upload, the uploader, the exporter's upload phase and the pane, and the rule by which
// the service's own text of a refused upload is shown instead of the table's.

#include <settings/LorvexAppApi.h>

#include <QNetworkReply>
#include <QString>

namespace oxel::ui::exportscreen::videosharing {

// "Unknown video-sharing error." for any code outside 0 to 42.
LORVEX_APP_API QString UploadErrorText(int code);
// The service's text for code 24 when it sent one; the table's text otherwise.
LORVEX_APP_API QString UploadErrorMessage(int code, const QString& serverText);

// The code of a network error that the login and the upload map alike (4 to 25); otherCode for
// NoError, ContentOperationNotPermittedError and every error the table does not name.
int StatusFromNetworkError(QNetworkReply::NetworkError error, int otherCode);

// The settings group of the video-sharing service: "LoginAddress", "UploadAddress",
// "WatchAddress", "ConnectAddress", "DeveloperKey", "TimeoutSeconds" (60 by default) and
// "UploadTimeoutSeconds" (300). Every address is empty unless an installer or a test sets it.
inline const QString kSettingsGroup = QStringLiteral("VideoSharing");
QString ServiceSetting(const QString& key);
// Whether the settings name a service to log in to and upload to.
bool IsServiceConfigured();
// What to tell a user who exports with no service configured: that none is, and where to set it.
QString ServiceNotConfiguredText();

} // namespace oxel::ui::exportscreen::videosharing
