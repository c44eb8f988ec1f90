/*
 * Sends a movie with its details as one multipart request and turns the service's answer into a
 * status code and a text. Upload runs the checks, writes head, movie and tail into a temporary
 * file and posts that file. The reply then comes back through SlotReplyFinished, where
 * UploadStatusFromReply picks the code and has the XML answer parsed. The current reply pointer is
 * the shared state: it is set while a request runs, blocks a second upload and tells a reply that
 * still matters from a stale one. SetVideoDetails and SetPrivate must come before Upload, which
 * builds the entry from what is stored at that moment.
 */
#include <exportscreen/UploadAssistant.h>

#include <exportscreen/ServiceRequests.h>
#include <exportscreen/VideoSharingStatus.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryFile>

namespace oxel::ui::exportscreen::videosharing {
namespace {

constexpr qint64 kCopyPiece = 10 * 1024 * 1024;

QString EscapeAmpersands(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
}

// Looks at direct children only and compares the tag name as written, prefix included. A null
// element means that none matched.
QDomElement FirstChild(const QDomElement& parent, const QString& name) {
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.tagName() == name)
            return child;
    return {};
}

} // namespace

QByteArray UploadEntry(const QString& title, const QString& description, const QString& category,
                       const QString& tags, bool isPrivate) {
    QString entry = QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                                   "<entry xmlns=\"http://www.w3.org/2005/Atom\"\r\n"
                                   "xmlns:media=\"urn:lorvex:video-sharing:media\"\r\n"
                                   "xmlns:vs=\"urn:lorvex:video-sharing:2007\">\r\n"
                                   "<media:group>\r\n"
                                   "<media:title type=\"plain\">%1</media:title>\r\n"
                                   "<media:description type=\"plain\">%2</media:description>\r\n"
                                   "<media:category\r\n"
                                   "scheme=\"urn:lorvex:video-sharing:categories\">%3\r\n"
                                   "</media:category>\r\n"
                                   "<media:keywords type=\"plain\">%4</media:keywords>\r\n");
    // The element has to stand inside media:group, so it is added before the closing tags. It
    // holds no placeholder and leaves the numbering of %1 to %4 alone.
    if (isPrivate)
        entry += QStringLiteral("<vs:private />\r\n");
    entry += QStringLiteral("</media:group>\r\n</entry>\r\n");
    // One pass over all four, so that a value holding "%2" is not filled in again.
    return entry.arg(EscapeAmpersands(title), EscapeAmpersands(description), category, EscapeAmpersands(tags))
        .toUtf8();
}

// The blank line after each part's headers ends them, so the movie's first byte must follow this
// head directly, with nothing written in between.
QByteArray UploadBodyHead(const QByteArray& entry) {
    const QByteArray boundary(kMultipartBoundary);
    return "--" + boundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n" + entry +
           "\r\n--" + boundary + "\r\nContent-Type: video/mp4\r\nContent-Transfer-Encoding: binary\r\n\r\n";
}

QByteArray UploadBodyTail() {
    // The leading CR LF belongs to the delimiter and not to the movie. The two dashes after the
    // boundary close the whole body.
    return "\r\n--" + QByteArray(kMultipartBoundary) + "--\r\n";
}

// A group without an identifier is passed over and the next one tried, so the first identifier
// found wins. A body that does not parse gives the same empty result as one without an identifier.
QString ParseVideoId(const QByteArray& body) {
    QDomDocument document;
    if (!project::xml::ParseDocument(document, body))
        return {};
    const QDomElement root = document.documentElement();
    for (QDomElement group = root.firstChildElement(); !group.isNull(); group = group.nextSiblingElement()) {
        if (group.tagName() != QLatin1String("media:group"))
            continue;
        const QDomElement id = FirstChild(group, QStringLiteral("vs:videoid"));
        if (!id.isNull())
            return id.text();
    }
    return {};
}

// A body that does not parse leaves just the heading line, so the result is never empty. An error
// with domain "a", code "b" and location "c" adds the lines "Type: a", "Reason: b" and
// "Description: c" after a blank line.
QString ParseUploadError(const QByteArray& body) {
    QString text = QStringLiteral("Video Sharing Upload Error:");
    QDomDocument document;
    if (!project::xml::ParseDocument(document, body))
        return text;
    const QDomElement root = document.documentElement();
    for (QDomElement error = root.firstChildElement(); !error.isNull(); error = error.nextSiblingElement()) {
        if (error.tagName() != QLatin1String("error"))
            continue;
        // Declared inside the loop so that one error's values do not carry over into the next. A
        // value the service left out shows as a label with nothing after it.
        QString type;
        QString reason;
        QString description;
        for (QDomElement item = error.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            const QString name = item.tagName();
            // The children may come in any order. Location and internalReason fill the same field,
            // so when both are present the later one stays.
            if (name == QLatin1String("domain"))
                type = item.text();
            else if (name == QLatin1String("code"))
                reason = item.text();
            else if (name == QLatin1String("location") || name == QLatin1String("internalReason"))
                description = item.text();
        }
        text += QStringLiteral("\n\nType: ") + type + QStringLiteral("\nReason: ") + reason +
                QStringLiteral("\nDescription: ") + description;
    }
    return text;
}

