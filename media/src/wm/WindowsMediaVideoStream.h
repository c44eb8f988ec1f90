#pragma once
// A video stream of a Windows Media file. Frames are fetched by number through the file's
// synchronous reader, one frame per request, and handed out top row first as packed rows of
// B, G, R (three channels) or B, G, R, 255 (four). Reads answer kMediaNotOpen once the reader that made the
// stream has been closed, even when the stream outlives the file object.

#include "core/StreamBase.h"
#include <windowsmedia/WMSyncReader.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kstw::media {

using windowsmedia::WMAttrType;
using windowsmedia::WMMediaType;
using windowsmedia::WMSyncReader;

class WindowsMediaVideoStream final : public VideoStreamBase {
public:
    // Chooses the uncompressed 24-bit output and reads the stream's description. Throws
    // std::runtime_error (std::out_of_range for a frame count beyond int) when the stream cannot be
    // read.
    WindowsMediaVideoStream(std::shared_ptr<WMSyncReader> reader, std::uint16_t streamNumber,
                            const WMMediaType& type, std::uint32_t bitrate);

    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override;

    // The picture shape and pixel aspect for the stream's "AspectRatioX" and "AspectRatioY"
    // attributes (x = y = 0 when they cannot be read).
    static KtDisplayAspectRatio DisplayAspectFor(std::uint32_t x, std::uint32_t y);
    static double PixelAspectFor(std::uint32_t x, std::uint32_t y);

private:
    void SelectOutput();
    // Reads a DWORD or QWORD attribute of the stream; throws when it cannot.
    std::uint64_t Attribute(const char* name, WMAttrType type) const;

    std::shared_ptr<WMSyncReader> reader_;
    std::uint64_t session_;
    std::uint16_t streamNumber_;
    int rowStride_ = 0;
    std::vector<std::uint8_t> sample_;
};

} // namespace kstw::media
