// Speed of the export writers, each beside a bare baseline doing the same work in the same run:
//  - MP4: 300 synthetic 1920 x 1080 frames at 25 frames per second with 12 s of stereo sound,
//    H.264 High and AAC, through KtMediaFileWriterMP4 and its encoders, and through libavcodec and
//    libavformat called directly with identical settings (libx264 preset, profile, level, rates and
//    threads; the encoders' own picture conversion; AAC-LC; MP4 with the movie header in front).
//  - AVI: the same number of PAL DV frames, and of uncompressed 1920 x 1080 24-bit frames, with PCM
//    sound, through KtMediaFileWriterAVI, against writing as many bytes to a file in 1 MiB blocks
//    (what dd does): once with the data on the disk at the end (fdatasync, the disk's rate), once
//    into the page cache only, from the export's own pictures (the writer's own cost beside plain
//    writes of the same memory).
// The MP4 pair is also given per second of processor time of all threads, which a busy machine
// disturbs less than the wall clock.
//
// Run: build/bin/media_encode_bench [--benchmark_filter=...]
// The summary at the end gives each writer's rate as a share of its baseline's.

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>
#include <media/KtMediaFileWriterMP4.h>

#include "TestMedia.h"

#include <codec/FFmpegHandles.h>
#include <encode/InputPicture.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "InterleavedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kstw::media;

namespace {

constexpr int kFrames = 300;
constexpr int kDistinctPictures = 25; // cycled: memory for 300 full-HD pictures is not needed
constexpr int kRate = 25;
constexpr int kSampleRate = 48000;
constexpr int kSamplesPerFrame = kSampleRate / kRate;
constexpr int kVideoBitRate = 8000000;
constexpr int kVideoMaxBitRate = 12000000;
constexpr int kAudioBitRate = 192000;

// Packed B,G,R pictures of a moving ramp with some detail, so that the encoder has work to do.
struct Pictures {
    int width, height;
    std::vector<std::vector<std::uint8_t>> frames;

    Pictures(int w, int h) : width(w), height(h) {
        for (int f = 0; f < kDistinctPictures; ++f) {
            std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * h * 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const mediatest::Rgb c = mediatest::PatternPixel(x / 4 + f, y / 4, f);
                    std::uint8_t* p = bgr.data() + (static_cast<std::size_t>(y) * w + x) * 3;
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                }
            frames.push_back(std::move(bgr));
        }
    }
    std::uint8_t* Frame(int f) { return frames[static_cast<std::size_t>(f % kDistinctPictures)].data(); }
};

Pictures& FullHD() {
    static Pictures pictures(1920, 1080);
    return pictures;
}
Pictures& Pal() {
    static Pictures pictures(720, 576);
    return pictures;
}

// The sound of the whole clip, interleaved 16-bit stereo.
const std::vector<std::uint8_t>& Sound() {
    static const std::vector<std::uint8_t> sound = [] {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(kFrames) * kSamplesPerFrame * 4);
        for (std::int64_t n = 0; n < static_cast<std::int64_t>(kFrames) * kSamplesPerFrame; ++n)
            for (int c = 0; c < 2; ++c) {
                const auto v = static_cast<std::uint16_t>(mediatest::PatternSample(n, c));
                bytes.push_back(static_cast<std::uint8_t>(v));
                bytes.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        return bytes;
    }();
    return sound;
}
std::uint8_t* SoundOfFrame(int f) {
    return const_cast<std::uint8_t*>(Sound().data()) + static_cast<std::size_t>(f) * kSamplesPerFrame * 4;
}

const mediatest::ScratchDir& Dir() {
    static const mediatest::ScratchDir dir;
    return dir;
}

bool SyncToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    return synced;
}

