/*
 * Opens a file through DShowReader and keeps the handle while one DSAudioStream, decoded in full
 * during Open, serves the samples. Open turns every failure into a status instead of letting it
 * escape. Open and the destructor both go through Close, so at most one handle is held.
 */
#include "dsaudio/DSAudioFile.h"

#include "core/MediaExceptions.h"
#include "dsaudio/DSAudioStream.h"
#include "shim/MediaPaths.h"

#include <wintypes/HResult.h>
#include <wintypes/WideText.h>

#include <memory>

namespace kstw::media {

DSAudioFile::DSAudioFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

DSAudioFile::~DSAudioFile() {
    Close();
}

int DSAudioFile::Type() const {
    const std::wstring& path = FileName();
    // Without a dot there is no type, even for a path that is just "MP3".
    if (path.find(L'.') == std::wstring::npos)
        return FileTypeNone;
    const std::wstring_view extension = shim::PathExtension(path);
    if (shim::EqualsIgnoreCase(extension, "MP3"))
        return FileTypeMP3;
    if (shim::EqualsIgnoreCase(extension, "WAV"))
        return FileTypeWAV;
    return FileTypeNone;
}

void DSAudioFile::Open() {
    Close();
    try {
        const std::optional<std::u16string> path = wintypes::Utf16FromWide(FileName());
        if (!path)
            throw FileOpenException();
        DSHandle handle = nullptr;
        if (wintypes::Failed(DS_Open(path->c_str(), &handle)))
            throw FileOpenException();
        // Stored before any later step can throw, so that Close in the handler releases it.
        handle_ = handle;
        const int count = DS_GetStreamCount(handle_);
        // Every stream is switched off first; DSAudioStream then switches on the one it decodes.
        for (int i = 0; i < count; ++i)
            if (wintypes::Failed(DS_EnableStream(handle_, i, 0)))
                throw FileOpenException();
        AddStream(std::make_shared<DSAudioStream>(handle_, tempFolder_, Type() == FileTypeMP3));
        SetStatus(Streams().empty() ? kMediaUnsupported : kMediaOk);
    } catch (...) {
        // A failed open keeps nothing: no graph, no stream, no temporary file.
        Close();
        SetStatus(kMediaCannotOpen);
    }
}

void DSAudioFile::Close() {
    if (handle_ != nullptr)
        DS_Close(handle_);
    // Nulled so that a second Close, such as the destructor's, skips DS_Close.
    handle_ = nullptr;
    ResetState();
}

} // namespace kstw::media
