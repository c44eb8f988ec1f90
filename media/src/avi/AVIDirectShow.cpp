/*
 * Wraps one DShowReader handle, where null means closed and makes later calls fail without
 * reaching the library. Failures of the library become exceptions while a session or stream is set
 * up, and a plain false while frames are read.
 */
#include "avi/AVIDirectShow.h"

#include "core/MediaExceptions.h"

#include "dsaudio/DSAudioStream.h"

#include <wintypes/WideText.h>

namespace kstw::media {

using namespace wintypes;

AVIDirectShow::AVIDirectShow(const std::wstring& path) {
    const auto utf16 = Utf16FromWide(path);
    // The conversion is tested first because its result is dereferenced in the same condition. A
    // success code with a null handle still counts as a failure.
    if (!utf16 || Failed(DS_Open(utf16->c_str(), &handle_)) || handle_ == nullptr) {
        handle_ = nullptr;
        throw FileOpenException();
    }
    // Nothing flows until a stream asks for it.
    const int count = DS_GetStreamCount(handle_);
    for (int i = 0; i < count; ++i)
        if (Failed(DS_EnableStream(handle_, i, 0))) {
            // The destructor does not run when a constructor throws, so the session must be closed
            // here or it would leak.
            DS_Close(handle_);
            handle_ = nullptr;
            throw FileOpenException();
        }
}

AVIDirectShow::~AVIDirectShow() {
    Close();
}

void AVIDirectShow::Close() {
    if (handle_ != nullptr)
        DS_Close(handle_);
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    handle_ = nullptr;
}

int AVIDirectShow::EnableFirstVideoStream() {
    if (handle_ == nullptr)
        throw ReadVideoHeaderException();
    const int count = DS_GetStreamCount(handle_);
    for (int i = 0; i < count; ++i) {
        DSMediaType type{};
        if (Failed(DS_GetStreamType(handle_, i, &type)))
            throw ReadVideoHeaderException();
        if (type.majortype != DS_MEDIATYPE_Video)
            continue;
        if (Failed(DS_EnableStream(handle_, i, 1)))
            throw ReadVideoHeaderException();
        // The index counts streams of all kinds: with sound at 0 and pictures at 1, this returns
        // 1.
        return i;
    }
    throw InvalidFileFormatException();
}

bool AVIDirectShow::SetPosition(int stream, std::int64_t position, int count) {
    return handle_ != nullptr && Succeeded(DS_SetPosition(handle_, stream, position, count));
}

bool AVIDirectShow::FrameBufferSize(int stream, int& bytes) {
    std::int32_t size = 0;
    if (handle_ == nullptr || Failed(DS_GetFrameBufferSize(handle_, stream, &size)))
        return false;
    // Written only on success; after false the caller's value is unchanged.
    bytes = size;
    return true;
}

bool AVIDirectShow::NextFrame(int stream, std::uint8_t* buffer, int bufferBytes, int& dataBytes) {
    std::int32_t size = 0;
    std::int64_t time = 0;
    if (handle_ == nullptr || Failed(DS_GetNextFrame(handle_, stream, buffer, bufferBytes, &size, &time)))
        return false;
    dataBytes = size;
    return true;
}

KtAudioStreamPtr AVIDirectShow::MakeAudioStream(const std::wstring& tempFolder, bool mp3) {
    if (handle_ == nullptr)
        throw FileOpenException();
    auto stream = std::make_shared<DSAudioStream>(handle_, tempFolder, mp3);
    // The stream has its samples in its own file now; its decoder need not queue any more.
    const int count = DS_GetStreamCount(handle_);
    // Results are ignored: a stream that cannot be disabled does not cost the caller the finished
    // audio.
    for (int i = 0; i < count; ++i)
        DS_EnableStream(handle_, i, 0);
    return stream;
}

} // namespace kstw::media
