// SequenceAudioMixer::GetSamples for one video frame at 48 kHz with 1, 8 and 32 audio tracks of
// stereo 16-bit sources read directly, against a bare loop that sums the same number of blocks
// already in memory as stereo float and writes them back with saturation; and AudioMixer::Mix of
// one block (constant and ramped level) against the same loop for one block.

#include <vimra/AudioMixer.h>
#include <vimra/SequenceAudioMixer.h>

#include "InterleavedRuns.h"
#include "VimraTestSupport.h"

#include <project/AudioObject.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

namespace {

using namespace oxel;
namespace fs = std::filesystem;

// The byte sizes below follow from it: 1600 stereo 16-bit frames take 6400 bytes. It has to agree
// with the rate and the 30.0 that TimelineOf gives MakeProject.
constexpr int kFrames = 1600; // one video frame at 48 kHz and 30 fps
// At 30 fps this is 10 seconds, or 480000 samples, exactly the length of each WAV, so a clip ends
// where its file does.
constexpr int kVideoFrames = 300;

struct Timeline {
    project::ProjectPtr project;
    project::EditorSequencePtr sequence;
};

// The folder is created on the first call and stays after the run, so later runs find the WAVs
// already written.
fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "vimra_mix_bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// N tracks, each with one clip over its own 10-second stereo 16-bit WAV at 48 kHz.
const Timeline& TimelineOf(int tracks) {
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; the cache builds each timeline once. Map elements do not move, so
    // references already handed out survive later insertions.
    static std::map<int, Timeline> timelines;
    auto found = timelines.find(tracks);
    if (found != timelines.end())
        return found->second;
    Timeline timeline;
    timeline.project = vimratest::MakeProject(project::SampleRate_48000, 30.0, kVideoFrames);
    timeline.sequence = timeline.project->Sequence();
    for (int t = 0; t < tracks; ++t) {
        const fs::path file = Folder() / ("track" + std::to_string(t) + ".wav");
        // Files are named by track number alone and shared by the 1, 8 and 32 track timelines.
        // After changing the waveform or length, delete the old files, or they are used again.
        if (!fs::exists(file))
            vimratest::WriteWav(file, 48000, 2, 16, 48000 * 10, [t](std::int64_t f, int c) {
                return static_cast<int>(std::lround(8000.0 * std::sin(0.001 * (f + 37 * t) + c)));
            });
        auto asset = vimratest::AddMedia(timeline.project, file);
        // The sequence already has one audio track, which takes the first clip; adding tracks only
        // for t > 0 keeps the total at the requested count.
        project::AudioTrackPtr track = t == 0 ? timeline.sequence->AudioTracks()[0]
                                              : project::AudioTrack::Create(timeline.sequence, L"Audio");
        if (t > 0)
            timeline.sequence->AddAudioTrack(track);
        auto clip = project::AudioObject::Create(asset, timeline.sequence);
        clip->SetEndFrame(kVideoFrames);
        clip->SetLevels(-3.0f);
        track->Objects().Insert(clip, 0);
    }
    return timelines[tracks] = timeline;
}

void BM_SequenceFrame(benchmark::State& state) {
    const Timeline& timeline = TimelineOf(static_cast<int>(state.range(0)));
    std::vector<unsigned char> out(kFrames * 4);
    int frame = 0;
    for (auto _ : state) {
        // The start position is in samples: the last frame, 299, starts at 478400 and ends at
        // 480000, the timeline's end. The wrap to frame 0 below keeps reads inside the clips.
        const int result = vimra::SequenceAudioMixer::GetSamples(
            timeline.project, timeline.sequence, std::int64_t{frame} * kFrames, kFrames, out.data(),
            static_cast<int>(out.size()), 0, 0);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out.data());
        frame = (frame + 1) % kVideoFrames;
    }
}

// The same number of blocks, already decoded to stereo float, summed and written back saturated.
void BareSum(const std::vector<std::vector<float>>& blocks, std::vector<std::int16_t>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        float sum = 0;
        for (const auto& block : blocks)
            sum += block[i];
        // Eight blocks can sum to 64000 in magnitude; converting that to 16 bits without the clamp
        // would be undefined.
        out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
    }
}

std::vector<std::vector<float>> FloatBlocks(int count) {
    // The fixed seed gives every run the same input.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-8000, 8000);
    std::vector<std::vector<float>> blocks(static_cast<std::size_t>(count), std::vector<float>(kFrames * 2));
    for (auto& block : blocks)
        for (float& s : block)
            s = sample(random);
    return blocks;
}

void BM_BareLoop(benchmark::State& state) {
    const auto blocks = FloatBlocks(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> out(kFrames * 2);
    for (auto _ : state) {
        BareSum(blocks, out);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written samples as observed, so the stores stay in the
        // loop.
        benchmark::ClobberMemory();
    }
}

std::vector<unsigned char> Int16Block() {
    std::vector<unsigned char> block(kFrames * 4);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> sample(-8000, 8000);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(sample(random));
        std::memcpy(block.data() + i, &s, 2);
    }
    return block;
}

void BM_Mix(benchmark::State& state) {
    const bool ramp = state.range(0) != 0;
    const auto source = Int16Block();
    // Starts equal to the source, as both use one seed, and carries over between iterations, so no
    // refill is timed.
    std::vector<unsigned char> dst = Int16Block();
    for (auto _ : state) {
        vimra::AudioMixer::Mix(dst.data(), kFrames * 4, source.data(), kFrames * 4, kFrames, -3.0f,
                               ramp ? -9.0f : -3.0f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SequenceFrame)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
// The counts match BM_SequenceFrame's so the rows compare directly; the row for 1 is also the
// baseline for BM_Mix.
BENCHMARK(BM_BareLoop)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix)->ArgName("ramp")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
