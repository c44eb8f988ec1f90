/*
 * Writes encoded streams into an MP4 file, driven by the notices its sources send. Create makes
 * the container context, Init opens the file, and AddStream then registers each source and hooks
 * its notices to OnNotice. From there data is pushed: a source reports pending bytes or a finished
 * unit, and OnNotice gathers the bytes into a packet and writes it. The first finished unit writes
 * the header, which closes the list of tracks. Done unhooks the sources, writes the trailer unless
 * aborting, and closes the file. The calls share one State, whose failure field carries the first
 * write error through to Done.
 */
#include "encode/Mp4Muxer.h"

#include <codec/FFmpegHandles.h>

#include <cstring>
#include <vector>

namespace encode {

namespace {

// avformat_free_context does not close the file, so pb is closed first. After Done it is already
// null, because avio_closep clears the pointer.
struct OutputContextFree {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;

struct Track {
    // Null once the source has closed or Done has run, so that Done does not touch a source that
    // has gone.
    ByteSource* source = nullptr;
    AVStream* stream = nullptr;
    // The time base of the unit times the source reports. It is kept apart from stream->time_base,
    // which avformat_write_header may change.
    AVRational unitTimeBase{0, 1};
    // Bytes of the unit being received, taken from the source while it was full.
    std::vector<std::uint8_t> pending;
};

} // namespace

void Mp4MuxDefaults(Mp4MuxSettings& settings, int preset) {
    settings = Mp4MuxSettings{};
    settings.preset = preset;
}

// Preset 0 is the one accepted value. Mp4MuxDefaults stores any preset unchecked, so a bad one
// comes to light here or when Create returns null.
int Mp4MuxCheck(const Mp4MuxSettings& settings) {
    return settings.preset == 0 ? 0 : -1;
}

struct Mp4Muxer::State {
    Mp4MuxSettings settings;
    OutputContextPtr context;
    codec::PacketPtr packet;
    std::vector<Track> tracks;
    bool headerWritten = false;
    bool done = false;
    // The first write that failed; the file is then incomplete whatever follows.
    int failure = 0;
};

Mp4Muxer::Mp4Muxer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Without an earlier Done the file is closed with no trailer written. After one, this call returns
// at once.
Mp4Muxer::~Mp4Muxer() {
    Done(true);
}

std::unique_ptr<Mp4Muxer> Mp4Muxer::Create(const Mp4MuxSettings& settings) {
    if (Mp4MuxCheck(settings) != 0)
        return nullptr;
    auto state = std::make_unique<State>();
    state->settings = settings;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr) < 0 || context == nullptr)
        return nullptr;
    // Owned from here on, so the early return below frees it.
    state->context.reset(context);
    state->packet = codec::MakePacket();
    if (!state->packet)
        return nullptr;
    return std::unique_ptr<Mp4Muxer>(new Mp4Muxer(std::move(state)));
}

int Mp4Muxer::Init(const std::string& path) {
    State& s = *state_;
    AVFormatContext& context = *s.context;
    // One file per muxer: an open pb refuses a second Init. A failed open leaves pb null, so Init
    // may be called again.
    if (s.done || context.pb != nullptr || path.empty())
        return AVERROR(EINVAL);
    // The movie header is moved to the front by reading the file back by its name: only as a local
    // file, and a name with a colon is never taken for a protocol.
    const std::string url = "file:" + path;
    // The context frees both strings with libavutil's allocator, so the old ones are released and
    // the new ones made with av_strdup.
    av_freep(&context.url);
    av_freep(&context.protocol_whitelist);
    context.url = av_strdup(url.c_str());
    context.protocol_whitelist = av_strdup("file");
    if (context.url == nullptr || context.protocol_whitelist == nullptr)
        return AVERROR(ENOMEM);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&context.pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    return opened < 0 ? opened : 0;
}

// Needs an opened file and must come before the first unit completes, since a written header
// admits no more tracks. The source has to stay alive until it announces its closing or Done
// unhooks it.
int Mp4Muxer::AddStream(ByteSource* source) {
    State& s = *state_;
    if (source == nullptr || s.done || s.headerWritten || s.context->pb == nullptr)
        return AVERROR(EINVAL);
    StreamFormat format;
    int result = source->AuxiliaryInfo(kInfoStreamFormat, &format, sizeof format);
    if (result < 0)
        return result;
    if (format.parameters == nullptr || format.timeBase.num <= 0 || format.timeBase.den <= 0)
        return AVERROR(EINVAL);
    AVStream* stream = avformat_new_stream(s.context.get(), nullptr);
    if (stream == nullptr)
        return AVERROR(ENOMEM);
    if ((result = avcodec_parameters_copy(stream->codecpar, format.parameters)) < 0)
        return result;
    // A request only: the muxer may settle on another time base when the header is written.
    stream->time_base = format.timeBase;
    stream->sample_aspect_ratio = format.parameters->sample_aspect_ratio;

    // Bytes written before anyone listened belong to no announced unit.
    source->Confirm(source->Usable());
    // The handler captures the index, not a reference, because a later push_back may move the
    // tracks. The entry is stored before the handler is set, so a notice finds it in place.
    const std::size_t index = s.tracks.size();
    s.tracks.push_back(Track{source, stream, format.timeBase, {}});
    source->SetAuxiliaryHandler(
        [this, index](std::uint32_t id, void* info, std::size_t) { return OnNotice(index, id, info); });
    return 0;
}

