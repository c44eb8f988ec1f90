#pragma once
// Uploads one movie file to the video-sharing service as a single multipart POST: an Atom entry
// with the video's details, then the file's bytes. The body is assembled in a temporary file in
// 10 MiB pieces and streamed from there, so the movie is never held in memory. Progress and the
// result (with the new video's identifier, or the service's own refusal text) come through the
// callbacks on the GUI thread.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>

#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace oxel::ui::exportscreen::videosharing {

class UploadAssistant : public QObject {
    Q_OBJECT

public:
    using ProgressCallback = std::function<void(unsigned int bytesSent, unsigned int bytesTotal)>;
    using FinishedCallback = std::function<void(int statusCode, const std::wstring& text)>;

    // The largest file the service takes; exactly this size is accepted.
    static constexpr qint64 kMaximumFileSize = 2147483648LL;

    LORVEX_APP_API UploadAssistant(const std::wstring& authToken, const std::wstring& developerKey,
                                   ProgressCallback progress, FinishedCallback finished,
                                   QObject* parent = nullptr);
    LORVEX_APP_API ~UploadAssistant() override;

    // 37, storing nothing, when any of the four is empty.
    LORVEX_APP_API int SetVideoDetails(const std::wstring& title, const std::wstring& description,
                                       const std::wstring& category, const std::wstring& tags);
    LORVEX_APP_API void SetPrivate(bool isPrivate);
    // 0 once the request is on its way; otherwise the code, and no callback follows.
    LORVEX_APP_API int Upload(const std::wstring& path);
    // The running request ends with code 8; nothing happens when none runs.
    LORVEX_APP_API void Cancel();
    LORVEX_APP_API bool IsUploading() const;

private slots:
    void SlotReplyFinished(QNetworkReply* reply);
    void SlotUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void SlotLoginError(QNetworkReply::NetworkError networkErr);
    void SlotLoginSslErrors(const QList<QSslError>& sslErrs);

private:
    struct UploadAssistantPrivate;
    std::unique_ptr<UploadAssistantPrivate> m_d;
};

inline constexpr char kMultipartBoundary[] = "f93dcbA3";

// The Atom entry of a video, each line ended by CR LF; "&" in the title, description and tags is
// written as "&amp;", the category unchanged.
QByteArray UploadEntry(const QString& title, const QString& description, const QString& category,
                       const QString& tags, bool isPrivate);
// What comes before and after the file's bytes in the request body.
QByteArray UploadBodyHead(const QByteArray& entry);
QByteArray UploadBodyTail();
// The identifier in the service's answer to an upload; empty when there is none.
QString ParseVideoId(const QByteArray& body);
// The service's refusal, one block per reported error.
QString ParseUploadError(const QByteArray& body);
// The status of a finished upload; text receives the identifier or the refusal text.
int UploadStatusFromReply(QNetworkReply::NetworkError error, const QByteArray& body, QString* text);

} // namespace oxel::ui::exportscreen::videosharing