void Report(benchmark::State& state, std::uint64_t bytes) {
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- MP4 through our writer ----

void Mp4ThroughWriter(benchmark::State& state) {
    const auto path = Dir() / "ours.mp4";
    Pictures& pictures = FullHD();
    Sound();
    for (auto _ : state) {
        KtMediaFileWriterMP4 writer;
        KtEncoderH264 video;
        KtEncoderAAC audio;
        if (writer.Initialize(path.wstring(), KtMediaFileWriterMP4::CompatibilityDefault, 0) != 0 ||
            video.Initialize(KtEncoderH264::High, KtEncoderH264::Level4, KtEncoderH264::VariableBitrate,
                             kVideoBitRate, kVideoMaxBitRate, 1920, 1080, kRate, FieldsProgressive,
                             PixelAspectSquare) != 0 ||
            audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo, KtEncoderAAC::Rate48000,
                             KtEncoderAAC::Bitrate192k) != 0 ||
            writer.SetVideoEncoder(&video) != 0 || writer.SetAudioEncoder(&audio) != 0) {
            state.SkipWithError("the MP4 export cannot be set up");
            return;
        }
        for (int f = 0; f < kFrames; ++f)
            if (video.PushFrame(pictures.Frame(f), 1920 * 3, 1920, 1080, BGR) != 0 ||
                audio.PushSamples(SoundOfFrame(f), kSamplesPerFrame * 4) != 0) {
                state.SkipWithError("frame not taken");
                return;
            }
        if (video.Stop() != 0 || audio.Stop() != 0 || writer.Stop() != 0) {
            state.SkipWithError("the MP4 export did not finish");
            return;
        }
    }
    Report(state, std::filesystem::file_size(path));
}

// ---- MP4 through FFmpeg's libraries directly ----

struct DirectMp4 {
    AVFormatContext* output = nullptr;
    codec::CodecContextPtr video, audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    codec::FramePtr picture = codec::MakeFrame();
    codec::FramePtr sound = codec::MakeFrame();
    codec::PacketPtr packet = codec::MakePacket();
    // The encoders' own conversion, shared among threads as theirs is; a one-thread conversion
    // here would also read past the end of the caller's last row.
    encode::InputPicture converter;
    std::int64_t nextSample = 0;

