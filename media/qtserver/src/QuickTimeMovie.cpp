#include "QuickTimeMovie.h"

#include <codec/SoundConverter.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qtserver {

using namespace qtprotocol;

namespace {

// Decoded sound is written in pieces of about this size.
constexpr std::size_t kWritePiece = 1 << 20;

bool IsMovieContainer(const AVFormatContext& context) {
    return context.iformat != nullptr && std::strstr(context.iformat->name, "mov") != nullptr;
}

// The first enabled track of the type. The movie container marks enabled tracks as default ones;
// containers that have no such flag (raw DV) leave every track unmarked, and then the first counts.
int FindTrack(const AVFormatContext& context, AVMediaType type) {
    int first = -1;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        if (stream->codecpar->codec_type != type || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (stream->disposition & AV_DISPOSITION_DEFAULT)
            return static_cast<int>(i);
        if (first < 0)
            first = static_cast<int>(i);
    }
    return IsMovieContainer(context) ? -1 : first;
}

codec::FormatContextPtr OpenDemuxer(const std::string& path) {
    codec::FormatContextPtr context = codec::OpenLocalInput(path);
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return nullptr;
    return context;
}

// Reads only the one stream: the demultiplexer skips the others without reading them.
void KeepOnly(AVFormatContext& context, int index) {
    for (unsigned i = 0; i < context.nb_streams; ++i)
        context.streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// A container tag (first character in the low byte) as a code with the first character high.
std::uint32_t CodeOfTag(unsigned tag) {
    return (tag & 0xFFu) << 24 | ((tag >> 8) & 0xFFu) << 16 | ((tag >> 16) & 0xFFu) << 8 | (tag >> 24);
}

std::uint32_t CodeOf(const AVCodecParameters& parameters, const AVCodecTag* movieTags) {
    unsigned tag = parameters.codec_tag;
    if (tag == 0) {
        const AVCodecTag* const tables[] = {movieTags, nullptr};
        tag = av_codec_get_tag(tables, parameters.codec_id);
    }
    return CodeOfTag(tag);
}

// The sound description's format code, as the movie toolbox names the codec.
std::uint32_t AudioFormatCode(const AVCodecParameters& parameters) {
    switch (parameters.codec_id) {
    case AV_CODEC_ID_AAC:
        return FourCharCode("aac ");
    case AV_CODEC_ID_AC3:
        return FourCharCode("ac-3");
    case AV_CODEC_ID_MP3:
        return FourCharCode(".mp3");
    case AV_CODEC_ID_ALAC:
        return FourCharCode("alac");
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return FourCharCode("ima4");
    case AV_CODEC_ID_AMR_NB:
        return FourCharCode("samr");
    case AV_CODEC_ID_QDM2:
        return FourCharCode("QDM2");
    case AV_CODEC_ID_QDMC:
        return FourCharCode("QDMC");
    default:
        break;
    }
    // Every integer and float PCM is linear PCM to the movie toolbox.
    if (parameters.codec_id >= AV_CODEC_ID_FIRST_AUDIO && parameters.codec_id < AV_CODEC_ID_ADPCM_IMA_QT)
        return FourCharCode("lpcm");
    return CodeOf(parameters, avformat_get_mov_audio_tags());
}

std::int32_t FieldCode(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return 2;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return 1;
    default:
        return 0;
    }
}

std::int64_t TimeOf(const AVPacket& packet, std::int64_t previous) {
    if (packet.pts != AV_NOPTS_VALUE)
        return packet.pts;
    if (packet.dts != AV_NOPTS_VALUE)
        return packet.dts;
    return previous == AV_NOPTS_VALUE ? 0 : previous + std::max<std::int64_t>(packet.duration, 1);
}

// The output file of an extraction: created or truncated, and refused unless it is a regular file
// (a FIFO or device under that name would block or take the sound elsewhere).
int OpenOutput(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, 0);
    return fd;
}

bool WriteOut(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    bytes.clear();
    return true;
}

} // namespace

