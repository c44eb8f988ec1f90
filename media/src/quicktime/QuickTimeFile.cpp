#include "quicktime/QuickTimeFile.h"

#include "quicktime/QuickTimeAudioStream.h"
#include "quicktime/QuickTimeServer.h"
#include "quicktime/QuickTimeVideoStream.h"
#include "shim/MediaPaths.h"
#include "shim/TempFile.h"

#include <qtprotocol/QuickTimeServerProtocol.h>
#include <wintypes/WideText.h>

namespace kstw::media {

using namespace qtprotocol;

QuickTimeFile::QuickTimeFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

QuickTimeFile::~QuickTimeFile() {
    Close();
}

void QuickTimeFile::Open() {
    Close();
    const std::optional<std::u16string> path = wintypes::Utf16FromWide(FileName());
    // A path the request field cannot hold whole would name another file.
    if (!path || path->size() > kMaxPathUnits || !QuickTimeServerOpen(*path)) {
        SetStatus(kMediaCannotOpen);
        return;
    }
    serverPath_ = *path;
    auto session = std::make_shared<std::atomic<bool>>(true);
    try {
        QuickTimeVideoInfo video;
        if (QuickTimeServerDescribeVideo(serverPath_, video) && QuickTimeVideoStream::Usable(video))
            AddStream(std::make_shared<QuickTimeVideoStream>(serverPath_, video, session));

        auto audioFile = std::make_unique<shim::TempFile>(tempFolder_);
        const std::optional<std::u16string> audioPath =
            wintypes::Utf16FromWide(shim::WidePath(audioFile->Path()));
        QuickTimeAudioInfo audio;
        if (audioPath && QuickTimeServerExtractAudio(serverPath_, *audioPath, audio) &&
            QuickTimeAudioStream::Usable(audio))
            AddStream(std::make_shared<QuickTimeAudioStream>(audio, std::move(audioFile)));
    } catch (const std::exception&) {
        // No temporary file: nothing half made is handed out, and the server's use is given back.
        ResetState();
        QuickTimeServerClose(serverPath_);
        SetStatus(kMediaCannotOpen);
        return;
    }
    if (Streams().empty()) {
        QuickTimeServerClose(serverPath_);
        SetStatus(kMediaUnsupported);
        return;
    }
    session_ = std::move(session);
    open_ = true;
    SetStatus(kMediaOk);
}

void QuickTimeFile::Close() {
    if (session_)
        session_->store(false);
    session_.reset();
    if (open_)
        QuickTimeServerClose(serverPath_);
    open_ = false;
    ResetState();
}

} // namespace kstw::media
