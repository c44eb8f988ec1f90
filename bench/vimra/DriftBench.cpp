// How far the published video frame strays from the sound that is heard. At every block start the
// frame f published should be the one whose first sample S(f) has just been reached; the error is
// |samples pulled - S(f)| in milliseconds. Ten minutes of a 29.97 fps / 48 kHz and of a 23.976 fps /
// 44.1 kHz composite shot are played through the voice's pull routine on a simulated clock (the
// manual backend pulls exactly as the SDL callback does), then 60 s of the 29.97 shot in real time
// on SDL's dummy driver, sampled inside the audio callback. For comparison, the error that a clock
// of whole frame rates and whole-sample frames (R / 30 samples a frame at 29.97) reaches after the
// same time is printed beside it; last, how many frames of a 50 fps shot a poll sees. The frame is taken as
// published when its block is pulled: the engine's own publication waits for the block's place in the pull,
// which is not what drifts.

#include "EngineTestAccess.h"
#include "SampleClock.h"
#include "VimraTestSupport.h"

#include <audioout/AudioOutput.h>
#include <project/CompositionAsset.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace oxel;
using namespace std::chrono_literals;

struct Sample {
    std::int64_t pulled;
    int frame;
};

project::CompositionAssetPtr Shot(const project::ProjectPtr& project, double fps, int rate, int frames) {
    auto shot = project::CompositionAsset::Create(L"shot", project::AudioVideoSettings::Preset_None, frames);
    shot->Settings().SetFrameRate(fps);
    shot->Settings().SetAudioSampleRate(static_cast<project::AudioSamplingRate>(rate));
    project->Assets().AddAsset(shot);
    return shot;
}

double LargestErrorMs(const std::vector<Sample>& samples, double fps, int rate) {
    const vimra::SampleClock clock(fps, rate);
    if (samples.empty())
        return -1;
    // The voice's count runs from its first block; the stream starts at S(first frame).
    const std::int64_t offset = clock.FirstSample(samples.front().frame) - samples.front().pulled;
    double worst = 0;
    for (const Sample& s : samples)
        worst =
            std::max(worst, std::abs(static_cast<double>(s.pulled + offset - clock.FirstSample(s.frame))) *
                                1000.0 / rate);
    return worst;
}

// Whole-rate arithmetic: buffers of R / F samples stamped (position / R) * F at F = whole rate,
// against the picture at the exact rate, after seconds of playback.
double WholeRateErrorMs(double fps, int rate, double seconds) {
    const int whole = static_cast<int>(std::lround(fps));
    const std::int64_t perFrame = rate / whole;
    const auto frames = static_cast<std::int64_t>(seconds * fps);
    // Frame n of that clock sounds at n * perFrame samples; the picture's frame n is due at n / fps.
    return std::abs(static_cast<double>(frames * perFrame) / rate - frames / fps) * 1000.0;
}

std::vector<Sample> Simulated(double fps, int rate, int frames) {
    const auto project = vimratest::MakeProject(project::SampleRate_48000);
    const auto shot = Shot(project, fps, rate, frames);
    auto system = audioout::ManualAudioSystem::Create({}, nullptr);
    vimra::PlaybackEnginePtr engine;
    vimra::PlaybackEngineTestAccess::Create(system, engine);
    // Each frame published as its block is pulled, which is where the error is measured.
    vimra::PlaybackEngineTestAccess::SetSoundingClock(*engine, nullptr);
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    system->SetBlockStartObserver([&](std::int64_t pulled) {
        samples.push_back({pulled, engine->CurrentPlaybackVideoFrame()});
    });
    engine->Initialize(project, shot);
    std::atomic<bool> finished{false};
    engine->PlayFromSample(
        0, [&](void*) { finished = true; }, nullptr);
    // The device pulls periods of 1024 frames; a simulated period never outruns what is queued.
    while (!finished) {
        const std::int64_t queued = system->QueuedFrames();
        if (queued == 0) {
            std::this_thread::yield();
            continue;
        }
        system->Pump(static_cast<int>(std::min<std::int64_t>(queued, 1024)));
    }
    engine->Stop();
    return samples;
}

