#pragma once
// An audio stream of a Windows Media file. The whole stream is decoded once, when the stream is
// made, into a headerless temporary file ("KtM...") of interleaved 16-bit PCM at the stream's rate
// and channel count; every sample request is served from that file. The file lives exactly as long
// as the stream object, so reads go on working after the reader is closed.

#include "core/StreamBase.h"
#include "shim/TempFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace windowsmedia {
class WMSyncReader;
struct WMMediaType;
} // namespace windowsmedia

namespace kstw::media {

using windowsmedia::WMMediaType;
using windowsmedia::WMSyncReader;

class WindowsMediaAudioStream final : public AudioStreamBase {
public:
    // Chooses the 16-bit PCM output, names the codec and decodes the stream through reader into a
    // new temporary file in tempFolder (the system's temporary folder when empty). Throws
    // std::runtime_error when the stream cannot be decoded.
    WindowsMediaAudioStream(WMSyncReader& reader, std::uint16_t streamNumber, const WMMediaType& type,
                            std::uint32_t bitrate, const std::wstring& tempFolder);

    // kMediaInvalidArgument for a null buffer, a negative start or a count below 1;
    // kMediaOutOfRange past the end; kMediaBufferTooSmall; kMediaAudioUnreadable when the decoded
    // file cannot give the bytes.
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

private:
    void SelectOutput(WMSyncReader& reader, std::uint16_t streamNumber, int channels);
    void Decode(WMSyncReader& reader, std::uint16_t streamNumber, const std::wstring& tempFolder);

    std::unique_ptr<shim::TempFile> decoded_;
};

} // namespace kstw::media
