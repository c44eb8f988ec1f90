#include "EngineTestAccess.h"
#include "SampleClock.h"
#include "VimraTestSupport.h"

#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/MediaAudioStream.h>
#include <project/PropertyManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include "TestMedia.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace oxel::vimra {
namespace {

using namespace project;
using namespace std::chrono_literals;
using audioout::ManualAudioSystem;
using Err = PlaybackEngine::Err;

std::atomic<int> g_warnings{0};
void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtWarningMsg)
        ++g_warnings;
}

// Engines over the manual backend, whose pumps play the part of the sound device.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        system = ManualAudioSystem::Create({}, nullptr);
        system->SetBlockStartObserver([this](std::int64_t pulled) {
            std::lock_guard lock(mutex);
            starts.emplace_back(pulled, engine->CurrentPlaybackVideoFrame());
        });
        ASSERT_EQ(PlaybackEngineTestAccess::Create(system, engine), PlaybackEngine::Ok);
        // A pump sounds at once: each frame is published as its block is pulled.
        PlaybackEngineTestAccess::SetSoundingClock(*engine, nullptr);
    }
    void TearDown() override { engine.reset(); }

    CompositionAssetPtr Composition(int frames, double fps = 30.0, int rate = 48000) {
        auto composition = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, frames);
        composition->Settings().SetFrameRate(fps);
        composition->Settings().SetAudioSampleRate(static_cast<AudioSamplingRate>(rate));
        project->Assets().AddAsset(composition);
        return composition;
    }
    // Pulls no faster than the engine feeds the voice, until the stream has ended.
    std::vector<unsigned char> PlayOut(int pump = 4096, std::chrono::seconds limit = 60s) {
        std::vector<unsigned char> all;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!finished && std::chrono::steady_clock::now() < deadline) {
            const std::int64_t queued = system->QueuedFrames();
            if (queued == 0) {
                std::this_thread::yield();
                continue;
            }
            const auto bytes = system->Pump(static_cast<int>(std::min<std::int64_t>(queued, pump)));
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }
    Err Play(std::int64_t start) {
        return engine->PlayFromSample(
            start,
            [this](void* user) {
                EXPECT_EQ(user, this);
                ++finishedCalls;
                finished = true;
            },
            this);
    }
    static int Left(const std::vector<unsigned char>& bytes, std::size_t frame) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + 4 * frame, 2);
        return v;
    }
    bool WaitNotPlaying() {
        for (int i = 0; i < 2000 && engine->IsPlaying(); ++i)
            std::this_thread::sleep_for(1ms);
        return !engine->IsPlaying();
    }

    mediatest::ScratchDir dir;
    ProjectPtr project = vimratest::MakeProject(SampleRate_48000, 30.0, 60);
    std::shared_ptr<ManualAudioSystem> system;
    PlaybackEnginePtr engine;
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, int>> starts; // (frames pulled, frame published) per block
    std::atomic<bool> finished{false};
    std::atomic<int> finishedCalls{0};
};

TEST_F(EngineTest, CodesBeforeAndAroundInitialisation) {
    EXPECT_EQ(engine->Stop(), PlaybackEngine::NotInitialized);
    EXPECT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::NotInitialized);
    EXPECT_EQ(engine->PlayFrame(0), PlaybackEngine::NotInitialized);
    EXPECT_EQ(engine->Refresh(), PlaybackEngine::NotInitialized);
    EXPECT_EQ(engine->InitializedType(), PlaybackEngine::None);
    EXPECT_TRUE(engine->InitializedObjectID().IsNull());

    for (int rate : {7999, 96001}) {
        EXPECT_EQ(engine->Initialize(project, Composition(10, 30.0, rate)), PlaybackEngine::BadSampleRate);
        EXPECT_EQ(engine->InitializedType(), PlaybackEngine::None);
    }
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    EXPECT_TRUE(engine->IsInitialized());
    const MediaAssetPtr nothing = vimratest::AddMedia(project, dir / "missing.wav");
    EXPECT_EQ(engine->Initialize(project, nothing), PlaybackEngine::NoStreams);
    EXPECT_EQ(engine->InitializedObjectID(), project->Sequence()->ID()) << "the previous owner is kept";
    EXPECT_EQ(engine->Refresh(), PlaybackEngine::Ok);
    EXPECT_EQ(engine->InitializedType(), PlaybackEngine::Sequence);
    EXPECT_EQ(engine->PlayFromSample(48000 * 2, nullptr, nullptr), PlaybackEngine::OutOfRange);
    EXPECT_EQ(engine->PlayFromSample(-1, nullptr, nullptr), PlaybackEngine::OutOfRange);
}

