// Frames per second of decoding a clip through our readers and through FFmpeg's libraries used
// directly, on the same file in one run: a 1080p H.264 MP4 (the codec-SDK reader) and a DV AVI
// (the AVI reader), each single-threaded and with the decoder's own threads. Both paths deliver
// every frame as packed B,G,R rows into a caller's buffer with the same conversion, so they do the
// same work.
//
// Run: build/bin/media_decode_bench [--benchmark_filter=...]
// The summary at the end gives each reader's rate as a share of the direct rate.

#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "TestMedia.h"

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>

#include "InterleavedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

constexpr int kH264Frames = 125; // 5 s at 25 frames per second
constexpr int kDVFrames = 125;

struct Clips {
    mediatest::ScratchDir dir;
    std::filesystem::path h264;
    std::filesystem::path dv;

    Clips() {
        h264 = dir / "clip1080.mp4";
        dv = dir / "clip-dv.avi";
        mediatest::VideoFixture video;
        video.codec = "libx264";
        video.width = 1920;
        video.height = 1080;
        video.frames = kH264Frames;
        mediatest::WriteMovie(h264, {"mp4", video, std::nullopt});
        mediatest::WriteDvAvi(dv, kDVFrames, true, true);
    }
};

const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

std::wstring Wide(const std::filesystem::path& path) {
    return path.wstring();
}

// ---- through our readers ----

