// The prefetcher's margin at real-time playback: a sequence with a clip of its own media asset
// starting every 2 s is played at 25 fps (a frame every 40 ms reported to SetCurrentFrame) with the
// default 2-second window, through stand-in streams whose reads take 20 ms. For each clip it prints
// how many frames before the clip's start its first picture was read; every clip must be read at
// least 25 frames ahead (the exit status is 1 otherwise).
// Run: build/bin/bench_prefetch [clips] (10 by default: about 20 s).

#include <prefetch/SequencePrefetcher.h>

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace oxel::project;
using namespace oxel::glaro::lib;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<int> playhead{0};

// Takes 20 ms per read and remembers the playhead when its first read came.
class SlowStream : public VideoFrameSource {
public:
    std::int32_t Width() const override { return 1920; }
    std::int32_t Height() const override { return 1080; }
    std::int32_t FrameCount(double) const override { return 1000; }
    std::int32_t PixelBitCount() const override { return 24; }
    int GetFrame(double, int, int, int, boost::shared_array<std::uint8_t>&, unsigned&,
                 const boost::shared_array<std::uint8_t>&, unsigned, int* width, int* height,
                 int) const override {
        const int at = playhead.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int expected = -1;
        firstRead.compare_exchange_strong(expected, at);
        *width = 1920;
        *height = 1080;
        return 0;
    }
    mutable std::atomic<int> firstRead{-1};
};

} // namespace

int main(int argc, char** argv) {
    const int clips = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    constexpr int kClipFrames = 50;
    auto project = std::make_shared<Project>();
    auto sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, clips * kClipFrames);
    sequence->Settings().SetFrameRate(25.0);
    project->SetSequence(sequence);
    const VideoTrackPtr track = sequence->VideoTracks()[0];
    std::map<kcore::KtID, std::shared_ptr<SlowStream>> streams;
    std::vector<std::pair<int, std::shared_ptr<SlowStream>>> starts;
    for (int i = 0; i < clips; ++i) {
        // Media assets whose files are not there: the reads go to the stand-ins anyway.
        auto asset = project->Media().CreateMediaAsset(L"/nonexistent/clip" + std::to_wstring(i) + L".avi");
        project->Assets().AddAsset(asset);
        auto clip = VisualObject::Create(asset, sequence);
        track->Objects().Insert(clip, i * kClipFrames);
        clip->SetEndFrame((i + 1) * kClipFrames);
        streams[asset->ID()] = std::make_shared<SlowStream>();
        starts.emplace_back(i * kClipFrames, streams[asset->ID()]);
    }

    SequencePrefetcher prefetcher(
        [project] { return project; }, L"",
        [&](const AssetPtr& asset) -> VideoFrameSourcePtr { return streams.at(asset->ID()); });
    const auto begin = Clock::now();
    for (int frame = 0; frame < clips * kClipFrames; ++frame) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(40 * frame));
        playhead = frame;
        prefetcher.SetCurrentFrame(frame);
    }
    prefetcher.Stop();

    bool allAhead = true;
    std::printf("clip start  read at  frames ahead\n");
    for (std::size_t i = 1; i < starts.size(); ++i) { // the first clip is on screen from frame 0
        const int read = starts[i].second->firstRead.load();
        const int ahead = read < 0 ? -1 : starts[i].first - read;
        allAhead = allAhead && ahead >= 25;
        std::printf("%10d  %7d  %12d\n", starts[i].first, read, ahead);
    }
    std::printf(allAhead ? "every clip was read at least 25 frames ahead\n"
                         : "some clip was read less than 25 frames ahead\n");
    return allAhead ? 0 : 1;
}
