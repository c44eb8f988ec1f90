/*
 * Reads media files back through FFmpeg, independently of the readers and writers under test, so
 * that tests can compare what a file really holds. Probe collects stream parameters and packet
 * totals without decoding. The picture, field order and sample functions pass a callback to
 * DecodeAll, which opens the file, decodes one stream and hands over frame after frame.
 * TopLevelBoxes uses no FFmpeg and walks the raw bytes. Failures to open, decode or convert mostly
 * surface as std::runtime_error, which fails the calling test.
 */
#include "MediaProbe.h"

#include "TestMedia.h"

#include <codec/FFmpegHandles.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <limits>
#include <stdexcept>

namespace mediatest {

namespace {

codec::FormatContextPtr OpenOrThrow(const std::filesystem::path& path) {
    auto input = codec::OpenLocalInput(path.string());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0)
        throw std::runtime_error("probe: FFmpeg cannot open " + path.string());
    return input;
}

// Decodes every frame of the first stream of the given type, handing each to take.
template <typename Take> void DecodeAll(const std::filesystem::path& path, AVMediaType type, Take take) {
    auto input = OpenOrThrow(path);
    // FFmpeg's own choice among the streams of this type, which need not be the one with the
    // lowest index.
    const int index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
    if (index < 0)
        throw std::runtime_error("probe: no such stream in " + path.string());
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    // A null decoder is accepted by the allocation, so a missing decoder and a failed allocation
    // can share the check below.
    codec::CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (decoder == nullptr || !context || avcodec_parameters_to_context(context.get(), parameters) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0)
        throw std::runtime_error("probe: no decoder");
    auto packet = codec::MakePacket();
    auto frame = codec::MakeFrame();
    // One packet may yield no frame, one or several, so the decoder is drained until it asks for
    // more input or ends. The frame is released after each call: take must copy whatever it wants
    // to keep.
    const auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
            take(*frame);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // A packet the decoder rejects is skipped without an error, so damage shows up as fewer
        // frames.
        if (packet->stream_index == index && avcodec_send_packet(context.get(), packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // The null packet marks the end of input and makes the decoder give up the frames it still
    // holds back, for instance for reordering. Without it the last pictures would be lost.
    avcodec_send_packet(context.get(), nullptr);
    receive();
}

} // namespace

ProbedFile Probe(const std::filesystem::path& path) {
    auto input = OpenOrThrow(path);
    ProbedFile file;
    file.format = input->iformat->name;
    // The extremes are chosen so that the first timestamp replaces both. A stream without any
    // keeps last below first, and its seconds are left alone.
    std::vector<std::int64_t> first(input->nb_streams, std::numeric_limits<std::int64_t>::max());
    std::vector<std::int64_t> last(input->nb_streams, std::numeric_limits<std::int64_t>::min());
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters& p = *input->streams[i]->codecpar;
        ProbedStream s;
        s.video = p.codec_type == AVMEDIA_TYPE_VIDEO;
        s.codec = avcodec_get_name(p.codec_id);
        s.width = p.width;
        s.height = p.height;
        s.sarNum = p.sample_aspect_ratio.num;
        s.sarDen = p.sample_aspect_ratio.den;
        s.sampleRate = p.sample_rate;
        s.channels = p.ch_layout.nb_channels;
        if (p.extradata != nullptr)
            s.extradata.assign(p.extradata, p.extradata + p.extradata_size);
        file.streams.push_back(s);
    }
    auto packet = codec::MakePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const auto i = static_cast<std::size_t>(packet->stream_index);
        ProbedStream& s = file.streams[i];
        ++s.packets;
        s.bytes += packet->size;
        const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (time != AV_NOPTS_VALUE) {
            // Packets arrive in decoding order, which may differ from presentation order, hence a
            // minimum and maximum rather than the first and last packet seen.
            first[i] = std::min(first[i], time);
            last[i] = std::max(last[i], time + packet->duration);
        }
        av_packet_unref(packet.get());
    }
    // Ten packets at 0 to 9, each lasting 1 in a time base of 1/25, give first 0 and last 10, so
    // 10 / 25 = 0.4 seconds.
    for (std::size_t i = 0; i < file.streams.size(); ++i)
        if (last[i] > first[i])
            file.streams[i].seconds =
                static_cast<double>(last[i] - first[i]) * av_q2d(input->streams[i]->time_base);
    return file;
}