std::unique_ptr<QuickTimeMovie> QuickTimeMovie::Open(const std::string& path) {
    codec::FormatContextPtr context = OpenDemuxer(path);
    if (!context)
        return nullptr;
    return std::unique_ptr<QuickTimeMovie>(new QuickTimeMovie(path, std::move(context)));
}

QuickTimeMovie::QuickTimeMovie(std::string path, codec::FormatContextPtr context)
    : path_(std::move(path)), context_(std::move(context)) {
    videoIndex_ = FindTrack(*context_, AVMEDIA_TYPE_VIDEO);
    audioIndex_ = FindTrack(*context_, AVMEDIA_TYPE_AUDIO);
}

QuickTimeMovie::~QuickTimeMovie() = default;

void QuickTimeMovie::DescribeVideo(QuickTimeVideoInfo& info, std::vector<std::int64_t>& frameTimes) {
    info = QuickTimeVideoInfo{};
    info.header.status = StatusNoVideo;
    frameTimes.clear();
    if (videoIndex_ < 0)
        return;
    const AVStream& stream = *context_->streams[videoIndex_];
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.width <= 0 || parameters.height <= 0)
        return;

    // Every sample's presentation time, from its own demultiplexer so that the decoder keeps its
    // place; sorted, since samples with reordered pictures arrive in decoding order.
    std::vector<std::int64_t> times;
    {
        codec::FormatContextPtr scan = OpenDemuxer(path_);
        if (!scan || static_cast<unsigned>(videoIndex_) >= scan->nb_streams)
            return;
        KeepOnly(*scan, videoIndex_);
        codec::PacketPtr packet = codec::MakePacket();
        std::int64_t previous = AV_NOPTS_VALUE;
        while (packet && av_read_frame(scan.get(), packet.get()) >= 0) {
            // Samples that an edit leaves out of the movie are not frames of it.
            if (packet->stream_index == videoIndex_ && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                previous = TimeOf(*packet, previous);
                times.push_back(previous);
            }
            av_packet_unref(packet.get());
        }
    }
    std::sort(times.begin(), times.end());
    if (times.size() > static_cast<std::size_t>(INT32_MAX))
        return;

    // Sample count x time scale / media duration: a movie without a duration has no rate.
    const double samples =
        stream.nb_frames > 0 ? static_cast<double>(stream.nb_frames) : static_cast<double>(times.size());
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || stream.time_base.num <= 0 ||
        stream.time_base.den <= 0 || samples <= 0)
        return;
    const double rate =
        samples * stream.time_base.den / (static_cast<double>(stream.duration) * stream.time_base.num);

    info.header.status = StatusSuccess;
    info.width = parameters.width;
    info.height = parameters.height;
    info.depth = parameters.bits_per_coded_sample > 0 ? parameters.bits_per_coded_sample : 24;
    info.fieldCode = FieldCode(parameters.field_order);
    const AVRational spacing = stream.sample_aspect_ratio;
    info.horizontalSpacing = spacing.num > 0 && spacing.den > 0 ? spacing.num : 1;
    info.verticalSpacing = spacing.num > 0 && spacing.den > 0 ? spacing.den : 1;
    info.frameCount = static_cast<std::int32_t>(times.size());
    info.frameRate = rate;
    info.codecCode = CodeOf(parameters, avformat_get_mov_video_tags());
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    info.codecName = descriptor != nullptr && descriptor->long_name != nullptr ? descriptor->long_name
                                                                               : FourCharText(info.codecCode);
    frameTimes = std::move(times);
}

