#pragma once
// Carries one upload to the video-sharing service from the login to the start of the transfer:
// the pane fills in the details and logs in before anything is rendered; the exporter uploads the
// finished file through it and reads the details back for the notice. Shared by the pane and the
// exporter. The token of a login lives here, in memory, for as long as the uploader does.

#include <settings/LorvexAppApi.h>

#include <functional>
#include <memory>
#include <string>

namespace oxel::ui::exportscreen {

namespace videosharing {
class UploadAssistant;
}

class VideoSharingUploader {
public:
    using ProgressCallback = std::function<void(unsigned int bytesSent, unsigned int bytesTotal)>;
    using FinishedCallback = std::function<void(int statusCode, const std::wstring& text)>;

    LORVEX_APP_API explicit VideoSharingUploader(const std::wstring& applicationName);
    LORVEX_APP_API ~VideoSharingUploader();
    LORVEX_APP_API VideoSharingUploader(const VideoSharingUploader&) = delete;
    VideoSharingUploader& operator=(const VideoSharingUploader&) = delete;

    LORVEX_APP_API void SetDeveloperKey(const std::wstring& key);
    LORVEX_APP_API void SetTitle(const std::wstring& title);
    LORVEX_APP_API void SetDescription(const std::wstring& description);
    LORVEX_APP_API void SetCategory(const std::wstring& category);
    LORVEX_APP_API void SetTags(const std::wstring& tags);
    void SetPrivate(bool isPrivate);

    const std::wstring& Title() const;
    const std::wstring& Description() const;
    const std::wstring& Category() const;
    const std::wstring& Tags() const;
    LORVEX_APP_API const std::wstring& CaptchaUrl() const;
    bool IsPrivate() const;
    LORVEX_APP_API bool IsLoggedIn() const;

    // 0 with a token; 29 with the CAPTCHA address; any other code a failure. Returns once the
    // service answered.
    LORVEX_APP_API int Login(const std::wstring& account, const std::wstring& password);
    // 0 once the transfer runs, then the callbacks report; any other code ends it at once (36
    // without a login, 37 when a detail is empty).
    LORVEX_APP_API int Upload(const std::wstring& path, ProgressCallback progress, FinishedCallback finished);
    // The transfer then ends with code 8.
    void Cancel();

    // The assistant of the current upload; null before the first.
    LORVEX_APP_API const videosharing::UploadAssistant* CurrentAssistant() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using VideoSharingUploaderPtr = std::shared_ptr<VideoSharingUploader>;

} // namespace oxel::ui::exportscreen