TEST_F(EngineTest, AudioFailuresGiveTheirCodes) {
    system->InjectedFailures() = {.device = true};
    EXPECT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::MasteringVoiceFailed);
    EXPECT_FALSE(engine->IsInitialized());
    EXPECT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::NotInitialized);
    system->InjectedFailures() = {.voice = true};
    EXPECT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::SourceVoiceFailed);
    EXPECT_EQ(engine->PlayFrame(0), PlaybackEngine::NotInitialized);

    // A voice that will not start: 11, and the thread is gone.
    system->InjectedFailures() = {.start = true};
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    EXPECT_EQ(Play(0), PlaybackEngine::AudioCallFailed);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(engine->PlayFrame(2), PlaybackEngine::AudioCallFailed);
    system->InjectedFailures() = {};
    EXPECT_EQ(Play(0), PlaybackEngine::Ok);
    EXPECT_EQ(engine->Stop(), PlaybackEngine::Ok);

    int code = 0;
    EXPECT_EQ(ManualAudioSystem::Create({.system = true}, &code), nullptr);
    PlaybackEnginePtr none;
    EXPECT_EQ(PlaybackEngineTestAccess::Create(nullptr, none), PlaybackEngine::AudioEngineFailed);
    EXPECT_EQ(none, nullptr);
}

// A machine without a sound device: the device opens on the stand-in, which plays the whole
// sequence and publishes every frame in order while the missing device is never pulled; a device
// that comes back is taken again at the next set-up.
TEST_F(EngineTest, WithoutADeviceTheFramesPlayOnTheStandIn) {
    const std::shared_ptr<ManualAudioSystem> standIn = ManualAudioSystem::Create({}, nullptr);
    engine.reset();
    ASSERT_EQ(PlaybackEngineTestAccess::Create(system, engine, standIn), PlaybackEngine::Ok);
    system->InjectedFailures() = {.device = true};
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    EXPECT_TRUE(engine->IsInitialized());
    EXPECT_FALSE(engine->HasSoundOutput());

    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    std::vector<int> published;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        const std::int64_t queued = standIn->QueuedFrames();
        if (queued == 0) {
            std::this_thread::yield();
            continue;
        }
        standIn->Pump(static_cast<int>(std::min<std::int64_t>(queued, 1600)));
        const int frame = engine->CurrentPlaybackVideoFrame();
        if (published.empty() || published.back() != frame)
            published.push_back(frame);
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(finishedCalls.load(), 1);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.front(), 0);
    EXPECT_EQ(published.back(), 59);
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end()));
    EXPECT_EQ(standIn->FramesPulled(), 48000 * 2);
    EXPECT_EQ(system->FramesPulled(), 0);

    system->InjectedFailures() = {};
    ASSERT_EQ(engine->Refresh(), PlaybackEngine::Ok);
    EXPECT_TRUE(engine->HasSoundOutput());
}

// A voice that refuses to start while the feeding thread has filled the queue: stopping must end
// the thread every time, whichever of the two runs first (a thread woken by the flush once refilled
// the stopped voice and waited for ever).
TEST_F(EngineTest, AVoiceThatWillNotStartNeverLeavesTheThreadWaiting) {
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    system->InjectedFailures() = {.start = true};
    // Busy threads on every core make the stopping thread lose its processor between its steps.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(Play(0), PlaybackEngine::AudioCallFailed) << i;
        EXPECT_FALSE(engine->IsPlaying());
    }
    busy = false;
    for (std::thread& t : load)
        t.join();
}

