#pragma once
// How the Windows Media reader opens its files and times their packets through libavformat.

#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <string>

namespace kstw::media::asf {

// Opens the local file path with the ASF demultiplexer only (whatever the name says); null when it
// cannot.
inline codec::FormatContextPtr Open(const std::string& path) {
    const AVInputFormat* asf = av_find_input_format("asf");
    if (asf == nullptr)
        return nullptr;
    return codec::OpenLocalInput(path, asf);
}

// The time a packet is shown at, in its stream's time base: ASF stores presentation times, which
// the demultiplexer hands out as decoding times.
inline std::int64_t PacketTime(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

} // namespace kstw::media::asf