std::vector<Sample> RealTime(double fps, int rate, int seconds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto project = vimratest::MakeProject(project::SampleRate_48000);
    const auto shot = Shot(project, fps, rate, static_cast<int>(seconds * fps));
    int code = 0;
    auto system = audioout::CreateSdlAudioSystem(&code);
    if (!system)
        return {};
    vimra::PlaybackEnginePtr engine;
    vimra::PlaybackEngineTestAccess::Create(system, engine);
    vimra::PlaybackEngineTestAccess::SetSoundingClock(*engine, nullptr);
    std::mutex mutex;
    std::vector<Sample> samples;
    system->SetBlockStartObserver([&](std::int64_t pulled) {
        std::lock_guard lock(mutex);
        samples.push_back({pulled, engine->CurrentPlaybackVideoFrame()});
    });
    if (engine->Initialize(project, shot) != vimra::PlaybackEngine::Ok)
        return {};
    std::atomic<bool> finished{false};
    const auto started = std::chrono::steady_clock::now();
    engine->PlayFromSample(
        0, [&](void*) { finished = true; }, nullptr);
    while (!finished && std::chrono::steady_clock::now() - started < std::chrono::seconds(seconds + 10))
        std::this_thread::sleep_for(50ms);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    engine->Stop();
    std::printf("  real time: %.0f s of sound took %.2f s of wall time\n", static_cast<double>(seconds),
                wall);
    std::lock_guard lock(mutex);
    return samples;
}

// The frames a poll every millisecond sees while a 50 fps shot plays on SDL's dummy driver, whose
// pulls of 1024 sample frames are longer than a frame's 960: published as each block is pulled
// (paced false), one pull in sixteen starts two blocks and hides the first.
int SeenByAPoll(int seconds, bool paced) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto project = vimratest::MakeProject(project::SampleRate_48000);
    const auto shot = Shot(project, 50.0, 48000, seconds * 50);
    int code = 0;
    auto system = audioout::CreateSdlAudioSystem(&code);
    vimra::PlaybackEnginePtr engine;
    if (!system || vimra::PlaybackEngineTestAccess::Create(system, engine) != vimra::PlaybackEngine::Ok)
        return -1;
    if (!paced)
        vimra::PlaybackEngineTestAccess::SetSoundingClock(*engine, nullptr);
    if (engine->Initialize(project, shot) != vimra::PlaybackEngine::Ok)
        return -1;
    std::atomic<bool> finished{false};
    engine->PlayFromSample(
        0, [&](void*) { finished = true; }, nullptr);
    std::vector<bool> seen(static_cast<std::size_t>(seconds * 50), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 10);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        const int frame = engine->CurrentPlaybackVideoFrame();
        if (frame >= 0 && frame < static_cast<int>(seen.size()))
            seen[static_cast<std::size_t>(frame)] = true;
        std::this_thread::sleep_for(1ms);
    }
    const int last = engine->CurrentPlaybackVideoFrame();
    if (last >= 0 && last < static_cast<int>(seen.size()))
        seen[static_cast<std::size_t>(last)] = true;
    engine->Stop();
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

} // namespace

int main(int argc, char** argv) {
    const int realSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    struct Case {
        double fps;
        int rate;
    } const cases[] = {{29.97, 48000}, {23.976, 44100}};
    for (const Case& c : cases) {
        const int frames = static_cast<int>(std::floor(600.0 * c.fps));
        const auto start = std::chrono::steady_clock::now();
        const auto samples = Simulated(c.fps, c.rate, frames);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.3f fps, %d Hz, 10 min simulated (%zu blocks, %.3f s): largest error %.4f ms; "
                    "whole-rate arithmetic: %.1f ms\n",
                    c.fps, c.rate, samples.size(), took, LargestErrorMs(samples, c.fps, c.rate),
                    WholeRateErrorMs(c.fps, c.rate, 600.0));
    }
    if (realSeconds > 0) {
        const auto samples = RealTime(29.97, 48000, realSeconds);
        std::printf("29.970 fps, 48000 Hz, %d s on the dummy driver (%zu blocks): largest error %.4f ms; "
                    "whole-rate arithmetic: %.1f ms\n",
                    realSeconds, samples.size(), LargestErrorMs(samples, 29.97, 48000),
                    WholeRateErrorMs(29.97, 48000, realSeconds));
        const int seconds = std::min(realSeconds, 8);
        std::printf("50 fps, 48000 Hz, %d s on the dummy driver, polled every millisecond: %d of %d frames "
                    "seen; published as pulled: %d\n",
                    seconds, SeenByAPoll(seconds, true), seconds * 50, SeenByAPoll(seconds, false));
    }
    return 0;
}