// The sequence plays to its end: one block per video frame, each published when it starts to
// sound, the finished callback once, then not playing.
TEST_F(EngineTest, PlaysTheSequenceFromItsCurrentFrameToTheEnd) {
    project->Sequence()->SetCurrentTimeIndicator(50);
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    std::atomic<bool> playingWhenFinished{true};
    ASSERT_EQ(engine->Play(
                  [this, &playingWhenFinished](void*) {
                      playingWhenFinished = engine->IsPlaying();
                      ++finishedCalls, finished = true;
                  },
                  nullptr, 7),
              PlaybackEngine::Ok);
    EXPECT_TRUE(engine->IsPlaying());
    const auto bytes = PlayOut(1000);
    EXPECT_EQ(bytes.size(), 10u * 1600 * 4);
    EXPECT_TRUE(WaitNotPlaying());
    EXPECT_EQ(finishedCalls.load(), 1);
    EXPECT_FALSE(playingWhenFinished.load()) << "the finished notice comes after the engine stops";
    ASSERT_EQ(starts.size(), 10u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i].first, static_cast<std::int64_t>(i) * 1600);
        EXPECT_EQ(starts[i].second, 50 + static_cast<int>(i));
    }
    EXPECT_EQ(engine->CurrentPlaybackVideoFrame(), 59);
}

// A run started with its clock held mixes and queues its blocks while nothing sounds and the frame
// published stays its first; the clock, once started, plays every block from that frame; a held run
// that is stopped ends without its notice, one whose voice will not start with it.
TEST_F(EngineTest, AHeldClockSoundsNothingUntilStartedThenPlaysTheRunFromItsFirstFrame) {
    project->Sequence()->SetCurrentTimeIndicator(50);
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    const auto notice = [this](void*) { ++finishedCalls, finished = true; };
    ASSERT_EQ(engine->Play(notice, nullptr, 0, true), PlaybackEngine::Ok);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_TRUE(engine->IsClockHeld());
    std::this_thread::sleep_for(50ms);
    const auto silence = system->Pump(4 * 1600);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(system->FramesPulled(), 0) << "nothing is pulled from a voice not started";
    EXPECT_EQ(engine->CurrentPlaybackVideoFrame(), 50) << "the run stands at its first frame";
    EXPECT_TRUE(starts.empty());

    ASSERT_EQ(engine->StartClock(), PlaybackEngine::Ok);
    EXPECT_FALSE(engine->IsClockHeld());
    EXPECT_EQ(PlayOut(1000).size(), 10u * 1600 * 4);
    EXPECT_TRUE(WaitNotPlaying());
    EXPECT_EQ(finishedCalls.load(), 1);
    ASSERT_EQ(starts.size(), 10u);
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i].second, 50 + static_cast<int>(i));

    finishedCalls = 0;
    ASSERT_EQ(engine->Play(notice, nullptr, 0, true), PlaybackEngine::Ok);
    ASSERT_EQ(engine->Stop(), PlaybackEngine::Ok);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_FALSE(engine->IsClockHeld());
    EXPECT_EQ(engine->StartClock(), PlaybackEngine::Ok) << "nothing held: nothing to start";
    system->Pump(4 * 1600);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(finishedCalls.load(), 0);

    // A voice that will not start when the clock is let go: the run ends, and its owner hears so.
    system->InjectedFailures() = {.start = true};
    ASSERT_EQ(engine->Play(notice, nullptr, 0, true), PlaybackEngine::Ok);
    EXPECT_EQ(engine->StartClock(), PlaybackEngine::AudioCallFailed);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_FALSE(engine->IsClockHeld());
    EXPECT_EQ(finishedCalls.load(), 1);
}

