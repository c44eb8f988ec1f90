#include <windowsmedia/WMIndexer.h>

#include "ASFInput.h"

#include <algorithm>
#include <map>

namespace windowsmedia {

namespace {

constexpr AVRational kReferenceTime{1, 10000000};

} // namespace

std::optional<std::int64_t> WMFrameIndex::Stream::KeyAtOrBefore(std::int64_t time) const {
    const auto after = std::upper_bound(keyTimes.begin(), keyTimes.end(), time);
    if (after == keyTimes.begin())
        return std::nullopt;
    return *(after - 1);
}

const WMFrameIndex::Stream* WMFrameIndex::Find(std::uint16_t number) const {
    for (const Stream& stream : streams)
        if (stream.number == number)
            return &stream;
    return nullptr;
}

wintypes::HRESULT IndexWMFile(const std::string& path, WMFrameIndex& index) {
    index.streams.clear();
    codec::FormatContextPtr input = asf::Open(path);
    if (!input)
        return wintypes::E_FAIL;

    // By stream index; only the video streams are read, the rest is skipped by the demultiplexer.
    std::map<int, WMFrameIndex::Stream> video;
    std::map<int, asf::PacketClock> clocks;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video[static_cast<int>(i)].number = static_cast<std::uint16_t>(stream->id);
        } else {
            stream->discard = AVDISCARD_ALL;
        }
    }

    codec::PacketPtr packet(av_packet_alloc());
    if (!packet)
        return wintypes::E_OUTOFMEMORY;
    // A read error ends the pass like the end of the file: what was read stays indexed.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const auto it = video.find(packet->stream_index);
        const std::int64_t time = clocks[packet->stream_index].TimeOf(*packet);
        if (it != video.end() && time != AV_NOPTS_VALUE) {
            const AVRational base = input->streams[packet->stream_index]->time_base;
            const std::int64_t reference = av_rescale_q(time, base, kReferenceTime);
            it->second.frameTimes.push_back(reference);
            if (packet->flags & AV_PKT_FLAG_KEY)
                it->second.keyTimes.push_back(reference);
        }
        av_packet_unref(packet.get());
    }

    for (auto& [streamIndex, stream] : video) {
        std::sort(stream.frameTimes.begin(), stream.frameTimes.end());
        std::sort(stream.keyTimes.begin(), stream.keyTimes.end());
        index.streams.push_back(std::move(stream));
    }
    return wintypes::S_OK;
}

} // namespace windowsmedia