int Mp4Muxer::WriteHeader() {
    State& s = *state_;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    // The edit lists that cut the sound's priming and padding are counted in the movie's time
    // scale; at libavformat's default of 1000 a sound's length would come back rounded to whole
    // milliseconds, so the movie counts in the sound's own sample rate.
    for (const Track& track : s.tracks)
        if (track.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            track.stream->codecpar->sample_rate > 0) {
            // The first sound track with a known rate decides, so 48000 Hz sound gives a movie
            // time scale of 48000.
            av_dict_set_int(&options, "movie_timescale", track.stream->codecpar->sample_rate, 0);
            break;
        }
    const int result = avformat_write_header(s.context.get(), &options);
    av_dict_free(&options);
    if (result < 0)
        return result;
    s.headerWritten = true;
    return 0;
}

// Runs inside the source's own call, and its result goes back to that source. Pending data is
// moved out to make room, a completed unit becomes one packet, and unknown notices are accepted
// with 0.
int Mp4Muxer::OnNotice(std::size_t index, std::uint32_t id, void* info) {
    State& s = *state_;
    Track& track = s.tracks[index];
    switch (id) {
    case kInfoStreamClosed:
        track.source = nullptr;
        track.pending.clear();
        return 0;
    case kInfoDataPending: {
        const std::size_t held = track.pending.size();
        const std::size_t available = track.source->Usable();
        // Grows by what the source holds and reads in behind the earlier bytes. A short read
        // restores the old length, so pending never keeps bytes that were not delivered.
        track.pending.resize(held + available);
        if (track.source->Read(track.pending.data() + held, available) != available) {
            track.pending.resize(held);
            return AVERROR(EIO);
        }
        return 0;
    }
    case kInfoUnitComplete:
        break;
    default:
        return 0;
    }

    const auto& unit = *static_cast<const UnitInfo*>(info);
    const std::size_t held = track.pending.size();
    // A unit smaller than the bytes already taken for it means that the byte count and the notices
    // disagree.
    if (s.done || unit.size < 0 || static_cast<std::size_t>(unit.size) < held)
        return AVERROR(EINVAL);
    // Put off until now so that all tracks can be added first.
    if (!s.headerWritten)
        if (const int result = WriteHeader(); result < 0)
            return s.failure = result;

    AVPacket& packet = *s.packet;
    int result = av_new_packet(&packet, static_cast<int>(unit.size));
    if (result < 0)
        return result;
    if (held > 0)
        std::memcpy(packet.data, track.pending.data(), held);
    track.pending.clear();
    // The unit's start is in pending and its end still in the source: with 4096 bytes held of a
    // 5000-byte unit, the last 904 are read here.
    const std::size_t rest = static_cast<std::size_t>(unit.size) - held;
    if (rest > 0 && track.source->Read(packet.data + held, rest) != rest) {
        av_packet_unref(&packet);
        return AVERROR(EIO);
    }
    packet.pts = unit.pts;
    packet.dts = unit.dts;
    packet.duration = unit.duration;
    packet.flags = unit.key ? AV_PKT_FLAG_KEY : 0;
    packet.stream_index = track.stream->index;
    // Must follow the header, which fixes the stream's time base. From 1/25 to 1/12800, for
    // example, a pts of 3 becomes 1536.
    av_packet_rescale_ts(&packet, track.unitTimeBase, track.stream->time_base);
    // libavformat may hold the packet back to order the tracks by dts, so an error here can stem
    // from an earlier unit. It takes over the payload, leaving the packet blank for reuse.
    result = av_interleaved_write_frame(s.context.get(), &packet);
    av_packet_unref(&packet);
    if (result < 0 && s.failure == 0)
        s.failure = result;
    return result < 0 ? result : 0;
}

// Returns the first error met, or 0. A repeated call does nothing and also returns 0.
int Mp4Muxer::Done(bool abort) {
    State& s = *state_;
    if (s.done)
        return 0;
    s.done = true;
    for (Track& track : s.tracks)
        if (track.source != nullptr) {
            // The handler holds this muxer's address, so it must be removed before the muxer goes
            // away.
            track.source->SetAuxiliaryHandler({});
            track.source = nullptr;
        }
    AVFormatContext& context = *s.context;
    if (context.pb == nullptr)
        return AVERROR(EINVAL);
    // An earlier write error takes precedence; those below count only if there was none.
    int result = s.failure;
    if (!abort) {
        // Tracks that never completed a unit still get a header, without which no trailer may be
        // written.
        if (!s.headerWritten && !s.tracks.empty())
            if (const int header = WriteHeader(); header < 0 && result == 0)
                result = header;
        if (s.headerWritten)
            if (const int trailer = av_write_trailer(&context); trailer < 0 && result == 0)
                result = trailer;
    }
    // Closing flushes buffered bytes, so a late write error can first show here. It happens on
    // abort too.
    if (const int closed = avio_closep(&context.pb); closed < 0 && result == 0)
        result = closed;
    return result;
}

} // namespace encode