// A device that takes more sound at a time than a frame holds: SDL's period of 1024 sample frames
// at 48 kHz against the 960 of a 50 fps frame starts two blocks in one pull every 16 frames. Each
// frame still comes up in turn, when its sound does, none passed over.
TEST_F(EngineTest, EveryFrameComesUpInTurnWhenOnePullStartsTwoBlocks) {
    constexpr std::int64_t kStart = 1000000;
    std::atomic<std::int64_t> now{kStart};
    PlaybackEngineTestAccess::SetSoundingClock(*engine, [&now] { return now.load(); });
    ASSERT_EQ(engine->Initialize(project, Composition(50, 50.0)), PlaybackEngine::Ok);
    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    constexpr std::int64_t kPull = 1024;
    constexpr std::int64_t kTotal = 50 * 960;
    const auto micros = [](std::int64_t frames) { return frames * 1000000 / 48000; };
    // (frame, microseconds since the first pull) whenever the published frame changes.
    std::vector<std::pair<int, std::int64_t>> published;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (std::int64_t pulled = 0; pulled < kTotal && std::chrono::steady_clock::now() < deadline;) {
        const std::int64_t wanted = std::min(kPull, kTotal - pulled);
        if (system->QueuedFrames() < wanted) {
            std::this_thread::yield();
            continue;
        }
        now = kStart + micros(pulled);
        system->Pump(static_cast<int>(wanted));
        // The poll looks every quarter millisecond until the next pull.
        for (std::int64_t t = micros(pulled); t < micros(pulled + wanted); t += 250) {
            now = kStart + t;
            const int frame = engine->CurrentPlaybackVideoFrame();
            if (published.empty() || published.back().first != frame)
                published.emplace_back(frame, t);
        }
        pulled += wanted;
    }
    ASSERT_EQ(published.size(), 50u);
    for (std::size_t i = 0; i < published.size(); ++i) {
        EXPECT_EQ(published[i].first, static_cast<int>(i));
        EXPECT_NEAR(static_cast<double>(published[i].second), 20000.0 * static_cast<double>(i), 250.0)
            << "frame " << i;
    }
}

// A media asset at 25 fps starts at frame 7 = sample 13440 and is read from its stream.
TEST_F(EngineTest, MediaStartsAtItsFrameAndReadsItsStream) {
    mediatest::VideoFixture video;
    video.frames = 10;
    video.rateNum = 25;
    mediatest::AudioFixture audio;
    audio.samples = 19200;
    mediatest::MovieFixture movie{"avi", video, audio};
    mediatest::WriteMovie(dir / "movie.avi", movie);
    const MediaAssetPtr asset = vimratest::AddMedia(project, dir / "movie.avi");
    ASSERT_EQ(engine->Initialize(project, asset), PlaybackEngine::Ok);
    ASSERT_EQ(engine->Play([this](void*) { finished = true; }, nullptr, 7), PlaybackEngine::Ok);
    const auto bytes = PlayOut();
    ASSERT_EQ(bytes.size(), (19200u - 13440u) * 4);
    for (std::size_t frame : {0u, 1u, 1919u, 5759u})
        EXPECT_EQ(Left(bytes, frame), mediatest::PatternSample(13440 + static_cast<std::int64_t>(frame), 0));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front().second, 7);
    EXPECT_EQ(starts.back().second, 9);
}

// Sound that needs the conformed file: none yet means no length; once attached it is read.
TEST_F(EngineTest, ConformedMediaAndVideoOnly) {
    vimratest::WriteWav(dir / "mono.wav", 44100, 1, 16, 4410, vimratest::Constant(5, 0));
    const MediaAssetPtr mono = vimratest::AddMedia(project, dir / "mono.wav");
    ASSERT_EQ(engine->Initialize(project, mono), PlaybackEngine::Ok);
    EXPECT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::OutOfRange);

    std::vector<unsigned char> conformed(3200 * 4);
    for (std::size_t i = 0; i < 3200; ++i) {
        const std::int16_t v[2] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-1)};
        std::memcpy(conformed.data() + 4 * i, v, 4);
    }
    mediatest::WriteBytes(dir / "conformed.lvtx", conformed);
    mono->AudioStream()->SetConformedFile(std::fopen((dir / "conformed.lvtx").c_str(), "rb"), 3200 * 4);
    ASSERT_EQ(engine->Refresh(), PlaybackEngine::Ok);
    ASSERT_EQ(Play(1600), PlaybackEngine::Ok);
    const auto bytes = PlayOut();
    ASSERT_EQ(bytes.size(), 1600u * 4);
    EXPECT_EQ(Left(bytes, 0), 1600);
    EXPECT_EQ(Left(bytes, 1599), 3199);

    // Video only: silence at the project rate, and the stamps still advance.
    mediatest::WriteSmallAvi(dir / "silent.avi", "rawvideo", false);
    const MediaAssetPtr silent = vimratest::AddMedia(project, dir / "silent.avi");
    ASSERT_EQ(engine->Initialize(project, silent), PlaybackEngine::Ok);
    finished = false;
    starts.clear();
    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    const auto quiet = PlayOut();
    EXPECT_EQ(quiet, std::vector<unsigned char>(3 * 1920 * 4, 0));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2], std::make_pair(std::int64_t{3840}, 2));
}

