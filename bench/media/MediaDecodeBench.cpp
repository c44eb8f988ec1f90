// Decoding through our readers against FFmpeg's libraries used directly, on the same files in one
// run, each path delivering packed B,G,R rows into a caller's buffer with the same conversion:
//  - sequential decode of a 1080p H.264 MP4 (the codec-SDK reader) and of a DV AVI (the AVI
//    reader), single-threaded and with the decoder's own threads: frames per second;
//  - a scrub: 50 random frames of a 1080p H.264 clip with a key frame every 250 frames, each asked
//    of the reader where the previous one left it, against FFmpeg seeking to the key frame before
//    the frame and decoding to it;
//  - stepping one frame forward through the reader against one frame of a sequential decode.
// The clips are written by Debian's ffmpeg where it is installed (x264's defaults), else by the
// media tests' writer.
//
// Run: build/bin/media_decode_bench [--benchmark_filter=...]
// The summary at the end gives each ratio against its goal.

#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "TestMedia.h"
#include "ToolMedia.h"

#include <codec/Decoder.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureReader.h>

#include "DirectDecode.h"
#include "InterleavedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kstw::media;

namespace {

constexpr int kClipFrames = 500; // 20 s at 25 frames per second
constexpr int kGop = 250;
constexpr int kSequentialFrames = 125;
constexpr int kDVFrames = 125;
constexpr int kScrubRequests = 50;
constexpr int kSteps = 60;
constexpr int kStepFrom = 100;
constexpr int kScrubRepetitions = 3;
constexpr int kStepRepetitions = 5;
// Long enough for a decoder's threads to finish the pictures they have started.
constexpr std::chrono::milliseconds kSettle{40};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

struct Clips {
    mediatest::ScratchDir dir;
    std::filesystem::path h264;
    std::filesystem::path dv;

    Clips() {
        h264 = dir / "gop250-1080p.mp4";
        dv = dir / "clip-dv.avi";
        mediatest::WriteGopClip(h264, "mp4", "libx264", kClipFrames, kGop, 1920, 1080);
        mediatest::WriteDvAvi(dv, kDVFrames, true, true);
    }
};

const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

// ---- through our readers ----

struct ReaderClip {
    std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file{nullptr, KtMediaFileRelease};
    std::shared_ptr<KtAbstractVideoStream> video;
    std::vector<std::uint8_t> buffer;
    std::string error;

