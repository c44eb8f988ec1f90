// The tracking worker's reads of a long-GOP H.264 file (made by Debian's ffmpeg) while a viewer
// shows each frame it reported, as the shot's panes do during a pass: the worker reads frame f + 1
// while the viewer reads frame f from the asset's shared stream. The baseline reads the same frames
// twice in order through two decoders of their own, the least that both readers need; the ratio
// of the times is what reading beside the viewer costs the pass.

#include "tracking/MediaStreamFrameSource.h"

#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <ToolMedia.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace oxel::project;

namespace {
constexpr int kFrames = 90, kGop = 250, kWidth = 640, kHeight = 360;
constexpr double kRate = 25.0;

const std::filesystem::path& Clip() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("lorvex-bench-tracking-" + std::to_string(::getpid()) + ".mp4");
        mediatest::WriteGopClip(file, "mp4", "libx264", kFrames, kGop, kWidth, kHeight);
        return file;
    }();
    return path;
}

struct ClipAsset {
    ProjectPtr project = Project::Create(nullptr);
    MediaAssetPtr media = project->Media().CreateMediaAsset(Clip().wstring());
    MediaVideoStreamPtr stream = media ? media->VideoStream() : nullptr;
};

int Read(const MediaVideoStream& stream, int frame, std::vector<std::uint8_t>& buffer) {
    int written = 0;
    return stream.GetFrame(kRate, frame, kstw::media::FourChannels, buffer.data(),
                           static_cast<int>(buffer.size()), &written, 0);
}

void BM_TrackerReadsBesideTheViewer(benchmark::State& state) {
    ClipAsset clip;
    if (!clip.stream) {
        state.SkipWithError("the clip could not be read");
        return;
    }
    std::vector<std::uint8_t> worker(
        static_cast<std::size_t>(clip.stream->FrameBufferSize(kstw::media::FourChannels)));
    std::vector<std::uint8_t> viewer(worker.size());
    for (auto _ : state) {
        // A pass opens its frames anew, as each start does.
        MediaStreamFrameSource frames(clip.stream);
        for (int f = 0; f < kFrames; ++f) {
            if (frames.GetFrame(kRate, f, worker.data(), static_cast<int>(worker.size())) != 0 ||
                (f > 0 && Read(*clip.stream, f - 1, viewer) != 0)) {
                state.SkipWithError("a frame could not be read");
                return;
            }
        }
    }
    state.counters["frames"] =
        benchmark::Counter(2.0 * kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BaselineReadsBesideTheViewer(benchmark::State& state) {
    ClipAsset clip;
    if (!clip.stream) {
        state.SkipWithError("the clip could not be read");
        return;
    }
    std::vector<std::uint8_t> worker(
        static_cast<std::size_t>(clip.stream->FrameBufferSize(kstw::media::FourChannels)));
    std::vector<std::uint8_t> viewer(worker.size());
    for (auto _ : state) {
        const MediaVideoStreamPtr one = clip.stream->OwnReader(), two = clip.stream->OwnReader();
        for (int f = 0; f < kFrames; ++f) {
            if (Read(*one, f, worker) != 0 || (f > 0 && Read(*two, f - 1, viewer) != 0)) {
                state.SkipWithError("a frame could not be read");
                return;
            }
        }
    }
    state.counters["frames"] =
        benchmark::Counter(2.0 * kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(BM_TrackerReadsBesideTheViewer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineReadsBesideTheViewer)->Unit(benchmark::kMillisecond)->UseRealTime();