TEST_F(EngineTest, ScrubbingPlaysOneFrameWithoutPublishingIt) {
    const auto composition = Composition(30);
    vimratest::WriteWav(dir / "ramp.wav", 48000, 2, 16, 48000,
                        [](std::int64_t frame, int) { return static_cast<int>(frame % 30000); });
    auto layer = AssetLayer::Create(vimratest::AddMedia(project, dir / "ramp.wav"));
    layer->SetEndFrame(30);
    composition->AddLayer(layer);
    ASSERT_EQ(engine->Initialize(project, composition), PlaybackEngine::Ok);

    EXPECT_EQ(engine->PlayFrame(3), PlaybackEngine::Ok);
    EXPECT_EQ(engine->PlayFrame(3), PlaybackEngine::Ok) << "the second flushes the first";
    EXPECT_EQ(engine->PlayFrame(-1), PlaybackEngine::OutOfRange);
    EXPECT_EQ(engine->PlayFrame(3), PlaybackEngine::Ok);
    const auto bytes = system->Pump(2000);
    EXPECT_EQ(Left(bytes, 0), 4800);
    EXPECT_EQ(Left(bytes, 1599), 6399);
    EXPECT_EQ(Left(bytes, 1600), 0) << "one frame only";
    EXPECT_EQ(engine->CurrentPlaybackVideoFrame(), 0);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(engine->PlayFrame(30), PlaybackEngine::OutOfRange);

    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    EXPECT_EQ(engine->PlayFrame(3), PlaybackEngine::Busy);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(engine->Stop(), PlaybackEngine::Ok);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(finishedCalls.load(), 0) << "not after Stop";
}

// Play pressed while a scrubbed frame still sounds: the run begins with its own frame at once, and
// the scrub's end of stream, which comes while the run plays, neither ends it nor reads as its end.
TEST_F(EngineTest, PlayWhileAScrubbedFrameStillSoundsStartsTheRunAndTheScrubsEndDoesNotEndIt) {
    const auto composition = Composition(30);
    vimratest::WriteWav(dir / "ramp.wav", 48000, 2, 16, 48000,
                        [](std::int64_t frame, int) { return static_cast<int>(frame % 30000); });
    auto layer = AssetLayer::Create(vimratest::AddMedia(project, dir / "ramp.wav"));
    layer->SetEndFrame(30);
    composition->AddLayer(layer);
    ASSERT_EQ(engine->Initialize(project, composition), PlaybackEngine::Ok);

    ASSERT_EQ(engine->PlayFrame(3), PlaybackEngine::Ok);
    ASSERT_EQ(Play(5 * 1600), PlaybackEngine::Ok);
    for (int i = 0; i < 2000 && system->QueuedFrames() < 2000; ++i)
        std::this_thread::sleep_for(1ms);
    const auto bytes = system->Pump(2000);
    ASSERT_EQ(bytes.size(), 2000u * 4);
    EXPECT_EQ(Left(bytes, 0), 8000) << "the first sound is frame 5's, not the scrubbed frame 3's";
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(finishedCalls.load(), 0);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front().second, 5);
    EXPECT_EQ(engine->Stop(), PlaybackEngine::Ok);
}

