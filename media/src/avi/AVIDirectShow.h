#pragma once
// The DShowReader session of one AVI file: opened when the file's video or audio is in a
// compression that KtMedia does not decode itself, shared by the streams that need it and closed
// when the last of them lets go. It offers the AVI reader exactly the calls it makes.

#include <media/KtAbstractAudioStream.h>

#include <dshow/DShowReader.h>

#include <cstdint>
#include <string>

namespace kstw::media {

class AVIDirectShow {
public:
    // Opens the file through DShowReader and disables every stream it offers. Throws
    // FileOpenException when either fails.
    explicit AVIDirectShow(const std::wstring& path);
    ~AVIDirectShow();
    AVIDirectShow(const AVIDirectShow&) = delete;
    AVIDirectShow& operator=(const AVIDirectShow&) = delete;

    // Closes the session now, even while streams still share it; their calls fail from then on.
    void Close();

    // Enables the first video stream and returns its index. Throws ReadVideoHeaderException when a
    // stream's type cannot be read or the stream cannot be enabled, InvalidFileFormatException when
    // there is no video stream.
    int EnableFirstVideoStream();
    // Positions a stream on frame position for count frames (count 0 or less: to the end).
    bool SetPosition(int stream, std::int64_t position, int count);
    // Bytes of the stream's next sample, which stays queued.
    bool FrameBufferSize(int stream, int& bytes);
    // Takes the stream's next sample into buffer (at most bufferBytes of it) and reports its size.
    bool NextFrame(int stream, std::uint8_t* buffer, int bufferBytes, int& dataBytes);

    // The file's first audio stream, decoded whole into a temporary file in tempFolder (the system's
    // when empty); mp3 chooses its codec description. Throws as the DirectShow audio stream does.
    // Every stream is disabled afterwards: call it before a video stream is enabled, so that no
    // pictures pile up while the sound is decoded.
    KtAudioStreamPtr MakeAudioStream(const std::wstring& tempFolder, bool mp3);

private:
    [[maybe_unused]] DSHandle handle_ = nullptr; // unused while the reading library is absent
};

} // namespace kstw::media