// Code 0 goes by the network result alone: text can still be empty then, when the answer holds no
// identifier. The body is read for success and for UnknownContentError; the other outcomes leave
// text empty.
int UploadStatusFromReply(QNetworkReply::NetworkError error, const QByteArray& body, QString* text) {
    text->clear();
    switch (error) {
    case QNetworkReply::NoError:
        *text = ParseVideoId(body);
        return 0;
    case QNetworkReply::ContentOperationNotPermittedError:
        return 16;
    case QNetworkReply::UnknownContentError:
        *text = ParseUploadError(body);
        return 24;
    default:
        return StatusFromNetworkError(error, 41);
    }
}

struct UploadAssistant::UploadAssistantPrivate {
    QString authToken;
    QString developerKey;
    ProgressCallback progressCallback;
    FinishedCallback finishedCallback;
    QNetworkAccessManager* networkManager = nullptr;
    int statusCode = 0;
    QString title;
    QString description;
    QString category;
    QString tags;
    bool isPrivate = false;
    // Not null from the post until SlotReplyFinished clears it; IsUploading and the busy check in
    // Upload rest on this.
    QNetworkReply* currentReply = nullptr;
    // The network manager reads from this file while it sends, so it must stay open and unchanged
    // until the reply has finished.
    QTemporaryFile bodyFile;
};

UploadAssistant::UploadAssistant(const std::wstring& authToken, const std::wstring& developerKey,
                                 ProgressCallback progress, FinishedCallback finished, QObject* parent)
    : QObject(parent), m_d(std::make_unique<UploadAssistantPrivate>()) {
    m_d->authToken = QString::fromStdWString(authToken);
    m_d->developerKey = QString::fromStdWString(developerKey);
    m_d->progressCallback = std::move(progress);
    m_d->finishedCallback = std::move(finished);
    m_d->networkManager = new QNetworkAccessManager(this);
    // Connected once to the manager, so this one slot receives the end of every upload made
    // through it.
    connect(m_d->networkManager, &QNetworkAccessManager::finished, this, &UploadAssistant::SlotReplyFinished);
}

UploadAssistant::~UploadAssistant() {
    // Going away mid-transfer reports nothing: its callbacks may belong to an owner that is gone.
    disconnect(m_d->networkManager, nullptr, this, nullptr);
    if (m_d->currentReply) {
        // Has to precede the abort, which emits signals at once and would call back into a
        // half-destroyed object.
        m_d->currentReply->disconnect(this);
        m_d->currentReply->abort();
    }
    // Deleted by hand while m_d still exists: the replies are the manager's children and may still
    // refer to the body file, which goes with m_d afterwards.
    delete m_d->networkManager;
}

int UploadAssistant::SetVideoDetails(const std::wstring& title, const std::wstring& description,
                                     const std::wstring& category, const std::wstring& tags) {
    // All four are checked before the first is stored, so a refused call leaves the details of an
    // earlier call whole.
    if (title.empty() || description.empty() || category.empty() || tags.empty())
        return 37;
    m_d->title = QString::fromStdWString(title);
    m_d->description = QString::fromStdWString(description);
    m_d->category = QString::fromStdWString(category);
    m_d->tags = QString::fromStdWString(tags);
    return 0;
}

void UploadAssistant::SetPrivate(bool isPrivate) {
    m_d->isPrivate = isPrivate;
}

bool UploadAssistant::IsUploading() const {
    return m_d->currentReply != nullptr;
}