// A mixer that throws: the stream plays on in silence with advancing stamps, one diagnostic line.
TEST_F(EngineTest, AFailingSourcePlaysSilenceAndEndsNormally) {
    const auto composition = Composition(20);
    vimratest::WriteWav(dir / "loud.wav", 48000, 2, 16, 48000, vimratest::Constant(9000, 9000));
    auto layer = AssetLayer::Create(vimratest::AddMedia(project, dir / "loud.wav"));
    layer->SetEndFrame(20);
    layer->Animation().SetStaticValue("audioLevel", 3);
    composition->AddLayer(layer);
    ASSERT_EQ(engine->Initialize(project, composition), PlaybackEngine::Ok);
    g_warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(CountWarnings);
    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    const auto bytes = PlayOut();
    EXPECT_TRUE(WaitNotPlaying());
    qInstallMessageHandler(previous);
    EXPECT_EQ(bytes, std::vector<unsigned char>(20 * 1600 * 4, 0));
    EXPECT_EQ(g_warnings.load(), 1);
    EXPECT_EQ(finishedCalls.load(), 1);
    ASSERT_EQ(starts.size(), 20u);
    EXPECT_EQ(starts.back().second, 19);
}

// Values written while a shot or the sequence plays, with no press to stop it (a timer, a worker's
// result): the playback thread mixes a copy of its own, so a write reaches the sound only once the
// change is handed over, from the first block mixed after that on, and the thread never reads what
// the program writes (which ThreadSanitizer would see). A change of the tracks has the copy made
// anew; a layer taken out goes silent.
TEST_F(EngineTest, AChangeWhilePlayingIsHeardFromTheFirstBlockMixedAfterItIsHandedOver) {
    constexpr int kFrames = 120;
    constexpr int kSamples = 1600; // a frame at 30 fps and 48 kHz
    struct Case {
        const char* what;
        // Builds the time line in the project and answers the write made while it plays.
        std::function<std::function<void()>(const ProjectPtr&, const MediaAssetPtr&, PlaybackEngine&)> build;
        int heard;
    };
    const Case cases[] = {
        {"a shot's layer level",
         [](const ProjectPtr& p, const MediaAssetPtr& loud, PlaybackEngine& e) -> std::function<void()> {
             auto shot = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, kFrames);
             shot->Settings().SetFrameRate(30.0);
             shot->Settings().SetAudioSampleRate(SampleRate_48000);
             p->Assets().AddAsset(shot);
             auto layer = AssetLayer::Create(loud);
             layer->SetEndFrame(kFrames);
             shot->AddLayer(layer);
             EXPECT_EQ(e.Initialize(p, shot), PlaybackEngine::Ok);
             return [layer] { layer->Animation().SetStaticValue("audioLevel", -6.0f); };
         },
         4009},
        {"a shot's layer taken out",
         [](const ProjectPtr& p, const MediaAssetPtr& loud, PlaybackEngine& e) -> std::function<void()> {
             auto shot = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, kFrames);
             shot->Settings().SetFrameRate(30.0);
             shot->Settings().SetAudioSampleRate(SampleRate_48000);
             p->Assets().AddAsset(shot);
             auto layer = AssetLayer::Create(loud);
             layer->SetEndFrame(kFrames);
             shot->AddLayer(layer);
             EXPECT_EQ(e.Initialize(p, shot), PlaybackEngine::Ok);
             return [shot, layer] { shot->RemoveLayer(layer); };
         },
         0},
        {"a clip's level, with a track added",
         [](const ProjectPtr& p, const MediaAssetPtr& loud, PlaybackEngine& e) -> std::function<void()> {
             const EditorSequencePtr sequence = p->Sequence();
             auto clip = AudioObject::Create(loud, sequence);
             clip->SetEndFrame(kFrames);
             sequence->AudioTracks()[0]->Objects().Insert(clip, 0);
             EXPECT_EQ(e.Initialize(p, sequence), PlaybackEngine::Ok);
             return [sequence, clip] {
                 clip->SetLevels(-6.0f);
                 sequence->AddAudioTrack(AudioTrack::Create(sequence, L"Audio 2"));
             };
         },
         4009},
    };
    vimratest::WriteWav(dir / "loud.wav", 48000, 2, 16, 48000 * 5, vimratest::Constant(8000, 8000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project = vimratest::MakeProject(SampleRate_48000, 30.0, kFrames);
        const MediaAssetPtr loud = vimratest::AddMedia(project, dir / "loud.wav");
        const std::function<void()> write = c.build(project, loud, *engine);
        finished = false;
        ASSERT_EQ(Play(0), PlaybackEngine::Ok);
        // The left sample in the middle of each frame pulled.
        std::vector<int> heard;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        const auto waitQueued = [&](std::int64_t frames) {
            while (system->QueuedFrames() < frames && !finished &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        };
        const auto pull = [&](int count) {
            for (int i = 0; i < count && !finished; ++i) {
                waitQueued(kSamples);
                const auto bytes = system->Pump(kSamples);
                heard.push_back(Left(bytes, kSamples / 2));
            }
        };
        pull(10);
        write();
        pull(20);
        // A full queue: 49 blocks queued, and the thread has mixed the next, waiting to queue it.
        waitQueued(std::int64_t{49} * kSamples);
        const int mixedBefore = static_cast<int>(heard.size() + system->QueuedFrames() / kSamples) + 1;
        engine->DocumentChanged();
        pull(kFrames);
        ASSERT_TRUE(finished);
        ASSERT_EQ(heard.size(), static_cast<std::size_t>(kFrames));
        const auto first = std::find(heard.begin(), heard.end(), c.heard);
        ASSERT_NE(first, heard.end()) << "the change is heard";
        EXPECT_EQ(first - heard.begin(), mixedBefore) << "from the first block mixed after the hand-over";
        EXPECT_TRUE(std::all_of(heard.begin(), first, [](int v) { return v == 8000; }));
        EXPECT_TRUE(std::all_of(first, heard.end(), [&](int v) { return v == c.heard; }));
        EXPECT_EQ(engine->MixedRevision(), project->Revision());
        EXPECT_TRUE(WaitNotPlaying());
    }
}

// The copy is kept from run to run and follows what was written while stopped from the first block
// of the next run; each run's thread is given it as the thread's project, and null as it ends.
TEST_F(EngineTest, ACopyKeptFromTheRunBeforeFollowsTheWritesMadeWhileStopped) {
    vimratest::WriteWav(dir / "loud.wav", 48000, 2, 16, 48000, vimratest::Constant(8000, 8000));
    const auto shot = Composition(30);
    auto layer = AssetLayer::Create(vimratest::AddMedia(project, dir / "loud.wav"));
    layer->SetEndFrame(30);
    shot->AddLayer(layer);
    std::mutex entered;
    std::vector<ProjectPtr> given;
    engine->SetThreadProject([&](const ProjectPtr& copy) {
        const std::lock_guard lock(entered);
        given.push_back(copy);
    });
    ASSERT_EQ(engine->Initialize(project, shot), PlaybackEngine::Ok);
    for (const float level : {0.0f, -6.0f}) {
        SCOPED_TRACE(level);
        layer->Animation().SetStaticValue("audioLevel", level);
        finished = false;
        ASSERT_EQ(Play(0), PlaybackEngine::Ok);
        const auto bytes = PlayOut(1600);
        ASSERT_TRUE(WaitNotPlaying());
        ASSERT_EQ(bytes.size(), 30u * 1600 * 4);
        EXPECT_EQ(Left(bytes, 0), level == 0.0f ? 8000 : 4009) << "the first block of the run";
        EXPECT_EQ(engine->MixedRevision(), project->Revision());
    }
    // The run's thread says it stopped playing before it leaves its project: joined, it has left.
    ASSERT_EQ(engine->Stop(), PlaybackEngine::Ok);
    const std::lock_guard lock(entered);
    ASSERT_EQ(given.size(), 4u) << "the copy as it is made, then null; the kept copy, then null";
    EXPECT_NE(given[0], nullptr);
    EXPECT_NE(given[0], project) << "a copy, not the document";
    EXPECT_EQ(given[1], nullptr);
    EXPECT_EQ(given[2], given[0]) << "the same copy, followed";
    EXPECT_EQ(given[3], nullptr);
}

// Ten minutes at 29.97 fps / 48 kHz and at 23.976 fps / 44.1 kHz: at every block start the frame
// published is the one whose first sample has just been reached; the end is ten minutes of frames.
TEST_F(EngineTest, NoDriftOverTenMinutes) {
    struct Case {
        double fps;
        int rate;
        int frames; // ten minutes of frames at the exact rate
    } const cases[] = {{29.97, 48000, 17982}, {23.976, 44100, 14386}};
    for (const Case& c : cases) {
        const auto composition = Composition(c.frames, c.fps, c.rate);
        ASSERT_EQ(engine->Initialize(project, composition), PlaybackEngine::Ok);
        starts.clear();
        finished = false;
        ASSERT_EQ(Play(0), PlaybackEngine::Ok);
        PlayOut(8192, 120s);
        ASSERT_TRUE(finished) << c.fps;
        const SampleClock clock(c.fps, c.rate);
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.frames));
        int wrong = 0;
        for (const auto& [pulled, frame] : starts)
            wrong += clock.FirstSample(frame) != pulled ? 1 : 0;
        EXPECT_EQ(wrong, 0) << c.fps;
        EXPECT_EQ(starts.back().second, c.frames - 1);
        // Ten minutes of sound, within one frame.
        EXPECT_NEAR(static_cast<double>(clock.FirstSample(c.frames)) / c.rate, 600.0, 1.0 / c.fps);
    }
}