    ~DirectMp4() {
        if (output != nullptr) {
            avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    bool Open(const std::filesystem::path& path) {
        if (avformat_alloc_output_context2(&output, nullptr, "mp4", nullptr) < 0)
            return false;
        // The settings of the H.264 encoder's High preset at level 4 with a variable rate.
        const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
        video.reset(avcodec_alloc_context3(x264));
        AVCodecContext& v = *video;
        v.width = 1920;
        v.height = 1080;
        v.pix_fmt = AV_PIX_FMT_YUV420P;
        v.framerate = AVRational{kRate, 1};
        v.time_base = AVRational{1, kRate};
        v.sample_aspect_ratio = AVRational{1, 1};
        v.level = 40;
        v.thread_count = 0;
        v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        v.colorspace = AVCOL_SPC_BT709;
        v.color_range = AVCOL_RANGE_MPEG;
        v.field_order = AV_FIELD_PROGRESSIVE;
        v.bit_rate = kVideoBitRate;
        v.rc_max_rate = kVideoMaxBitRate;
        v.rc_buffer_size = kVideoMaxBitRate;
        av_opt_set(v.priv_data, "preset", "medium", 0);
        av_opt_set(v.priv_data, "profile", "high", 0);
        av_opt_set(v.priv_data, "x264-params", "log=0", 0);
        if (avcodec_open2(&v, x264, nullptr) < 0)
            return false;

        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        audio.reset(avcodec_alloc_context3(aac));
        AVCodecContext& a = *audio;
        a.sample_fmt = AV_SAMPLE_FMT_FLTP;
        a.sample_rate = kSampleRate;
        av_channel_layout_default(&a.ch_layout, 2);
        a.bit_rate = kAudioBitRate;
        a.profile = FF_PROFILE_AAC_LOW;
        a.time_base = AVRational{1, kSampleRate};
        a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(&a, aac, nullptr) < 0)
            return false;

        videoStream = avformat_new_stream(output, nullptr);
        audioStream = avformat_new_stream(output, nullptr);
        if (videoStream == nullptr || audioStream == nullptr ||
            avcodec_parameters_from_context(videoStream->codecpar, &v) < 0 ||
            avcodec_parameters_from_context(audioStream->codecpar, &a) < 0)
            return false;
        videoStream->time_base = v.time_base;
        audioStream->time_base = a.time_base;

        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = 1920;
        picture->height = 1080;
        sound->format = AV_SAMPLE_FMT_FLTP;
        sound->nb_samples = a.frame_size;
        sound->sample_rate = kSampleRate;
        av_channel_layout_copy(&sound->ch_layout, &a.ch_layout);
        if (av_frame_get_buffer(picture.get(), 0) < 0 || av_frame_get_buffer(sound.get(), 0) < 0)
            return false;

        // The movie header is moved to the front by reading the file back by its name.
        const std::string url = "file:" + path.string();
        output->url = av_strdup(url.c_str());
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        const bool opened = avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                            avformat_write_header(output, &options) >= 0;
        av_dict_free(&options);
        return opened;
    }

    bool Drain(AVCodecContext* context, AVStream* stream) {
        for (;;) {
            const int got = avcodec_receive_packet(context, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            if (packet->duration == 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(output, packet.get()) < 0)
                return false;
        }
    }

    bool PushFrame(const std::uint8_t* bgr, std::int64_t pts) {
        if (av_frame_make_writable(picture.get()) < 0)
            return false;
        if (!converter.Convert(bgr, 1920 * 3, 1920, 1080, codec::PixelLayout::BGR, *picture))
            return false;
        picture->pts = pts;
        return avcodec_send_frame(video.get(), picture.get()) >= 0 && Drain(video.get(), videoStream);
    }

    // Interleaved 16-bit stereo into planar float frames of the encoder's size.
    bool PushSound(const std::uint8_t* bytes, int frames, bool last) {
        const int size = audio->frame_size;
        int held = static_cast<int>(nextSample % size);
        for (int i = 0; i < frames; ++i) {
            if (held == 0 && av_frame_make_writable(sound.get()) < 0)
                return false;
            for (int c = 0; c < 2; ++c) {
                const auto value = static_cast<std::int16_t>(
                    bytes[4 * i + 2 * c] | static_cast<unsigned>(bytes[4 * i + 2 * c + 1]) << 8);
                reinterpret_cast<float*>(sound->data[c])[held] = static_cast<float>(value) / 32768.0f;
            }
            ++nextSample;
            if (++held == size) {
                sound->nb_samples = size;
                sound->pts = nextSample - size;
                if (avcodec_send_frame(audio.get(), sound.get()) < 0 || !Drain(audio.get(), audioStream))
                    return false;
                held = 0;
            }
        }
        if (last && held > 0) {
            sound->nb_samples = held;
            sound->pts = nextSample - held;
            if (avcodec_send_frame(audio.get(), sound.get()) < 0 || !Drain(audio.get(), audioStream))
                return false;
        }
        return true;
    }

    bool Finish() {
        return avcodec_send_frame(video.get(), nullptr) >= 0 && Drain(video.get(), videoStream) &&
               avcodec_send_frame(audio.get(), nullptr) >= 0 && Drain(audio.get(), audioStream) &&
               av_write_trailer(output) >= 0 && avio_closep(&output->pb) >= 0;
    }
};

void Mp4Directly(benchmark::State& state) {
    const auto path = Dir() / "direct.mp4";
    Pictures& pictures = FullHD();
    Sound();
    for (auto _ : state) {
        DirectMp4 direct;
        if (!direct.Open(path)) {
            state.SkipWithError("FFmpeg cannot set up the MP4 export");
            return;
        }
        for (int f = 0; f < kFrames; ++f)
            if (!direct.PushFrame(pictures.Frame(f), f) ||
                !direct.PushSound(SoundOfFrame(f), kSamplesPerFrame, f == kFrames - 1)) {
                state.SkipWithError("frame not taken");
                return;
            }
        if (!direct.Finish()) {
            state.SkipWithError("the MP4 export did not finish");
            return;
        }
    }
    Report(state, std::filesystem::file_size(path));
}

// ---- AVI through our writer ----

enum class AviKind { DV, Uncompressed };

std::filesystem::path AviPath(AviKind kind) {
    return Dir() / (kind == AviKind::DV ? "ours-dv.avi" : "ours-raw.avi");
}

// One AVI export of the clip, on the disk when it returns if sync; false when any step failed.
bool WriteAvi(AviKind kind, bool sync) {
    Pictures& pictures = kind == AviKind::DV ? Pal() : FullHD();
    KtMediaFileWriterAVI writer;
    KtEncoderAVI_DV dv;
    KtEncoderAVI_Uncompressed raw;
    KtEncoderAVI_PCM pcm;
    KtAbstractVideoEncoder* video = kind == AviKind::DV ? static_cast<KtAbstractVideoEncoder*>(&dv) : &raw;
    if (writer.Initialize(AviPath(kind).wstring(), 0) != 0)
        return false;
    const int prepared = kind == AviKind::DV
                             ? dv.Initialize(&writer, KtEncoderAVI_DV::PAL, KtEncoderAVI_DV::Normal)
                             : raw.Initialize(&writer, 1920, 1080, kRate, KtEncoderAVI_Uncompressed::Depth24);
    if (prepared != 0 ||
        pcm.Initialize(&writer, KtEncoderAVI_PCM::Stereo, KtEncoderAVI_PCM::Rate48000) != 0 ||
        writer.SetVideoEncoder(video) != 0 || writer.SetAudioEncoder(&pcm) != 0)
        return false;
    for (int f = 0; f < kFrames; ++f)
        if (video->PushFrame(pictures.Frame(f), pictures.width * 3, pictures.width, pictures.height, BGR) !=
                0 ||
            pcm.PushSamples(SoundOfFrame(f), kSamplesPerFrame * 4) != 0)
            return false;
    return video->Stop() == 0 && pcm.Stop() == 0 && writer.Stop() == 0 &&
           (!sync || SyncToDisk(AviPath(kind)));
}

void AviThroughWriter(benchmark::State& state, AviKind kind, bool sync) {
    Sound();
    for (auto _ : state)
        if (!WriteAvi(kind, sync)) {
            state.SkipWithError("the AVI export failed");
            return;
        }
    Report(state, std::filesystem::file_size(AviPath(kind)));
}

// ---- as many bytes written in 1 MiB blocks ----

// The size of the file each AVI export writes, measured once.
std::uint64_t AviSize(AviKind kind) {
    static std::map<AviKind, std::uint64_t> sizes;
    if (sizes.count(kind) == 0)
        sizes[kind] = WriteAvi(kind, false) ? std::filesystem::file_size(AviPath(kind)) : 0;
    return sizes[kind];
}

// Writes as many bytes as the AVI export in 1 MiB blocks. Synced, from one block, as dd does: the
// disk's rate. Into the page cache, from the export's own pictures, so that both paths copy from
// memory of the same size and the difference is the writer's cost.
void SequentialWrite(benchmark::State& state, AviKind kind, bool sync) {
    const std::uint64_t size = AviSize(kind);
    if (size == 0) {
        state.SkipWithError("the AVI export failed");
        return;
    }
    const auto path = Dir() / "sequential.bin";
    Pictures& pictures = kind == AviKind::DV ? Pal() : FullHD();
    const std::size_t pictureBytes = static_cast<std::size_t>(pictures.width) * pictures.height * 3;
    std::vector<std::uint8_t> block(1 << 20, 0x5A);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::uint64_t left = size;
        std::uint64_t done = 0;
        bool ok = fd >= 0;
        while (ok && left > 0) {
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            const std::uint8_t* source = block.data();
            if (!sync) {
                const auto picture = static_cast<int>(done / pictureBytes);
                const auto within = static_cast<std::size_t>(done % pictureBytes);
                source = pictures.Frame(picture) + within;
                n = std::min(n, pictureBytes - within);
            }
            ok = ::write(fd, source, n) == static_cast<ssize_t>(n);
            left -= n;
            done += n;
        }
        ok = ok && (!sync || ::fdatasync(fd) == 0);
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("sequential write failed");
            return;
        }
    }
    Report(state, size);
}