    ReaderClip(const std::filesystem::path& path, int threads, int frames) {
        codec::SetDecoderThreads(threads);
        KtAbstractMediaFile* created = nullptr;
        const int result = KtMediaFileCreate(path.wstring().c_str(), &created);
        if (result != kMediaOk) {
            error = "reader not created, code " + std::to_string(result);
            return;
        }
        file.reset(created);
        file->Open();
        video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        if (file->Status() != kMediaOk || !video || video->FrameCount() < frames) {
            error = "the reader cannot read this file (status " + std::to_string(file->Status()) + ")";
            video.reset();
            return;
        }
        buffer.resize(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
    }

    bool Read(int frame) {
        return video->GetFrame(frame, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr,
                               0) == kMediaOk;
    }
};

void DecodeThroughReader(benchmark::State& state, const std::filesystem::path& path, int frames,
                         int threads) {
    ReaderClip clip(path, threads, frames);
    if (!clip.video || !clip.Read(0)) {
        state.SkipWithError(("skipped: " + clip.error).c_str());
        return;
    }
    for (auto _ : state) {
        for (int n = 0; n < frames; ++n) {
            if (!clip.Read(n)) {
                state.SkipWithError("frame not read");
                return;
            }
        }
        benchmark::DoNotOptimize(clip.buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- directly through FFmpeg ----

using Direct = benchsupport::DirectDecoder;

void DecodeDirectly(benchmark::State& state, const std::filesystem::path& path, int frames, int threads) {
    Direct direct;
    if (!direct.Open(path, threads)) {
        state.SkipWithError("FFmpeg cannot open the clip");
        return;
    }
    for (auto _ : state) {
        if (direct.DecodeFirst(frames) != frames) {
            state.SkipWithError("wrong frame count");
            return;
        }
        benchmark::DoNotOptimize(direct.buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- scrubbing and stepping, request by request against the direct way ----

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0
                          : values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

void SetRatios(benchmark::State& state, const std::vector<double>& ratios) {
    state.counters["median_ratio"] = Median(ratios);
    state.counters["worst_ratio"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
}

// The ratio of the two ways for each request: the median of its repetitions on each way.
std::vector<double> RatiosOfMedians(const std::vector<std::vector<double>>& reader,
                                    const std::vector<std::vector<double>>& bare) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < reader.size(); ++i)
        ratios.push_back(Median(reader[i]) / Median(bare[i]));
    return ratios;
}

void Scrub(benchmark::State& state) {
    const std::filesystem::path& path = TheClips().h264;
    ReaderClip clip(path, 0, kClipFrames);
    Direct direct;
    if (!clip.video || !direct.Open(path, 0) || !clip.Read(0) || !direct.SeekAndDecodeTo(0)) {
        state.SkipWithError(("skipped: " + clip.error).c_str());
        return;
    }
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pick(0, kClipFrames - 1);
    std::vector<int> frames(kScrubRequests);
    for (int& frame : frames)
        frame = pick(random);
    // The same requests in each repetition: the reader answers each from where the one before left
    // it, the same way every time.
    std::vector<std::vector<double>> reader(kScrubRequests), bare(kScrubRequests);
    std::vector<int> readerPictures(kScrubRequests), directPictures(kScrubRequests);
    for (auto _ : state) {
        for (int repetition = 0; repetition < kScrubRepetitions; ++repetition) {
            for (int i = 0; i < kScrubRequests; ++i) {
                const int frame = frames[static_cast<std::size_t>(i)];
                // Alternately first, so that neither way always finds the file in the cache.
                for (int pass = 0; pass < 2; ++pass) {
                    const bool ours = pass == (i + repetition) % 2;
                    const int readerBefore = codec::PictureReaderTotals().decoded;
                    const int directBefore = direct.decoded;
                    const auto start = Clock::now();
                    const bool ok = ours ? clip.Read(frame) : direct.SeekAndDecodeTo(frame);
                    (ours ? reader : bare)[static_cast<std::size_t>(i)].push_back(
                        Seconds(Clock::now() - start));
                    if (repetition == 0)
                        (ours ? readerPictures : directPictures)[static_cast<std::size_t>(i)] =
                            ours ? codec::PictureReaderTotals().decoded - readerBefore
                                 : direct.decoded - directBefore;
                    if (!ok) {
                        state.SkipWithError(("frame " + std::to_string(frame) + " not read").c_str());
                        return;
                    }
                    // The decoder's threads finish what they read ahead before the other way starts.
                    std::this_thread::sleep_for(kSettle);
                }
                if (clip.buffer != direct.buffer) {
                    state.SkipWithError(
                        ("frame " + std::to_string(frame) + " differs from FFmpeg's").c_str());
                    return;
                }
            }
        }
    }
    const std::vector<double> ratios = RatiosOfMedians(reader, bare);
    SetRatios(state, ratios);
    const auto worst =
        static_cast<std::size_t>(std::max_element(ratios.begin(), ratios.end()) - ratios.begin());
    state.counters["worst_frame"] = frames[worst];
    state.counters["worst_reader_pictures"] = readerPictures[worst];
    state.counters["worst_direct_pictures"] = directPictures[worst];
    // The work itself, free of the machine's noise: the pictures each way decoded for the requests,
    // and the largest share of the direct way's that the reader decoded for one request.
    double most = 0.0;
    for (int i = 0; i < kScrubRequests; ++i)
        most = std::max(most, static_cast<double>(readerPictures[static_cast<std::size_t>(i)]) /
                                  std::max(directPictures[static_cast<std::size_t>(i)], 1));
    state.counters["reader_pictures"] = std::accumulate(readerPictures.begin(), readerPictures.end(), 0);
    state.counters["direct_pictures"] = std::accumulate(directPictures.begin(), directPictures.end(), 0);
    state.counters["worst_picture_ratio"] = most;
}

void Step(benchmark::State& state) {
    const std::filesystem::path& path = TheClips().h264;
    ReaderClip clip(path, 0, kClipFrames);
    Direct direct;
    if (!clip.video || !direct.Open(path, 0)) {
        state.SkipWithError(("skipped: " + clip.error).c_str());
        return;
    }
    std::vector<std::vector<double>> reader(kSteps), bare(kSteps);
    // Each way steps on its own, the other idle, alternately first: a step's time depends on how far
    // the decoder's threads have got, which a second decoder at work beside it would change.
    auto stepReader = [&]() {
        if (!clip.Read(kStepFrom))
            return false;
        std::this_thread::sleep_for(kSettle);
        for (int step = 0; step < kSteps; ++step) {
            const auto start = Clock::now();
            if (!clip.Read(kStepFrom + 1 + step))
                return false;
            reader[static_cast<std::size_t>(step)].push_back(Seconds(Clock::now() - start));
        }
        return true;
    };
    auto stepDirect = [&]() {
        if (!direct.SeekAndDecodeTo(kStepFrom))
            return false;
        std::this_thread::sleep_for(kSettle);
        for (int step = 0; step < kSteps; ++step) {
            const auto start = Clock::now();
            if (!direct.NextPicture() || !direct.Convert())
                return false;
            bare[static_cast<std::size_t>(step)].push_back(Seconds(Clock::now() - start));
        }
        return true;
    };
    for (auto _ : state) {
        for (int repetition = 0; repetition < kStepRepetitions; ++repetition) {
            const bool ok = repetition % 2 == 0 ? stepReader() && stepDirect() : stepDirect() && stepReader();
            if (!ok || clip.buffer != direct.buffer) {
                state.SkipWithError("a step failed or gave another picture than FFmpeg's");
                return;
            }
            std::this_thread::sleep_for(kSettle);
        }
    }
    // Over all steps of all repetitions: the typical step, and the slow ones.
    std::vector<double> readerSteps, directSteps;
    for (int step = 0; step < kSteps; ++step) {
        readerSteps.insert(readerSteps.end(), reader[static_cast<std::size_t>(step)].begin(),
                           reader[static_cast<std::size_t>(step)].end());
        directSteps.insert(directSteps.end(), bare[static_cast<std::size_t>(step)].begin(),
                           bare[static_cast<std::size_t>(step)].end());
    }
    state.counters["median_ratio"] = Median(readerSteps) / Median(directSteps);
    state.counters["p90_ratio"] = Percentile(readerSteps, 0.9) / Percentile(directSteps, 0.9);
}

// ---- the summary ----

class SummaryReporter : public benchsupport::FormReporter {
public:
    void Observe(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                errors_[name] = run.error_message;
                continue;
            }
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const std::string statistic = aggregate ? run.aggregate_name : "single";
            for (const auto& [counter, value] : run.counters)
                values_[statistic][name + "#" + counter] = value.value;
        }
    }

    void PrintSummary() const {
        std::printf("\nSequential decode: reader rate / direct rate (goal: at least 0.95)\n");
        for (const char* clip : {"H264_1080p_MP4", "DV_PAL_AVI"}) {
            for (const char* threads : {"SingleThread", "DecoderThreads"}) {
                const std::string reader = std::string(clip) + "/Reader/" + threads;
                const std::string direct = std::string(clip) + "/Direct/" + threads;
                if (const auto error = errors_.find(reader); error != errors_.end()) {
                    std::printf("  %-15s %-15s %s\n", clip, threads, error->second.c_str());
                    continue;
                }
                for (const char* statistic : {"median", "max"}) {
                    const double r = Value(statistic, reader + "#fps");
                    const double d = Value(statistic, direct + "#fps");
                    if (r <= 0.0 || d <= 0.0) {
                        std::printf("  %-15s %-15s %-6s not measured\n", clip, threads, statistic);
                        continue;
                    }
                    std::printf("  %-15s %-15s %-6s reader %7.1f fps  direct %7.1f fps  ratio %5.2f  %s\n",
                                clip, threads, statistic == std::string("max") ? "best" : statistic, r, d,
                                r / d, r / d >= 0.95 ? "meets the goal" : "BELOW THE GOAL");
                }
            }
        }
        PrintRatios(
            "Scrub",
            "Scrub: 50 random frames, reader / FFmpeg seeking to the key frame and decoding to the frame",
            1.2);
        if (errors_.find("Scrub") == errors_.end())
            std::printf("  pictures decoded for the 50 requests: reader %.0f, FFmpeg directly %.0f; for one "
                        "request at "
                        "most %.2f times FFmpeg's\n",
                        Value("single", "Scrub#reader_pictures"), Value("single", "Scrub#direct_pictures"),
                        Value("single", "Scrub#worst_picture_ratio"));
        if (errors_.find("Scrub") == errors_.end())
            std::printf(
                "  the request of the worst ratio: frame %.0f, reader %.0f pictures, FFmpeg directly %.0f\n",
                Value("single", "Scrub#worst_frame"), Value("single", "Scrub#worst_reader_pictures"),
                Value("single", "Scrub#worst_direct_pictures"));
        std::printf(
            "\nOne frame forward: reader step / one frame of a sequential decode (goal: at most 1.50)\n");
        if (const auto error = errors_.find("Step"); error != errors_.end()) {
            std::printf("  %s\n", error->second.c_str());
        } else {
            const double median = Value("single", "Step#median_ratio");
            std::printf("  median step  %5.2f  %s\n", median,
                        median <= 1.5 ? "meets the goal" : "ABOVE THE GOAL");
            std::printf("  slowest tenth of the steps %5.2f\n", Value("single", "Step#p90_ratio"));
        }
    }

private:
    void PrintRatios(const std::string& name, const char* title, double goal) const {
        std::printf("\n%s (goal: at most %.2f)\n", title, goal);
        if (const auto error = errors_.find(name); error != errors_.end()) {
            std::printf("  %s\n", error->second.c_str());
            return;
        }
        const double median = Value("single", name + "#median_ratio");
        const double worst = Value("single", name + "#worst_ratio");
        std::printf("  median ratio %5.2f  %s\n", median,
                    median <= goal ? "meets the goal" : "ABOVE THE GOAL");
        std::printf("  worst ratio  %5.2f  %s\n", worst, worst <= goal ? "meets the goal" : "ABOVE THE GOAL");
    }

    double Value(const std::string& statistic, const std::string& key) const {
        const auto table = values_.find(statistic);
        if (table == values_.end())
            return 0.0;
        const auto value = table->second.find(key);
        return value == table->second.end() ? 0.0 : value->second;
    }

    std::map<std::string, std::map<std::string, double>> values_;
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
                DecodeDirectly(state, TheClips().h264, kSequentialFrames, threads);
            }));
        Configure(benchmark::RegisterBenchmark(
            (std::string("H264_1080p_MP4/Reader/") + s.name).c_str(), [threads](benchmark::State& state) {
                DecodeThroughReader(state, TheClips().h264, kSequentialFrames, threads);
            }));
        Configure(benchmark::RegisterBenchmark((std::string("DV_PAL_AVI/Direct/") + s.name).c_str(),
                                               [threads](benchmark::State& state) {
                                                   DecodeDirectly(state, TheClips().dv, kDVFrames, threads);
                                               }));
        Configure(benchmark::RegisterBenchmark(
            (std::string("DV_PAL_AVI/Reader/") + s.name).c_str(), [threads](benchmark::State& state) {
                DecodeThroughReader(state, TheClips().dv, kDVFrames, threads);
            }));
    }
    // Each pairs the two ways request by request, over repetitions of all the requests.
    benchmark::RegisterBenchmark("Scrub", Scrub)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Step", Step)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    Register();
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    TheClips();
    SummaryReporter reporter;
    benchsupport::RunBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
