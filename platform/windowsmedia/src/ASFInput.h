#pragma once
// How the Windows Media reader opens its files and times their packets through libavformat.

#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <string>

namespace windowsmedia::asf {

// Opens the local file path with the ASF demultiplexer only (whatever the name says); null when it
// cannot.
inline codec::FormatContextPtr Open(const std::string& path) {
    const AVInputFormat* asf = av_find_input_format("asf");
    if (asf == nullptr)
        return nullptr;
    return codec::OpenLocalInput(path, asf);
}

// The times packets of one stream are shown at, in the stream's time base: ASF stores presentation
// times, which the demultiplexer hands out as decoding times. A packet that comes without a time
// (one that a parser split off or joined, as with H.264) follows the one before it by that one's
// duration.
class PacketClock {
public:
    std::int64_t TimeOf(const AVPacket& packet) {
        std::int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (time == AV_NOPTS_VALUE && last_ != AV_NOPTS_VALUE && lastDuration_ > 0)
            time = last_ + lastDuration_;
        if (time != AV_NOPTS_VALUE) {
            last_ = time;
            lastDuration_ = packet.duration;
        }
        return time;
    }
    // After a seek the next packet's own time starts the count again.
    void Reset() { last_ = AV_NOPTS_VALUE; }

private:
    std::int64_t last_ = AV_NOPTS_VALUE;
    std::int64_t lastDuration_ = 0;
};

} // namespace windowsmedia::asf