// Returns 41 while another upload runs, 38 for a missing file, 39 when the movie cannot be read,
// 40 when it is too large, 20 when the request cannot be prepared and 42 when the temporary body
// cannot be written. The copying runs on the calling thread before this returns; just the sending
// goes on in the background.
int UploadAssistant::Upload(const std::wstring& path) {
    UploadAssistantPrivate& d = *m_d;
    const QString fileName = QString::fromStdWString(path);
    // Tested before anything touches the body file, which the running request is still reading.
    if (d.currentReply)
        return 41;
    if (!QFileInfo::exists(fileName))
        return 38;
    QFile video(fileName);
    if (!video.open(QIODevice::ReadOnly))
        return 39;
    if (video.size() > kMaximumFileSize)
        return 40;

    QNetworkRequest request;
    // Done before the copying, so a refused address costs no work. It assigns a whole new request,
    // so the headers set further down must come after it.
    if (!PrepareServiceRequest(QUrl(ServiceSetting(QStringLiteral("UploadAddress"))),
                               ServiceSetting(QStringLiteral("ConnectAddress")), *d.networkManager, &request))
        return 20;

    // A second upload through the same assistant starts from an empty body.
    if (!d.bodyFile.isOpen() && !d.bodyFile.open())
        return 42;
    if (!d.bodyFile.resize(0) || !d.bodyFile.seek(0))
        return 42;
    const QByteArray head =
        UploadBodyHead(UploadEntry(d.title, d.description, d.category, d.tags, d.isPrivate));
    if (d.bodyFile.write(head) != head.size())
        return 42;
    for (;;) {
        // A 25 MiB movie arrives as pieces of 10, 10 and 5 MiB, then an empty one. Empty can mean
        // the end or a failed read, and atEnd tells the two apart.
        const QByteArray piece = video.read(kCopyPiece);
        if (piece.isEmpty()) {
            if (!video.atEnd())
                return 39;
            break;
        }
        if (d.bodyFile.write(piece) != piece.size())
            return 42;
    }
    const QByteArray tail = UploadBodyTail();
    // The flush brings a full disk to light here instead of as a short body later. The seek puts
    // the file back at its start, since the post reads on from the current position.
    if (d.bodyFile.write(tail) != tail.size() || !d.bodyFile.flush() || !d.bodyFile.seek(0))
        return 42;
    video.close();

    request.setRawHeader("Authorization", "ServiceLogin auth=" + d.authToken.toUtf8());
    request.setRawHeader("X-Service-Version", "2");
    request.setRawHeader("X-Service-Key", "key=" + d.developerKey.toUtf8());
    request.setRawHeader("Connection", "close");
    // Only the file name goes out, without its folder: "/clips/trip.mp4" is sent as "trip.mp4" in
    // quotes.
    request.setRawHeader("Slug", '"' + QFileInfo(fileName).fileName().toUtf8() + '"');
    request.setRawHeader("Content-Type",
                         "multipart/related; boundary=\"" + QByteArray(kMultipartBoundary) + '"');
    // Counts head, movie and tail together, so it can be taken only once the body is complete. The
    // tail alone adds 16 bytes.
    request.setRawHeader("Content-Length", QByteArray::number(d.bodyFile.size()));

    QNetworkReply* reply = d.networkManager->post(request, &d.bodyFile);
    d.currentReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &UploadAssistant::SlotUploadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &UploadAssistant::SlotLoginError);
    connect(reply, &QNetworkReply::sslErrors, this, &UploadAssistant::SlotLoginSslErrors);
    // The reply owns the watch, so no pointer is kept. The default of 300 seconds limits the
    // silence between two signs of progress, not the whole upload.
    new ReplyWatch(reply, TimeoutSettingMs(kSettingsGroup, QStringLiteral("UploadTimeoutSeconds"), 300));
    return 0;
}

void UploadAssistant::Cancel() {
    // The abort can run SlotReplyFinished and the owner's callback before it returns, so nothing
    // here may use the assistant after it.
    if (m_d->currentReply)
        m_d->currentReply->abort();
}

void UploadAssistant::SlotReplyFinished(QNetworkReply* reply) {
    UploadAssistantPrivate& d = *m_d;
    // Deferred, because the reply is still in the middle of emitting its signal and its error and
    // body are read below.
    reply->deleteLater();
    if (reply != d.currentReply)
        return;
    // Cleared before the callback, so that the owner sees IsUploading as false there.
    d.currentReply = nullptr;
    QString text;
    d.statusCode = UploadStatusFromReply(ServiceReplyError(reply), ReplyBody(reply), &text);
    // Last: the owner may let go of this assistant from its callback.
    if (d.finishedCallback)
        d.finishedCallback(d.statusCode, text.toStdWString());
}

void UploadAssistant::SlotUploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    // The callback takes 32-bit counts. The largest movie, 2147483648 bytes, plus head and tail
    // still fits; an unknown total of -1 arrives as 4294967295.
    if (m_d->progressCallback)
        m_d->progressCallback(unsigned(quint64(bytesSent) & 0xFFFFFFFFu),
                              unsigned(quint64(bytesTotal) & 0xFFFFFFFFu));
}

// The same failure also ends the reply, and SlotReplyFinished reports it; reporting here as well
// would give the owner two results.
void UploadAssistant::SlotLoginError(QNetworkReply::NetworkError) {}

// Nothing tells the reply to ignore the errors, so a certificate that fails its check ends the
// upload as a network error.
void UploadAssistant::SlotLoginSslErrors(const QList<QSslError>&) {}

} // namespace oxel::ui::exportscreen::videosharing
