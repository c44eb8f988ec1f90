#include <web/WebSupport.h>

#include <settings/ApplicationSettings.h>

#include <project/XmlHelpers.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QXmlStreamReader>

namespace oxel::ui::common {

namespace {
QString& ConfigFolder() {
    static QString folder;
    return folder;
}
} // namespace

void SetWebConfigFolder(const QString& folder) {
    ConfigFolder() = folder;
}

QString ReadWebConfigValue(const QString& key) {
    const QString folder = ConfigFolder().isEmpty() ? QCoreApplication::applicationDirPath() : ConfigFolder();
    QFile file(folder + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (!project::xml::NestingAcceptable(bytes))
        return QString();
    QXmlStreamReader reader(bytes);
    QString value;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("config") || reader.name() != key)
            continue;
        // A key element holding child elements is an error: readElementText stops there.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (reader.hasError())
            break;
        value = text;
    }
    return value;
}

bool ReadWebDebugMode() {
    const QString value = ReadWebConfigValue(QStringLiteral("debug"));
    return !value.isEmpty() && value.trimmed().toInt() != 0;
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

namespace {

bool IsInstalledContentFile(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty())
        return false;
    const QString folder = GetContentPath(ContentContent);
    if (folder.isEmpty())
        return false;
    // Links and ".." resolved: what is read must lie below the folder itself.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool IsPaneAddress(const QUrl& url) {
    return IsWebAddress(url) || IsInstalledContentFile(url);
}

bool IsAcceptableControlAddress(const QUrl& url) {
    if (!IsWebAddress(url))
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

void LoadPage(QWebEnginePage* page, const QWebEngineHttpRequest& request) {
    // The attribute counts for local documents only; every other document loses it.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                                   IsInstalledContentFile(request.url()));
    page->load(request);
}

void LoadPage(QWebEnginePage* page, const QUrl& url) {
    LoadPage(page, QWebEngineHttpRequest(url));
}

QString JavaScriptStringLiteral(const QString& text) {
    QString encoded = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    encoded = encoded.mid(1, encoded.size() - 2);
    // JSON leaves the two line separators raw; older script engines end a literal at them.
    encoded.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    encoded.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return encoded;
}

int NetworkErrorFromHttpStatus(int status) {
    // The table Qt's own network replies apply, so a pane reports what a reply would have.
    switch (status) {
    case 400:
        return 302;
    case 401:
        return 204;
    case 403:
        return 201;
    case 404:
        return 203;
    case 405:
        return 202;
    case 407:
        return 105;
    case 409:
        return 206;
    case 410:
        return 207;
    case 418:
        return 302;
    case 500:
        return 401;
    case 501:
        return 402;
    case 503:
        return 403;
    default:
        break;
    }
    if (status >= 500)
        return 499;
    if (status >= 400)
        return 299;
    return 0;
}

int NetworkErrorFromConnectionCode(int code) {
    switch (code) {
    case 0:
        return 0;
    case -3:
        return 5;
    case -6:
        return 203;
    case -7:
    case -118:
        return 4;
    case -100:
    case -101:
    case -324:
        return 2;
    case -102:
        return 1;
    case -105:
    case -106:
    case -109:
    case -137:
        return 3;
    case -107:
        return 6;
    case -111:
    case -130:
        return 101;
    case -301:
    case -302:
        return 301;
    default:
        break;
    }
    if (code <= -200 && code >= -299)
        return 6;
    return 99;
}

WebLoadFailure ClassifyWebLoad(const QWebEngineLoadingInfo& info) {
    WebLoadFailure failure;
    const QUrl url = info.url();
    if (url.isRelative() || url.scheme() == QLatin1String("qrc"))
        return failure;
    const auto status = info.status();
    if (status != QWebEngineLoadingInfo::LoadSucceededStatus &&
        status != QWebEngineLoadingInfo::LoadFailedStatus)
        return failure;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        // An error page with a body finishes as a success: the status decides.
        failure.httpStatus = info.errorCode();
        failure.networkError = NetworkErrorFromHttpStatus(failure.httpStatus);
    } else if (status == QWebEngineLoadingInfo::LoadFailedStatus) {
        switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            failure.networkError = NetworkErrorFromConnectionCode(info.errorCode());
            break;
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            failure.networkError = 6;
            break;
        case QWebEngineLoadingInfo::FtpErrorDomain:
        case QWebEngineLoadingInfo::HttpErrorDomain:
            failure.networkError = 399;
            break;
        default:
            failure.networkError = 99;
            break;
        }
    }
    // A cancelled load is no failure the page needs to hear of.
    failure.report = failure.networkError != 0 && failure.networkError != 5;
    return failure;
}

namespace {

struct ActionPair {
    int script;
    QWebEnginePage::WebAction engine;
};

// 2 (frame in new window) and 5 (image in new window) have no engine action.
constexpr ActionPair kActions[] = {
    {0, QWebEnginePage::OpenLinkInThisWindow},
    {1, QWebEnginePage::OpenLinkInNewWindow},
    {3, QWebEnginePage::DownloadLinkToDisk},
    {4, QWebEnginePage::CopyLinkToClipboard},
    {6, QWebEnginePage::DownloadImageToDisk},
    {7, QWebEnginePage::CopyImageToClipboard},
    {8, QWebEnginePage::Back},
    {9, QWebEnginePage::Forward},
    {10, QWebEnginePage::Stop},
    {11, QWebEnginePage::Reload},
    {12, QWebEnginePage::Cut},
    {13, QWebEnginePage::Copy},
    {14, QWebEnginePage::Paste},
    {15, QWebEnginePage::Undo},
    {16, QWebEnginePage::Redo},
};

} // namespace

QWebEnginePage::WebAction EngineWebAction(int scriptAction) {
    for (const ActionPair& pair : kActions)
        if (pair.script == scriptAction)
            return pair.engine;
    return QWebEnginePage::NoWebAction;
}

int ScriptWebAction(QWebEnginePage::WebAction action) {
    for (const ActionPair& pair : kActions)
        if (pair.engine == action)
            return pair.script;
    return -1;
}

bool IsScriptWebActionAllowed(int scriptAction, bool debugMode) {
    if (debugMode)
        return true;
    return !(scriptAction >= 1 && scriptAction <= 10 && scriptAction != 4);
}

} // namespace oxel::ui::common