void ForEachDecodedPicture(const std::filesystem::path& path,
                           const std::function<void(const AVFrame&)>& take) {
    DecodeAll(path, AVMEDIA_TYPE_VIDEO, take);
}

std::vector<std::vector<std::uint8_t>> DecodePictures(const std::filesystem::path& path) {
    std::vector<std::vector<std::uint8_t>> pictures;
    codec::SwsPtr scaler;
    DecodeAll(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& frame) {
        // sws_getCachedContext either returns the context it was given or frees it and makes
        // another, so ownership is released to it first; otherwise the old context could be freed
        // twice.
        scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                          static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                          AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler)
            throw std::runtime_error("probe: no picture converter");
        // libswscale writes whole blocks of pixels past the end of a row whose width is not a multiple
        // of its vector size: it writes into FFmpeg's own padded rows, which are copied out.
        const codec::FramePtr packed = codec::MakeFrame();
        if (!packed)
            throw std::runtime_error("probe: no picture");
        packed->format = AV_PIX_FMT_BGR24;
        packed->width = frame.width;
        packed->height = frame.height;
        if (av_frame_get_buffer(packed.get(), 0) < 0 ||
            sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, packed->data,
                      packed->linesize) != frame.height)
            throw std::runtime_error("probe: picture not converted");
        // Rows in the result are packed without padding: a 64 by 48 picture has 192 bytes a row
        // and 9216 in all. The source rows may be longer, so they are copied one by one.
        const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 3;
        std::vector<std::uint8_t> picture(rowBytes * static_cast<std::size_t>(frame.height));
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(picture.data() + rowBytes * static_cast<std::size_t>(y),
                        packed->data[0] + static_cast<std::ptrdiff_t>(y) * packed->linesize[0], rowBytes);
        pictures.push_back(std::move(picture));
    });
    return pictures;
}

std::vector<int> DecodedFieldOrders(const std::filesystem::path& path) {
    std::vector<int> orders;
    DecodeAll(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& frame) {
        // 0 stands for a progressive picture, 1 for top field first and 2 for bottom field first.
        orders.push_back(frame.interlaced_frame == 0 ? 0 : frame.top_field_first != 0 ? 1 : 2);
    });
    return orders;
}

// Returns interleaved 16-bit samples at the file's own rate and channel layout; only the sample
// format is converted.
std::vector<std::int16_t> DecodeSamples(const std::filesystem::path& path) {
    std::vector<std::int16_t> samples;
    codec::SwrPtr resampler;
    DecodeAll(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& frame) {
        // Built once from the first frame, whose rate, layout and format are taken to hold for the
        // rest.
        if (!resampler) {
            SwrContext* made = nullptr;
            AVChannelLayout layout{};
            av_channel_layout_copy(&layout, &frame.ch_layout);
            const int set =
                swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            if (set < 0 || swr_init(made) < 0)
                throw std::runtime_error("probe: no sample converter");
            resampler.reset(made);
        }
        const std::size_t held = samples.size();
        // A stereo frame of 1024 samples adds 2048 values. The output pointer is taken only
        // afterwards, since resizing may move the buffer.
        samples.resize(held + static_cast<std::size_t>(frame.nb_samples) * frame.ch_layout.nb_channels);
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + held);
        // Input and output rates are equal, so room for nb_samples per channel is enough.
        // extended_data also reaches planar channels beyond the eight that data can hold.
        swr_convert(resampler.get(), &out, frame.nb_samples,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    });
    return samples;
}

std::vector<std::string> TopLevelBoxes(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::vector<std::string> boxes;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        // Each box starts with a big-endian 32-bit size that includes its header, then a
        // four-character type. Bytes 00 00 00 20 mean 32, so the next box begins 32 bytes further
        // on.
        std::uint64_t size = static_cast<std::uint64_t>(bytes[at]) << 24 |
                             static_cast<std::uint64_t>(bytes[at + 1]) << 16 |
                             static_cast<std::uint64_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        boxes.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        // A size of 1 says that the real size follows the type as 64 bits.
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = size << 8 | bytes[at + 8 + static_cast<std::size_t>(i)];
        }
        if (size == 0) // to the end of the file
            break;
        // Anything smaller than the header is invalid, and stopping here keeps the walk moving
        // forward. The box's name has already been listed.
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

} // namespace mediatest