void DecodeThroughReader(benchmark::State& state, const std::filesystem::path& path, int frames, int threads,
                         const char* what) {
    codec::SetDecoderThreads(threads);
    KtAbstractMediaFile* file = nullptr;
    const int created = KtMediaFileCreate(Wide(path).c_str(), &file);
    if (created != kMediaOk) {
        state.SkipWithError(
            ("skipped: " + std::string(what) + " reader not created, code " + std::to_string(created))
                .c_str());
        return;
    }
    std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> owner(file, KtMediaFileRelease);
    file->Open();
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
    std::vector<std::uint8_t> buffer(video ? static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels))
                                           : 0);
    if (file->Status() != kMediaOk || !video || video->FrameCount() < frames ||
        video->GetFrame(0, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0) !=
            kMediaOk) {
        state.SkipWithError(("skipped: the " + std::string(what) +
                             " reader cannot read this file yet (status " + std::to_string(file->Status()) +
                             ")")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        for (int n = 0; n < frames; ++n) {
            if (video->GetFrame(n, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr,
                                0) != kMediaOk) {
                state.SkipWithError("frame not read");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- directly through FFmpeg ----

struct Direct {
    codec::FormatContextPtr format;
    codec::CodecContextPtr decoder;
    codec::SwsPtr scaler;
    codec::PacketPtr packet = codec::MakePacket();
    codec::FramePtr frame = codec::MakeFrame();
    int stream = -1;

    bool Open(const std::filesystem::path& path, int threads) {
        format = codec::OpenLocalInput(path.string());
        if (!format || !packet || !frame || avformat_find_stream_info(format.get(), nullptr) < 0)
            return false;
        const AVCodec* found = nullptr;
        stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &found, 0);
        if (stream < 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        decoder.reset(avcodec_alloc_context3(found));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0)
            return false;
        decoder->pkt_timebase = format->streams[stream]->time_base;
        decoder->thread_count = threads;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        return avcodec_open2(decoder.get(), found, nullptr) >= 0;
    }

    // Converts as the reader does: packed B,G,R with the picture's matrix.
    void Convert(std::uint8_t* out, int width, int height) {
        SwsContext* previous = scaler.get();
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), width, height,
                                          AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (scaler.get() != previous) {
            const int colorspace = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(colorspace),
                                     frame->color_range == AVCOL_RANGE_JPEG,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        std::uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
        const int strides[4] = {3 * width, 0, 0, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    }

    // Decodes the whole clip from its start; returns the frames converted.
    int DecodeAll(std::vector<std::uint8_t>& buffer, int width, int height) {
        av_seek_frame(format.get(), stream, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.get());
        int frames = 0;
        bool ended = false;
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0) {
                Convert(buffer.data(), width, height);
                av_frame_unref(frame.get());
                ++frames;
                continue;
            }
            if (received != AVERROR(EAGAIN) || ended)
                return frames;
            if (av_read_frame(format.get(), packet.get()) < 0) {
                ended = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }
};

void DecodeDirectly(benchmark::State& state, const std::filesystem::path& path, int frames, int threads) {
    Direct direct;
    if (!direct.Open(path, threads)) {
        state.SkipWithError("FFmpeg cannot open the clip");
        return;
    }
    const int width = direct.decoder->width;
    const int height = direct.decoder->height;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * height * 3);
    for (auto _ : state) {
        if (direct.DecodeAll(buffer, width, height) != frames) {
            state.SkipWithError("wrong frame count");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the summary ----

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                errors_[run.run_name.function_name] = run.error_message;
            } else if (run.run_type == Run::RT_Aggregate &&
                       (run.aggregate_name == "median" || run.aggregate_name == "max")) {
                const auto fps = run.counters.find("fps");
                if (fps != run.counters.end())
                    fps_[run.aggregate_name][run.run_name.function_name] = fps->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        std::printf("\nReader rate as a share of the direct rate (goal: at least 95 %%)\n");
        for (const char* clip : {"H264_1080p_MP4", "DV_PAL_AVI"}) {
            for (const char* threads : {"SingleThread", "DecoderThreads"}) {
                const std::string reader = std::string(clip) + "/Reader/" + threads;
                const std::string direct = std::string(clip) + "/Direct/" + threads;
                if (const auto error = errors_.find(reader); error != errors_.end()) {
                    std::printf("  %-15s %-15s %s\n", clip, threads, error->second.c_str());
                    continue;
                }
                for (const char* statistic : {"median", "max"}) {
                    const double r = Rate(statistic, reader);
                    const double d = Rate(statistic, direct);
                    if (r <= 0.0 || d <= 0.0) {
                        std::printf("  %-15s %-15s %-6s not measured\n", clip, threads, statistic);
                        continue;
                    }
                    const double share = 100.0 * r / d;
                    std::printf("  %-15s %-15s %-6s reader %7.1f fps  direct %7.1f fps  %6.1f %%  %s\n", clip,
                                threads, statistic == std::string("max") ? "best" : statistic, r, d, share,
                                share >= 95.0 ? "within 5 %" : "SLOWER THAN 5 %");
                }
            }
        }
    }

private:
    double Rate(const std::string& statistic, const std::string& name) const {
        const auto table = fps_.find(statistic);
        if (table == fps_.end())
            return 0.0;
        const auto rate = table->second.find(name);
        return rate == table->second.end() ? 0.0 : rate->second;
    }

    std::map<std::string, std::map<std::string, double>> fps_;
    std::map<std::string, std::string> errors_;
};

// Wall-clock rates (the decoder's threads work beside the caller) over several repetitions, which
// main interleaves at random so that a busy spell of the machine does not fall on one path only.
// Besides the median, the best repetition: on a shared machine the least disturbed run is the
// closest to what each path costs.
void Configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(11)
        ->ComputeStatistics("max",
                            [](const std::vector<double>& values) {
                                return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
                            })
        ->ReportAggregatesOnly(true);
}

void Register() {
    struct Setting {
        const char* name;
        int threads;
    } settings[] = {{"SingleThread", 1}, {"DecoderThreads", 0}};
    for (const Setting& s : settings) {
        const int threads = s.threads;
        // Direct first, reader second, for each clip and setting: the pairs run back to back.
        Configure(benchmark::RegisterBenchmark(
            (std::string("H264_1080p_MP4/Direct/") + s.name).c_str(), [threads](benchmark::State& state) {
                DecodeDirectly(state, TheClips().h264, kH264Frames, threads);
            }));
        Configure(benchmark::RegisterBenchmark(
            (std::string("H264_1080p_MP4/Reader/") + s.name).c_str(), [threads](benchmark::State& state) {
                DecodeThroughReader(state, TheClips().h264, kH264Frames, threads, "codec-SDK");
            }));
        Configure(benchmark::RegisterBenchmark((std::string("DV_PAL_AVI/Direct/") + s.name).c_str(),
                                               [threads](benchmark::State& state) {
                                                   DecodeDirectly(state, TheClips().dv, kDVFrames, threads);
                                               }));
        Configure(benchmark::RegisterBenchmark(
            (std::string("DV_PAL_AVI/Reader/") + s.name).c_str(), [threads](benchmark::State& state) {
                DecodeThroughReader(state, TheClips().dv, kDVFrames, threads, "AVI");
            }));
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    TheClips();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