// ---- the summary ----

class SummaryReporter : public benchsupport::FormReporter {
public:
    void Observe(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate)
                continue;
            auto& values = values_[run.aggregate_name][run.run_name.function_name];
            for (const char* counter : {"fps", "MB/s"})
                if (const auto value = run.counters.find(counter); value != run.counters.end())
                    values[counter] = value->second.value;
            // Processor time of every thread of the process, in seconds (the unit is milliseconds).
            values["cpu"] = run.GetAdjustedCPUTime() / 1000.0;
        }
    }

    void PrintSummary() const {
        // The same settings give files of about the same size.
        for (const char* name : {"ours.mp4", "direct.mp4"})
            if (std::filesystem::exists(Dir() / name))
                std::printf("%-10s %ju bytes\n", name,
                            static_cast<std::uintmax_t>(std::filesystem::file_size(Dir() / name)));
        struct Pair {
            const char* what;
            const char* ours;
            const char* baseline;
            const char* counter;
        } pairs[] = {
            {"MP4 1080p, wall clock", "MP4_1080p/Writer", "MP4_1080p/Direct", "fps"},
            {"AVI DV, to disk", "AVI_DV/Writer/Synced", "AVI_DV/SequentialWrite/Synced", "MB/s"},
            {"AVI DV, page cache", "AVI_DV/Writer/Cached", "AVI_DV/SequentialWrite/Cached", "MB/s"},
            {"AVI 1080p, to disk", "AVI_Uncompressed/Writer/Synced",
             "AVI_Uncompressed/SequentialWrite/Synced", "MB/s"},
            {"AVI 1080p, page cache", "AVI_Uncompressed/Writer/Cached",
             "AVI_Uncompressed/SequentialWrite/Cached", "MB/s"},
        };
        std::printf("\nWriter rate as a share of its baseline's\n");
        for (const Pair& p : pairs)
            for (const char* statistic : {"median", "max"}) {
                const double ours = Value(statistic, p.ours, p.counter);
                const double base = Value(statistic, p.baseline, p.counter);
                if (ours <= 0.0 || base <= 0.0) {
                    std::printf("  %-22s %-6s not measured\n", p.what, statistic);
                    continue;
                }
                std::printf("  %-22s %-6s ours %8.1f %-4s  baseline %8.1f %-4s  %6.1f %%  (ours %.1f fps)\n",
                            p.what, statistic == std::string("max") ? "best" : statistic, ours, p.counter,
                            base, p.counter, 100.0 * ours / base, Value(statistic, p.ours, "fps"));
            }
        // Frames per second of processor time: the median, and the best from the least time.
        for (const char* statistic : {"median", "min"}) {
            const double ours = Value(statistic, "MP4_1080p/Writer", "cpu");
            const double base = Value(statistic, "MP4_1080p/Direct", "cpu");
            if (ours <= 0.0 || base <= 0.0)
                continue;
            std::printf("  %-22s %-6s ours %8.1f fps   baseline %8.1f fps   %6.1f %%\n",
                        "MP4 1080p, CPU time", statistic == std::string("min") ? "best" : statistic,
                        kFrames / ours, kFrames / base, 100.0 * base / ours);
        }
    }

