#pragma once
// A video stream of a movie read through the movie server (Codec 9). Each frame is fetched from
// the server on request; the last one delivered is kept, so that asking for it again with the same
// channels costs no exchange.

#include "core/StreamBase.h"

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kstw::media {

class QuickTimeVideoStream final : public VideoStreamBase {
public:
    // From a successful DescribeVideo reply; open is false once the reader has closed.
    QuickTimeVideoStream(std::u16string path, const qtprotocol::QuickTimeVideoInfo& info,
                         std::shared_ptr<const std::atomic<bool>> open);

    // 11 once the reader has closed; 8, 7, 2 and 12 for the arguments as every reader checks them;
    // 15 when the server does not deliver the frame.
    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override;

    // True when the reply describes a picture that frames can be asked for.
    static bool Usable(const qtprotocol::QuickTimeVideoInfo& info);
    // The picture shape and pixel aspect for the sample description's pixel spacing.
    static KtDisplayAspectRatio DisplayAspectFor(std::int32_t horizontal, std::int32_t vertical);
    static double PixelAspectFor(std::int32_t horizontal, std::int32_t vertical);

private:
    std::u16string path_;
    std::shared_ptr<const std::atomic<bool>> open_;
    int cachedFrame_ = -1;
    KtImageChannels cachedChannels_ = ThreeChannels;
    std::vector<std::uint8_t> cache_;
};

} // namespace kstw::media
