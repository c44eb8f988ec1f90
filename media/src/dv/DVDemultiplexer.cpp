/*
 * Runs a fresh demultiplexer over each frame and keeps nothing between calls. ReadAudio checks the
 * frame, opens FFmpeg's DV format on it through a memory reader, and Collect gathers the PCM
 * packets into one group per audio stream. The public methods share that path and differ in what
 * they do with the result: DescribeAudio only measures it, while both ExtractAudio overloads also
 * weave the groups into one run of samples. The caller's outputs are set only after ReadAudio has
 * succeeded.
 */
#include "dv/DVDemultiplexer.h"

#include "dv/DVProfile.h"

#include <codec/FFmpegHandles.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace kstw::media {

namespace {

constexpr int kIOBufferBytes = 4096;

// One DIF frame in memory, read front to back by the demultiplexer.
struct FrameInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// The read callback of the AVIO context: opaque is the FrameInput given to avio_alloc_context. The
// end must be reported as AVERROR_EOF, since FFmpeg does not take a return of 0 as the end of the
// data. A request larger than what is left is cut short, so the copy stays inside the frame.
int ReadFrameInput(void* opaque, std::uint8_t* buffer, int bytes) {
    auto* input = static_cast<FrameInput*>(opaque);
    if (input->position >= input->size)
        return AVERROR_EOF;
    const std::size_t n = std::min(static_cast<std::size_t>(bytes), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

// The audio of one frame: each of the demultiplexer's audio streams (one per stereo pair) in the
// order it first appears, interleaved within itself.
struct FrameAudio {
    struct Group {
        int stream;
        int channels;
        // Samples of this stream alone, counted per channel: a stereo group of 1920 sample frames
        // holds 3840 values.
        std::vector<std::int16_t> pcm;
    };
    std::vector<Group> groups;
    int sampleRate = 0;

    int Channels() const {
        int channels = 0;
        for (const Group& group : groups)
            channels += group.channels;
        return channels;
    }
    // Sample frames that every group holds.
    std::size_t Frames() const {
        // The shortest group decides, so that Interleave never reads past the end of one: groups
        // of 1602 and 1600 sample frames give 1600. The division relies on Collect admitting only
        // streams with at least one channel. The INT_MAX cap keeps the casts to int in the callers
        // exact.
        std::size_t frames = SIZE_MAX;
        for (const Group& group : groups)
            frames = std::min(frames, group.pcm.size() / static_cast<std::size_t>(group.channels));
        return groups.empty() ? 0 : std::min<std::size_t>(frames, INT_MAX);
    }
    DVAudioDescription Description() const {
        DVAudioDescription description;
        description.sampleRate = static_cast<std::uint32_t>(sampleRate);
        // The narrowing loses nothing after a successful Collect, which refuses totals above
        // UINT8_MAX.
        description.channels = static_cast<std::uint8_t>(Channels());
        description.bitsPerSample = 16;
        description.samples = static_cast<int>(Frames());
        return description;
    }
    // Writes the first frames sample frames, every group's channels side by side.
    void Interleave(std::int16_t* output, std::size_t frames) const {
        // The output needs room for frames * Channels() values, and frames must not exceed
        // Frames(). With two stereo groups, channels is 4 and first is 0, then 2, so sample frame
        // 3 of the second group lands at values 14 and 15.
        const auto channels = static_cast<std::size_t>(Channels());
        std::size_t first = 0;
        for (const Group& group : groups) {
            const auto width = static_cast<std::size_t>(group.channels);
            for (std::size_t i = 0; i < frames; ++i)
                std::memcpy(output + i * channels + first, group.pcm.data() + i * width,
                            width * sizeof(std::int16_t));
            first += width;
        }
    }
};

// Reads packets until av_read_frame reports the end or an error. Either way the result is judged
// by what was gathered: it succeeds when there is a sample rate, 1 to 255 channels in total and at
// least one sample frame in every group.
bool Collect(AVFormatContext& demuxer, FrameAudio& audio) {
    codec::PacketPtr packet = codec::MakePacket();
    if (!packet)
        return false;
    while (av_read_frame(&demuxer, packet.get()) >= 0) {
        const int index = packet->stream_index;
        // The index is checked against the demultiplexer's current stream count before it is used;
        // a packet that fails the check is dropped like a video packet.
        const AVCodecParameters* parameters = index >= 0 && static_cast<unsigned>(index) < demuxer.nb_streams
                                                  ? demuxer.streams[index]->codecpar
                                                  : nullptr;
        // Only signed 16-bit little-endian PCM is taken, because the bytes are copied into int16
        // values without conversion.
        if (parameters != nullptr && parameters->codec_type == AVMEDIA_TYPE_AUDIO &&
            parameters->codec_id == AV_CODEC_ID_PCM_S16LE && parameters->ch_layout.nb_channels > 0) {
            auto group = std::find_if(audio.groups.begin(), audio.groups.end(),
                                      [index](const FrameAudio::Group& g) { return g.stream == index; });
            if (group == audio.groups.end()) {
                audio.groups.push_back(FrameAudio::Group{index, parameters->ch_layout.nb_channels, {}});
                // push_back may have moved the groups, so the iterator is taken again.
                group = audio.groups.end() - 1;
            }
            // One rate stands for all groups; the stream of the latest audio packet sets it.
            audio.sampleRate = parameters->sample_rate;
            // Whole samples only: a packet of 7 bytes would add 3 samples and drop the last byte.
            const std::size_t count = static_cast<std::size_t>(packet->size) / sizeof(std::int16_t);
            const std::size_t first = group->pcm.size();
            group->pcm.resize(first + count);
            std::memcpy(group->pcm.data() + first, packet->data, count * sizeof(std::int16_t));
        }
        // Needed on every pass, also for skipped packets: av_read_frame hands out a new reference
        // each time and does not release the previous one.
        av_packet_unref(packet.get());
    }
    const int channels = audio.Channels();
    return audio.sampleRate > 0 && channels > 0 && channels <= UINT8_MAX && audio.Frames() > 0;
}

// The objects here depend on one another: the AVIO context reads through input, and the
// demultiplexer reads through the AVIO context. They are declared in that order so that they are
// destroyed in reverse, the demultiplexer first.
bool ReadAudio(const std::uint8_t* frame, std::size_t size, FrameAudio& audio) {
    const AVDVProfile* profile = dv::WholeFrameProfile(frame, size);
    if (profile == nullptr)
        return false;
    // Exactly one frame goes in, so the demultiplexer never starts a second one from what follows.
    FrameInput input{frame, static_cast<std::size_t>(profile->frame_size)};
    const AVInputFormat* format = av_find_input_format("dv");
    if (format == nullptr)
        return false;
    // FFmpeg may free or replace this buffer itself, so it has to come from av_malloc.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIOBufferBytes));
    if (buffer == nullptr)
        return false;
    // Not seekable: the demultiplexer then reads the frame once, front to back.
    codec::IOContextPtr io(
        avio_alloc_context(buffer, kIOBufferBytes, 0, &input, ReadFrameInput, nullptr, nullptr));
    if (!io) {
        // The context was not made and so did not take over the buffer.
        av_free(buffer);
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return false;
    raw->pb = io.get();
    // Marks the I/O context as the caller's, so that FFmpeg leaves it to io to release.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&raw, nullptr, format, nullptr) < 0)
        return false; // the failed open freed the context
    const codec::FormatContextPtr demuxer(raw);
    return Collect(*demuxer, audio);
}

} // namespace

bool DVDemultiplexer::DescribeAudio(const std::uint8_t* frame, std::size_t size,
                                    DVAudioDescription& description) {
    FrameAudio audio;
    if (!ReadAudio(frame, size, audio))
        return false;
    description = audio.Description();
    return true;
}

bool DVDemultiplexer::ExtractAudio(const std::uint8_t* frame, std::size_t size, std::int16_t* output,
                                   int capacity, int& samples) {
    FrameAudio audio;
    // The arguments are tested first, so a bad call costs no demultiplexing.
    if (output == nullptr || capacity < 0 || !ReadAudio(frame, size, audio))
        return false;
    const std::size_t frames = audio.Frames();
    // Capacity counts sample frames, not values: 1920 of them in stereo take 3840 values at
    // output. Audio that does not fit is refused whole, with nothing written.
    if (frames > static_cast<std::size_t>(capacity))
        return false;
    audio.Interleave(output, frames);
    samples = static_cast<int>(frames);
    return true;
}

bool DVDemultiplexer::ExtractAudio(const std::uint8_t* frame, std::size_t size,
                                   DVAudioDescription& description, std::vector<std::int16_t>& samples) {
    FrameAudio audio;
    if (!ReadAudio(frame, size, audio))
        return false;
    description = audio.Description();
    const std::size_t frames = static_cast<std::size_t>(description.samples);
    // Interleave writes through a bare pointer, so the vector must have its full size first, for
    // example 1920 * 2 = 3840 values.
    samples.resize(frames * description.channels);
    audio.Interleave(samples.data(), frames);
    return true;
}

} // namespace kstw::media
