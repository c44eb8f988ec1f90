/*
 * Holds the details and the login token of an upload in a private record and drives two assistants
 * with them. Login asks a short-lived login assistant for a token and keeps it; Upload refuses to
 * start without that token, then hands it to a new upload assistant together with the developer
 * key, the details and the callbacks. The setters only write to the record, so they must run
 * before Upload: a value set later does not reach an assistant already made.
 */
#include <exportscreen/VideoSharingUploader.h>

#include <exportscreen/LoginAssistant.h>
#include <exportscreen/UploadAssistant.h>

namespace oxel::ui::exportscreen {

struct VideoSharingUploader::Private {
    std::wstring applicationName;
    bool isPrivate = false;
    // Stays set after Upload returns, also with a failure code, so Cancel and CurrentAssistant
    // work on the last one made.
    std::shared_ptr<videosharing::UploadAssistant> uploadAssistant;
    std::wstring developerKey;
    // Empty means not logged in; IsLoggedIn and Upload both test just this.
    std::wstring authToken;
    std::wstring captchaUrl;
    std::wstring title;
    std::wstring description;
    std::wstring category;
    std::wstring tags;
};

VideoSharingUploader::VideoSharingUploader(const std::wstring& applicationName)
    : m_d(std::make_unique<Private>()) {
    m_d->applicationName = applicationName;
}

// Defined here, where Private is a complete type, because unique_ptr needs that to delete it.
VideoSharingUploader::~VideoSharingUploader() = default;

void VideoSharingUploader::SetDeveloperKey(const std::wstring& key) {
    m_d->developerKey = key;
}
void VideoSharingUploader::SetTitle(const std::wstring& title) {
    m_d->title = title;
}
void VideoSharingUploader::SetDescription(const std::wstring& description) {
    m_d->description = description;
}
void VideoSharingUploader::SetCategory(const std::wstring& category) {
    m_d->category = category;
}
void VideoSharingUploader::SetTags(const std::wstring& tags) {
    m_d->tags = tags;
}
void VideoSharingUploader::SetPrivate(bool isPrivate) {
    m_d->isPrivate = isPrivate;
}

const std::wstring& VideoSharingUploader::Title() const {
    return m_d->title;
}
const std::wstring& VideoSharingUploader::Description() const {
    return m_d->description;
}
const std::wstring& VideoSharingUploader::Category() const {
    return m_d->category;
}
const std::wstring& VideoSharingUploader::Tags() const {
    return m_d->tags;
}
const std::wstring& VideoSharingUploader::CaptchaUrl() const {
    return m_d->captchaUrl;
}
bool VideoSharingUploader::IsPrivate() const {
    return m_d->isPrivate;
}
bool VideoSharingUploader::IsLoggedIn() const {
    return !m_d->authToken.empty();
}

int VideoSharingUploader::Login(const std::wstring& account, const std::wstring& password) {
    // Clearing both first means that a failed attempt also ends an earlier login and that no old
    // CAPTCHA address outlives it.
    m_d->authToken.clear();
    m_d->captchaUrl.clear();
    const auto assistant = std::make_shared<videosharing::LoginAssistant>(m_d->applicationName);
    const int code = assistant->Login(account, password);
    if (code == 0)
        m_d->authToken = assistant->AuthToken();
    else if (code == 29)
        m_d->captchaUrl = assistant->CaptchaUrl();
    return code;
}

int VideoSharingUploader::Upload(const std::wstring& path, ProgressCallback progress,
                                 FinishedCallback finished) {
    if (m_d->authToken.empty())
        return 36;
    m_d->uploadAssistant = std::make_shared<videosharing::UploadAssistant>(
        m_d->authToken, m_d->developerKey, std::move(progress), std::move(finished));
    // A non-zero code returns before Upload(path) is called, so no transfer is started with
    // details that were refused.
    const int code =
        m_d->uploadAssistant->SetVideoDetails(m_d->title, m_d->description, m_d->category, m_d->tags);
    if (code != 0)
        return code;
    m_d->uploadAssistant->SetPrivate(m_d->isPrivate);
    return m_d->uploadAssistant->Upload(path);
}

void VideoSharingUploader::Cancel() {
    // Before the first upload there is nothing to cancel and the call does nothing.
    if (m_d->uploadAssistant)
        m_d->uploadAssistant->Cancel();
}

const videosharing::UploadAssistant* VideoSharingUploader::CurrentAssistant() const {
    return m_d->uploadAssistant.get();
}

} // namespace oxel::ui::exportscreen
