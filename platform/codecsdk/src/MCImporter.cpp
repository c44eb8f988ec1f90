#include <codecsdk/MCImporter.h>

#include "MCImporterTracks.h"

#include <codec/PictureConverter.h>

extern "C" {
#include <libavutil/avstring.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <fstream>

namespace codecsdk {

namespace {

std::vector<std::uint8_t> ReadHead(const std::filesystem::path& path, std::size_t size) {
    std::vector<std::uint8_t> head(size);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(size));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// Offset of the first start code 00 00 01 code at or after from; npos when there is none.
std::size_t FindStartCode(const std::vector<std::uint8_t>& bytes, std::uint8_t code, std::size_t from,
                          std::size_t limit) {
    limit = std::min(limit, bytes.size());
    for (std::size_t i = from; i + 3 < limit; ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code)
            return i;
    return std::string::npos;
}

struct ProgramStreamFacts {
    MCContainer container = MCContainer::MPEG2Program;
    // DVD-Video program streams open every unit with a navigation pack (private stream 2).
    bool dvd = false;
};

ProgramStreamFacts InspectProgramStream(const std::filesystem::path& path) {
    ProgramStreamFacts facts;
    const std::vector<std::uint8_t> head = ReadHead(path, 65536);
    const std::size_t pack = FindStartCode(head, 0xBA, 0, head.size());
    if (pack != std::string::npos && pack + 4 < head.size()) {
        const std::uint8_t marker = head[pack + 4];
        if ((marker & 0xF0) == 0x20)
            facts.container = MCContainer::MPEG1System;
        facts.dvd = FindStartCode(head, 0xBF, pack, pack + 2048) != std::string::npos;
    }
    return facts;
}

// The DIF header block names its application in its APT bits: 0 for consumer DV, 1 for the
// professional (SMPTE 314M) formats.
MCContainer InspectDV(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> head = ReadHead(path, 8);
    if (head.size() == 8 && (head[4] & 0x07) == 1)
        return MCContainer::DVCPRO;
    return MCContainer::DV;
}

MCContainer ClassifyContainer(const AVFormatContext& context, const std::filesystem::path& path,
                              ProgramStreamFacts& programStream) {
    const char* name = context.iformat->name;
    if (av_match_name("mov", name) || av_match_name("mp4", name))
        return MCContainer::ISOMedia;
    if (av_match_name("mpegts", name))
        return MCContainer::Transport;
    if (av_match_name("mpeg", name)) {
        programStream = InspectProgramStream(path);
        return programStream.container;
    }
    if (av_match_name("mxf", name))
        return MCContainer::MXF;
    if (av_match_name("dv", name))
        return InspectDV(path);
    for (const char* elementary : {"mpegvideo", "aac", "loas", "ac3", "mp3", "amr"})
        if (av_match_name(elementary, name))
            return MCContainer::Elementary;
    return MCContainer::Unknown;
}

MCVideoKind VideoKindOf(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_H264:
        return MCVideoKind::H264;
    case AV_CODEC_ID_MPEG4:
        return MCVideoKind::MPEG4;
    case AV_CODEC_ID_VC1:
        return MCVideoKind::VC1;
    case AV_CODEC_ID_DVVIDEO:
        return MCVideoKind::DV;
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
        return MCVideoKind::MPEG;
    default:
        return MCVideoKind::None;
    }
}

MCAudioType AudioTypeOf(AVCodecID codec, MCContainer container) {
    switch (codec) {
    case AV_CODEC_ID_MP1:
        return MCAudioMPEGLayer1;
    case AV_CODEC_ID_MP2:
        return MCAudioMPEGLayer2;
    case AV_CODEC_ID_MP3:
        return MCAudioMPEGLayer3;
    case AV_CODEC_ID_AC3:
        return MCAudioDolby;
    case AV_CODEC_ID_AAC:
        return container == MCContainer::ISOMedia ? MCAudioAACContainer : MCAudioAACStream;
    case AV_CODEC_ID_AAC_LATM:
        return MCAudioAACStream;
    case AV_CODEC_ID_PCM_DVD:
    case AV_CODEC_ID_PCM_BLURAY:
        return MCAudioLinearPCM;
    case AV_CODEC_ID_S302M:
        return MCAudioAES3;
    case AV_CODEC_ID_AMR_NB:
    case AV_CODEC_ID_AMR_WB:
        return MCAudioAMR;
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
        return MCAudioPCM;
    default:
        return MCAudioNone;
    }
}

int FramesIn(std::int64_t duration, AVRational timeBase, AVRational frameRate) {
    const std::int64_t frames =
        av_rescale_q_rnd(duration, timeBase, av_inv_q(frameRate),
                         static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    return static_cast<int>(std::clamp<std::int64_t>(frames, 0, INT_MAX));
}

bool ValidRate(AVRational rate) {
    return rate.num > 0 && rate.den > 0;
}

bool Near(double value, double wanted) {
    return std::fabs(value - wanted) <= wanted * 0.03;
}

// Containers that store exact durations for their streams.
bool StoresDurations(MCContainer container) {
    return container == MCContainer::ISOMedia || container == MCContainer::MXF ||
           container == MCContainer::DV || container == MCContainer::DVCPRO;
}

bool KnownDuration(const AVStream& stream) {
    return stream.duration != AV_NOPTS_VALUE && stream.duration > 0;
}

// The end of a stream (the latest time stamp plus duration) from its packets in file order,
// following the chain of time stamps that run on from each other: a damaged packet whose time
// stamp lies far off the chain is left out, while three that agree with each other start a new
// chain (the stream really jumped).
class EndTracker {
public:
    explicit EndTracker(std::int64_t tolerance) : tolerance_(tolerance) {}

    void Add(std::int64_t end) {
        if (last_ == AV_NOPTS_VALUE || Close(end, last_)) {
            last_ = end;
            end_ = end_ == AV_NOPTS_VALUE ? end : std::max(end_, end);
            offChain_.clear();
            return;
        }
        if (!offChain_.empty() && !Close(end, offChain_.back()))
            offChain_.clear();
        offChain_.push_back(end);
        if (offChain_.size() >= 3) {
            last_ = offChain_.back();
            end_ = *std::max_element(offChain_.begin(), offChain_.end());
            offChain_.clear();
        }
    }

    std::int64_t End() const { return end_; }

private:
    bool Close(std::int64_t a, std::int64_t b) const { return a >= b - tolerance_ && a <= b + tolerance_; }

    std::int64_t tolerance_;
    std::int64_t last_ = AV_NOPTS_VALUE;
    std::int64_t end_ = AV_NOPTS_VALUE;
    std::vector<std::int64_t> offChain_;
};

// Where the video and the audio end, from the packets of the last few megabytes of a program or
// transport stream. AV_NOPTS_VALUE where none was found.
struct StreamEnds {
    std::int64_t video = AV_NOPTS_VALUE;
    std::int64_t audio = AV_NOPTS_VALUE;
};

StreamEnds ScanTail(AVFormatContext& context, int videoIndex, AVRational frameRate, int audioIndex) {
    StreamEnds ends;
    const std::int64_t size = context.pb != nullptr ? avio_size(context.pb) : -1;
    codec::PacketPtr packet = codec::MakePacket();
    if (size <= 0 || !packet)
        return ends;
    // Packets of one stream lie within a couple of seconds of each other in file order.
    auto twoSeconds = [&](int index) {
        return index < 0 ? 0 : av_rescale_q(2, AVRational{1, 1}, context.streams[index]->time_base);
    };
    for (std::int64_t window = 4 << 20;; window *= 4) {
        const std::int64_t from = std::max<std::int64_t>(size - window, 0);
        if (av_seek_frame(&context, -1, from, AVSEEK_FLAG_BYTE) < 0)
            return ends;
        EndTracker video(twoSeconds(videoIndex));
        EndTracker audio(twoSeconds(audioIndex));
        // A packet without a presentation time (some multiplexers leave it off the last one) is
        // placed by its decoding time and the reorder delay of the packets before it.
        std::int64_t videoDelay = 0;
        while (av_read_frame(&context, packet.get()) >= 0) {
            const int index = packet->stream_index;
            std::int64_t pts = packet->pts;
            if (index == videoIndex && pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE)
                videoDelay = pts - packet->dts;
            if (pts == AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE)
                pts = packet->dts + (index == videoIndex ? videoDelay : 0);
            if (pts != AV_NOPTS_VALUE && (index == videoIndex || index == audioIndex)) {
                std::int64_t duration = std::max<std::int64_t>(packet->duration, 0);
                if (duration == 0 && index == videoIndex)
                    duration = av_rescale_q(1, av_inv_q(frameRate), context.streams[index]->time_base);
                (index == videoIndex ? video : audio).Add(pts + duration);
            }
            av_packet_unref(packet.get());
        }
        ends.video = video.End();
        ends.audio = audio.End();
        const bool complete = (videoIndex < 0 || ends.video != AV_NOPTS_VALUE) &&
                              (audioIndex < 0 || ends.audio != AV_NOPTS_VALUE);
        if (complete || from == 0)
            return ends;
    }
}

// One pass over the packets of the two streams: the frame count and the summed audio duration of
// containers that store neither.
struct PacketScan {
    std::int64_t videoPackets = 0;
    std::int64_t audioDuration = 0;
    std::int64_t audioFirstPts = AV_NOPTS_VALUE;
};

PacketScan ScanPackets(AVFormatContext& context, int videoIndex, int audioIndex) {
    PacketScan scan;
    for (unsigned i = 0; i < context.nb_streams; ++i)
        if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex)
            context.streams[i]->discard = AVDISCARD_ALL;
    codec::PacketPtr packet = codec::MakePacket();
    if (!packet)
        return scan;
    while (av_read_frame(&context, packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) {
            ++scan.videoPackets;
        } else if (packet->stream_index == audioIndex) {
            if (scan.audioFirstPts == AV_NOPTS_VALUE)
                scan.audioFirstPts = packet->pts;
            if (packet->duration > 0)
                scan.audioDuration += packet->duration;
        }
        av_packet_unref(packet.get());
    }
    return scan;
}

// The layer of MPEG audio as its first frame header gives it: MP4 and MOV name every layer by the
// same object types, which the demultiplexer reports as layer 3. Reads the stream's first packet
// from context; the type stays as it was when none is found.
MCAudioType MPEGAudioLayer(AVFormatContext& context, int audioIndex, MCAudioType type) {
    constexpr int kPacketsToLook = 500;
    codec::PacketPtr packet = codec::MakePacket();
    if (!packet)
        return type;
    // Nothing has been read past what opening buffered; a seek to the start is only a precaution.
    av_seek_frame(&context, audioIndex,
                  context.streams[audioIndex]->start_time != AV_NOPTS_VALUE
                      ? context.streams[audioIndex]->start_time
                      : 0,
                  AVSEEK_FLAG_BACKWARD);
    for (int n = 0; n < kPacketsToLook && av_read_frame(&context, packet.get()) >= 0; ++n) {
        const bool ours = packet->stream_index == audioIndex;
        MCAudioType found = type;
        if (ours && packet->size >= 2 && packet->data[0] == 0xFF && (packet->data[1] & 0xE0) == 0xE0) {
            switch ((packet->data[1] >> 1) & 3) {
            case 3:
                found = MCAudioMPEGLayer1;
                break;
            case 2:
                found = MCAudioMPEGLayer2;
                break;
            case 1:
                found = MCAudioMPEGLayer3;
                break;
            default:
                break;
            }
        }
        av_packet_unref(packet.get());
        if (ours)
            return found;
    }
    return type;
}

// Pixel shapes of DV by raster and picture shape, as the AVI reader gives them.
double DVSampleAspect(int height, MCDisplayAspect aspect) {
    const bool wide = aspect == MCDisplayAspect{16, 9};
    if (height == 480)
        return wide ? 40.0 / 33.0 : 10.0 / 11.0;
    if (height == 576)
        return wide ? 16.0 / 11.0 : 12.0 / 11.0;
    return 0.0;
}

// What Open learns about the video stream it offers; index -1 when there is none.
struct VideoFacts {
    int index = -1;
    MCVideoDescription description;
    AVRational frameRate{0, 1};
    std::int64_t firstPts = AV_NOPTS_VALUE;
};

// What Open learns about the audio stream it offers; index -1 when there is none.
struct AudioFacts {
    int index = -1;
    MCAudioDescription description;
    std::int64_t firstPts = 0;
};

codec::FormatContextPtr OpenContainer(const std::string& name, bool transportStream) {
    codec::FormatContextPtr context;
    if (transportStream)
        context = OpenDemuxer(name, av_find_input_format("mpegts"));
    if (!context)
        context = OpenDemuxer(name, nullptr);
    return context;
}

// The first video and the first audio stream of a kind the reader offers, -1 for none.
void ChooseStreams(const AVFormatContext& context, MCContainer container, int& videoIndex, int& audioIndex) {
    videoIndex = -1;
    audioIndex = -1;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        const AVCodecParameters* p = stream->codecpar;
        if (avcodec_find_decoder(p->codec_id) == nullptr)
            continue;
        if (videoIndex < 0 && p->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0 &&
            VideoKindOf(p->codec_id) != MCVideoKind::None)
            videoIndex = static_cast<int>(i);
        if (audioIndex < 0 && p->codec_type == AVMEDIA_TYPE_AUDIO &&
            AudioTypeOf(p->codec_id, container) != MCAudioNone)
            audioIndex = static_cast<int>(i);
    }
}

int MPEGTypeOf(const AVCodecParameters& p, MCContainer container, const ProgramStreamFacts& programStream) {
    if (p.codec_id == AV_CODEC_ID_MPEG1VIDEO)
        return MCMPEGType1;
    if (p.codec_id != AV_CODEC_ID_MPEG2VIDEO)
        return MCMPEGTypeNone;
    if (container == MCContainer::MPEG2Program && programStream.dvd)
        return MCMPEGTypeDVD;
    if (container == MCContainer::Transport && p.width == 1440 && p.height == 1080)
        return MCMPEGTypeHDV1080;
    if (container == MCContainer::Transport && p.width == 1280 && p.height == 720)
        return MCMPEGTypeHDV720;
    return MCMPEGType2;
}

void ReadFieldOrder(const AVCodecParameters& p, MCVideoDescription& video) {
    switch (p.field_order) {
    case AV_FIELD_PROGRESSIVE:
    case AV_FIELD_UNKNOWN:
        video.progressive = true;
        break;
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        video.progressive = false;
        video.topFieldFirst = true;
        break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        video.progressive = false;
        video.topFieldFirst = false;
        break;
    }
}

void ReadPictureShape(AVFormatContext& context, AVStream& stream, MCVideoDescription& video) {
    const AVCodecParameters* p = stream.codecpar;
    const AVRational sar = av_guess_sample_aspect_ratio(&context, &stream, nullptr);
    const bool sarValid = sar.num > 0 && sar.den > 0;
    const double displayRatio = p->width * (sarValid ? av_q2d(sar) : 1.0) / p->height;
    if (Near(displayRatio, 4.0 / 3.0))
        video.displayAspect = {4, 3};
    else if (Near(displayRatio, 16.0 / 9.0))
        video.displayAspect = {16, 9};
    video.sampleAspect = sarValid ? av_q2d(sar) : 0.0;
    if (video.kind == MCVideoKind::DV) {
        if (const double dv = DVSampleAspect(p->height, video.displayAspect); dv > 0.0)
            video.sampleAspect = dv;
    }
}

// The description of the video stream at index; the facts' index is -1 when its size or rate
// cannot be described. The frame count stays 0 where the container stores no length.
VideoFacts DescribeVideo(AVFormatContext& context, int index, MCContainer container,
                         const ProgramStreamFacts& programStream) {
    VideoFacts facts;
    if (index < 0)
        return facts;
    AVStream* stream = context.streams[index];
    const AVCodecParameters* p = stream->codecpar;
    AVRational frameRate = ValidRate(stream->avg_frame_rate) ? stream->avg_frame_rate : stream->r_frame_rate;
    if (!ValidRate(frameRate))
        frameRate = av_guess_frame_rate(&context, stream, nullptr);
    facts.frameRate = frameRate;
    if (!codec::PictureFitsInt(p->width, p->height, 4) || !ValidRate(frameRate))
        return facts;
    facts.index = index;
    MCVideoDescription& video = facts.description;
    video.kind = VideoKindOf(p->codec_id);
    video.width = p->width;
    video.height = p->height;
    video.frameRate = av_q2d(frameRate);
    video.bitRate = p->bit_rate > 0 ? static_cast<double>(p->bit_rate) : 0.0;
    video.mpegType = MPEGTypeOf(*p, container, programStream);
    ReadFieldOrder(*p, video);
    ReadPictureShape(context, *stream, video);
    facts.firstPts = stream->start_time;
    if (StoresDurations(container) && KnownDuration(*stream))
        video.frameCount = FramesIn(stream->duration, stream->time_base, frameRate);
    else if (container == MCContainer::ISOMedia && stream->nb_frames > 0)
        video.frameCount = static_cast<int>(std::min<std::int64_t>(stream->nb_frames, INT_MAX));
    return facts;
}

// The description of the audio stream at index; the facts' index is -1 when its rate or channels
// cannot be described. The sample count stays 0 where the container stores no length.
AudioFacts DescribeAudio(const AVFormatContext& context, int index, MCContainer container) {
    AudioFacts facts;
    if (index < 0)
        return facts;
    const AVStream* stream = context.streams[index];
    const AVCodecParameters* p = stream->codecpar;
    const int channels = p->ch_layout.nb_channels;
    if (p->sample_rate <= 0 || channels <= 0 || channels > 255)
        return facts;
    facts.index = index;
    MCAudioDescription& audio = facts.description;
    audio.type = AudioTypeOf(p->codec_id, container);
    audio.sampleRate = static_cast<std::uint32_t>(p->sample_rate);
    audio.channels = static_cast<std::uint8_t>(channels);
    const bool pcmFamily =
        audio.type == MCAudioPCM || audio.type == MCAudioLinearPCM || audio.type == MCAudioAES3;
    const bool deep = p->bits_per_raw_sample > 16 || p->bits_per_coded_sample > 16;
    audio.bitsPerSample = pcmFamily && deep ? 24 : 16;
    audio.bitRate = static_cast<int>(std::clamp<std::int64_t>(p->bit_rate, 0, INT_MAX));
    if (audio.type == MCAudioAMR)
        audio.decodedFrameLength =
            p->frame_size > 0 ? p->frame_size : (p->codec_id == AV_CODEC_ID_AMR_NB ? 160 : 320);
    if (stream->start_time != AV_NOPTS_VALUE)
        facts.firstPts = stream->start_time;
    if (StoresDurations(container) && KnownDuration(*stream))
        audio.sampleCount = static_cast<std::uint64_t>(
            av_rescale_q(stream->duration, stream->time_base, AVRational{1, p->sample_rate}));
    return facts;
}

// Program and transport streams store no lengths: they follow from the last time stamps.
void CountFromStreamEnds(AVFormatContext& context, MCContainer container, VideoFacts& video,
                         AudioFacts& audio) {
    const bool videoUncounted = video.index >= 0 && video.description.frameCount == 0;
    const bool audioUncounted = audio.index >= 0 && audio.description.sampleCount == 0;
    if (!(videoUncounted || audioUncounted) ||
        !(container == MCContainer::MPEG1System || container == MCContainer::MPEG2Program ||
          container == MCContainer::Transport))
        return;
    const StreamEnds ends = ScanTail(context, videoUncounted ? video.index : -1, video.frameRate,
                                     audioUncounted ? audio.index : -1);
    if (videoUncounted && ends.video != AV_NOPTS_VALUE && video.firstPts != AV_NOPTS_VALUE) {
        const AVStream* stream = context.streams[video.index];
        video.description.frameCount =
            FramesIn(ends.video - video.firstPts, stream->time_base, video.frameRate);
    }
    if (audioUncounted && ends.audio != AV_NOPTS_VALUE) {
        const AVStream* stream = context.streams[audio.index];
        audio.description.sampleCount = static_cast<std::uint64_t>(std::max<std::int64_t>(
            av_rescale_q(ends.audio - audio.firstPts, stream->time_base,
                         AVRational{1, static_cast<int>(audio.description.sampleRate)}),
            0));
    }
}

// Elementary streams (and anything whose ends cannot be found) are counted packet by packet.
void CountPackets(AVFormatContext& context, VideoFacts& video, AudioFacts& audio) {
    const bool videoUncounted = video.index >= 0 && video.description.frameCount == 0;
    const bool audioUncounted = audio.index >= 0 && audio.description.sampleCount == 0;
    if (!videoUncounted && !audioUncounted)
        return;
    av_seek_frame(&context, -1, 0, AVSEEK_FLAG_BYTE);
    const PacketScan scan = ScanPackets(context, video.index, audio.index);
    if (videoUncounted)
        video.description.frameCount = static_cast<int>(std::min<std::int64_t>(scan.videoPackets, INT_MAX));
    if (audioUncounted) {
        const AVStream* stream = context.streams[audio.index];
        const AVRational perSample{1, static_cast<int>(audio.description.sampleRate)};
        std::int64_t samples = av_rescale_q(scan.audioDuration, stream->time_base, perSample);
        // Encoder delay that the demultiplexer skips (announced by a gapless header) is never
        // decoded: the stream starts that much after its first packet.
        if (stream->start_time != AV_NOPTS_VALUE && scan.audioFirstPts != AV_NOPTS_VALUE &&
            stream->start_time > scan.audioFirstPts)
            samples -= av_rescale_q(stream->start_time - scan.audioFirstPts, stream->time_base, perSample);
        audio.description.sampleCount = static_cast<std::uint64_t>(std::max<std::int64_t>(samples, 0));
    }
}

// The picture track over the counted video stream, or null when there is none or its first
// picture does not decode. Fills in from that picture what the stream does not say.
std::unique_ptr<MCImporter::VideoTrack> OpenVideoTrack(const AVFormatContext& context,
                                                       const std::string& fileName, MCContainer container,
                                                       VideoFacts& video) {
    if (video.index < 0 || video.description.frameCount <= 0)
        return nullptr;
    const AVStream* stream = context.streams[video.index];
    auto track = std::make_unique<MCImporter::VideoTrack>(
        MCSource{fileName, context.iformat, video.index, stream->codecpar->codec_id}, video.frameRate,
        stream->time_base, container != MCContainer::Elementary);
    if (video.firstPts == AV_NOPTS_VALUE || stream->codecpar->field_order == AV_FIELD_UNKNOWN) {
        // The stream does not say where it starts or how its fields run: its first picture does.
        std::int64_t pts = 0;
        bool interlaced = false;
        bool topFieldFirst = false;
        if (!track->ProbeFirstFrame(pts, interlaced, topFieldFirst))
            return nullptr;
        if (video.firstPts == AV_NOPTS_VALUE)
            video.firstPts = pts == AV_NOPTS_VALUE ? 0 : pts;
        if (stream->codecpar->field_order == AV_FIELD_UNKNOWN) {
            video.description.progressive = !interlaced;
            video.description.topFieldFirst = interlaced && topFieldFirst;
        }
    }
    track->SetFirstPts(video.firstPts);
    return track;
}

// A video stream other than a cover picture, offered or not.
bool HoldsPictures(const AVFormatContext& context) {
    bool pictures = false;
    for (unsigned i = 0; i < context.nb_streams; ++i)
        pictures |= context.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                    (context.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
    return pictures;
}

} // namespace

MCImporter::MCImporter() = default;

MCImporter::~MCImporter() = default;

void MCImporter::Close() {
    videoTrack_.reset();
    audioTrack_.reset();
    video_ = MCVideoDescription();
    audio_ = MCAudioDescription();
    container_ = MCContainer::Unknown;
    open_ = false;
    unreadVideo_ = false;
}

MCImporter::OpenResult MCImporter::Open(const std::filesystem::path& path, bool transportStream) {
    Close();
    const std::string fileName = path.string();
    codec::FormatContextPtr context = OpenContainer(fileName, transportStream);
    if (!context)
        return OpenResult::CannotOpen;

    ProgramStreamFacts programStream;
    const MCContainer container = ClassifyContainer(*context, path, programStream);
    if (container == MCContainer::Unknown)
        return OpenResult::Unsupported;

    int videoIndex = -1;
    int audioIndex = -1;
    ChooseStreams(*context, container, videoIndex, audioIndex);
    VideoFacts video = DescribeVideo(*context, videoIndex, container, programStream);
    AudioFacts audio = DescribeAudio(*context, audioIndex, container);
    // Reading every packet is the slow way: it is taken only for what the stored lengths and the
    // stream ends leave uncounted.
    CountFromStreamEnds(*context, container, video, audio);
    CountPackets(*context, video, audio);

    const MCAudioType mpegType = audio.description.type;
    if (audio.index >= 0 && container == MCContainer::ISOMedia &&
        (mpegType == MCAudioMPEGLayer1 || mpegType == MCAudioMPEGLayer2 || mpegType == MCAudioMPEGLayer3))
        audio.description.type = MPEGAudioLayer(*context, audio.index, mpegType);

    if (auto track = OpenVideoTrack(*context, fileName, container, video)) {
        video_ = video.description;
        videoTrack_ = std::move(track);
    }
    if (audio.index >= 0 && audio.description.sampleCount > 0) {
        const AVStream* stream = context->streams[audio.index];
        audio_ = audio.description;
        audioTrack_ = std::make_unique<AudioTrack>(
            MCSource{fileName, context->iformat, audio.index, stream->codecpar->codec_id}, audio_,
            audio.firstPts);
    }
    unreadVideo_ = HoldsPictures(*context) && !videoTrack_;
    container_ = container;
    open_ = true;
    return OpenResult::Opened;
}

std::int64_t MCImporter::ReadSamples(std::uint8_t* buffer, std::int64_t start, int count) {
    if (!open_ || !audioTrack_)
        return -1;
    return audioTrack_->Read(buffer, start, count);
}

int MCImporter::DecodeFrame(int frame, const MCFrameRequest& request) {
    if (!open_ || !videoTrack_ || frame < 0)
        return -1;
    return videoTrack_->DecodeFrame(frame, request, statistics_);
}

int MCImporter::DecodeFramePlanes(int frame, codec::PicturePlanes& planes) {
    if (!open_ || !videoTrack_ || frame < 0)
        return -1;
    return videoTrack_->DecodePlanes(frame, planes, statistics_);
}

bool MCImporter::ReleaseVideoDecoder() {
    if (!videoTrack_ || !videoTrack_->Release())
        return false;
    ++statistics_.releases;
    return true;
}

MCDecodeStatistics MCImporter::Statistics() const {
    MCDecodeStatistics statistics = statistics_;
    if (videoTrack_) {
        statistics.seeks = videoTrack_->ReaderStatistics().seeks;
        statistics.decoded = videoTrack_->ReaderStatistics().decoded;
    }
    return statistics;
}

} // namespace codecsdk