// 44.1 kHz at 24 fps: frames of 1837 and 1838 sample frames, stamped 0, 1, 2, 3.
TEST_F(EngineTest, UnevenFramesAreStampedOneEach) {
    ASSERT_EQ(engine->Initialize(project, Composition(4, 24.0, 44100)), PlaybackEngine::Ok);
    ASSERT_EQ(Play(0), PlaybackEngine::Ok);
    PlayOut(500);
    ASSERT_EQ(starts.size(), 4u);
    const std::vector<std::pair<std::int64_t, int>> expected = {{0, 0}, {1837, 1}, {3675, 2}, {5512, 3}};
    EXPECT_EQ(starts, expected);

    // A start inside a frame: the first block runs to that frame's end.
    starts.clear();
    finished = false;
    ASSERT_EQ(Play(2000), PlaybackEngine::Ok);
    PlayOut(500);
    // The voice's count of frames pulled goes on from the first run (7350).
    const std::vector<std::pair<std::int64_t, int>> inside = {{7350, 1}, {7350 + 1675, 2}, {7350 + 3512, 3}};
    EXPECT_EQ(starts, inside);
}

// The real device clock: the SDL dummy driver plays two seconds of the sequence in real time.
TEST(EngineRealTime, PlaysInRealTimeOnTheDummyDriver) {
    PlaybackEnginePtr engine;
    ASSERT_EQ(PlaybackEngineTestAccess::CreateSdl(engine), PlaybackEngine::Ok);
    const ProjectPtr project = vimratest::MakeProject(SampleRate_48000, 30.0, 60);
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    std::atomic<int> finished{0};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(engine->Play([&](void*) { ++finished; }, nullptr, 0), PlaybackEngine::Ok);
    int last = 0;
    bool monotonic = true;
    int at = 0;
    while (std::chrono::steady_clock::now() - started < 2500ms) {
        const int frame = engine->CurrentPlaybackVideoFrame();
        monotonic = monotonic && frame >= last;
        last = frame;
        if (std::chrono::steady_clock::now() - started < 2300ms)
            at = frame;
        if (!engine->IsPlaying())
            break;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(monotonic);
    EXPECT_GE(at, 55);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(finished.load(), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms) << "paced by the device";
}

} // namespace
} // namespace oxel::vimra