private:
    double Value(const std::string& statistic, const std::string& name, const std::string& counter) const {
        const auto table = values_.find(statistic);
        if (table == values_.end())
            return 0.0;
        const auto run = table->second.find(name);
        if (run == table->second.end())
            return 0.0;
        const auto value = run->second.find(counter);
        return value == run->second.end() ? 0.0 : value->second;
    }

    std::map<std::string, std::map<std::string, std::map<std::string, double>>> values_;
};

// Wall-clock rates (the encoders' threads work beside the caller) over several repetitions, which
// main interleaves at random so that a busy spell of the machine does not fall on one path only.
// Besides the median, the best repetition ("max" of the rates, "min" of the times): on a shared
// machine the least disturbed run is the closest to what each path costs. The processor time is
// that of the whole process, the encoders' threads included.
void Configure(benchmark::internal::Benchmark* benchmark, int repetitions) {
    benchmark->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ComputeStatistics("max",
                            [](const std::vector<double>& values) {
                                return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
                            })
        ->ComputeStatistics("min",
                            [](const std::vector<double>& values) {
                                return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
                            })
        ->ReportAggregatesOnly(true);
}

void Register() {
    Configure(benchmark::RegisterBenchmark("MP4_1080p/Direct", Mp4Directly), 9);
    Configure(benchmark::RegisterBenchmark("MP4_1080p/Writer", Mp4ThroughWriter), 9);
    for (const AviKind kind : {AviKind::DV, AviKind::Uncompressed})
        for (const bool sync : {true, false}) {
            const std::string name = std::string(kind == AviKind::DV ? "AVI_DV" : "AVI_Uncompressed");
            const std::string variant = sync ? "/Synced" : "/Cached";
            Configure(benchmark::RegisterBenchmark(
                          (name + "/Writer" + variant).c_str(),
                          [kind, sync](benchmark::State& state) { AviThroughWriter(state, kind, sync); }),
                      7);
            Configure(benchmark::RegisterBenchmark(
                          (name + "/SequentialWrite" + variant).c_str(),
                          [kind, sync](benchmark::State& state) { SequentialWrite(state, kind, sync); }),
                      7);
        }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchsupport::RunBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