void QuickTimeMovie::ExtractAudio(const std::string& outputPath, QuickTimeAudioInfo& info) {
    info = QuickTimeAudioInfo{};
    info.header.status = StatusNoAudio;
    if (audioIndex_ < 0)
        return;
    codec::FormatContextPtr context = OpenDemuxer(path_);
    if (!context || static_cast<unsigned>(audioIndex_) >= context->nb_streams)
        return;
    const AVStream& stream = *context->streams[audioIndex_];
    const AVCodecParameters& parameters = *stream.codecpar;
    const int rate = parameters.sample_rate;
    const int channels = parameters.ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0)
        return;
    std::unique_ptr<codec::Decoder> decoder = codec::Decoder::Open(parameters, stream.time_base);
    if (!decoder)
        return;
    codec::SoundConverter converter(codec::SoundTarget{channels, rate, 16, 0});
    const int frameBytes = converter.FrameBytes();

    const int fd = OpenOutput(outputPath);
    if (fd < 0)
        return;
    KeepOnly(*context, audioIndex_);
    codec::PacketPtr packet = codec::MakePacket();
    codec::FramePtr frame = codec::MakeFrame();
    std::vector<std::uint8_t> pcm;
    std::uint64_t bytesWritten = 0;
    bool written = packet && frame;
    bool damaged = false;

    auto flush = [&]() {
        if (pcm.size() < kWritePiece)
            return;
        bytesWritten += pcm.size();
        written = written && WriteOut(fd, pcm);
    };
    auto receive = [&]() {
        for (;;) {
            const codec::Decoded decoded = decoder->Receive(*frame);
            if (decoded == codec::Decoded::Damaged) {
                damaged = true;
                continue;
            }
            if (decoded != codec::Decoded::Frame)
                return;
            if (converter.Convert(*frame, pcm) < 0)
                damaged = true;
            flush();
        }
    };
    while (written) {
        const int read = av_read_frame(context.get(), packet.get());
        if (read < 0) {
            damaged = damaged || read != AVERROR_EOF;
            break;
        }
        if (packet->stream_index == audioIndex_) {
            for (;;) {
                const codec::Sent sent = decoder->Send(*packet);
                if (sent == codec::Sent::Full) {
                    receive();
                    continue;
                }
                damaged = damaged || sent == codec::Sent::Refused;
                break;
            }
            receive();
        }
        av_packet_unref(packet.get());
    }
    decoder->Drain();
    receive();
    converter.Drain(pcm);
    bytesWritten += pcm.size();
    written = written && WriteOut(fd, pcm);
    written = ::close(fd) == 0 && written;
    // What decoded before damage is kept, as players do; the log tells it from a clean end.
    if (damaged)
        std::fprintf(stderr, "KtMediaQTServer: the sound of %s has undecodable parts\n", path_.c_str());
    // A short file must not pass for the whole sound.
    if (!written) {
        ::truncate(outputPath.c_str(), 0);
        return;
    }

    const std::uint64_t frames = bytesWritten / static_cast<std::uint64_t>(frameBytes);
    info.header.status = StatusSuccess;
    info.sampleRate = static_cast<std::uint32_t>(rate);
    info.channelCount = channels;
    info.bitsPerSample = 16;
    // The count is 32-bit and read as signed: a longer sound reports the frames it can.
    info.frameCount = static_cast<std::int32_t>(std::min<std::uint64_t>(frames, INT32_MAX));
    info.formatCode = AudioFormatCode(parameters);
    info.codecName = AudioCodecName(info.formatCode);
}

MovieStatistics QuickTimeMovie::Statistics() const {
    if (!pictures_)
        return {};
    return {pictures_->Statistics().seeks, pictures_->Statistics().decoded};
}

bool QuickTimeMovie::RenderFrame(std::int64_t time, const codec::PictureTarget& target) {
    if (videoIndex_ < 0)
        return false;
    if (!pictures_) {
        codec::PictureReaderOptions options;
        const AVStream& stream = *context_->streams[videoIndex_];
        options.startTime = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        pictures_ = std::make_unique<codec::PictureReader>([path = path_] { return OpenDemuxer(path); },
                                                           videoIndex_, options);
    }
    // Times between two pictures, and after the last, show the picture before them; times before
    // the first picture that decodes show that picture.
    const codec::ShownPicture shown = pictures_->At(time);
    return shown.frame != nullptr && converter_.Convert(*shown.frame, target);
}

} // namespace qtserver
