#include <vimra/PlaybackEngine.h>

#include <vimra/CompositionAudioMixer.h>
#include <vimra/ConformedSounds.h>
#include <vimra/SequenceAudioMixer.h>

#include "SampleClock.h"

#include <audioout/AudioOutput.h>
#include <project/AssetList.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <sync/Event.h>

#include <QDebug>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace oxel::vimra {

namespace {

constexpr int kRingSize = 50;
// Kept queued at most, so that the block about to be refilled has always been played.
constexpr int kMaxQueued = kRingSize - 1;

// One entry of the ring: the sound of one video frame.
struct FrameAudioBuffer {
    std::vector<unsigned char> bytes;
    int size = 0;        // bytes of the frame now in it
    int videoFrame = -1; // read by the audio thread only while the block is queued
};

// Block starts the clock remembers: more than any device's pull starts at once, so that each block
// of a pull is still known when its time comes.
constexpr int kStartsKept = 16;
constexpr std::uint64_t kNoStart = ~std::uint64_t{0};

// The voice's callbacks: publish the frame that starts to sound, wake the playback thread, and tell
// the owner that the stream has ended. They never block.
//
// A device takes its sound a period at a time and plays each pull over the period after it: where
// a pull is longer than a frame's sound (SDL takes 1024 sample frames at 48 kHz, a 50 fps frame has
// 960), one pull starts two blocks, and the first, published and overwritten at once, would never
// be seen. So each start is kept with the time it sounds (the pull's time plus the sound before it
// in the pull), and the frame published is the latest whose time has come.
class VoiceCallback final : public audioout::AudioVoiceCallback {
public:
    // Steady microseconds.
    using Clock = std::function<std::int64_t()>;

    VoiceCallback(std::atomic<int>* currentFrame, std::atomic<bool>* playing)
        : currentFrame_(currentFrame), playing_(playing) {
        for (std::atomic<std::uint64_t>& start : starts_)
            start.store(kNoStart);
    }

    void OnBufferStart(void* context) override { OnBufferStartInPull(context, 0); }
    void OnBufferStartInPull(void* context, std::uint32_t framesBefore) override {
        if (!context)
            return;
        const int frame = static_cast<FrameAudioBuffer*>(context)->videoFrame;
        if (clock) {
            const std::int64_t due = clock() - origin_.load() +
                                     static_cast<std::int64_t>(framesBefore) * 1000000 / sampleRate_.load();
            starts_[static_cast<std::size_t>(frame % kStartsKept)].store(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(frame)) << 32) |
                static_cast<std::uint32_t>(due));
        }
        currentFrame_->store(frame, std::memory_order_release);
    }
    void OnBufferEnd(void* context) override {
        if (context)
            bufferEnd.Set();
    }
    void OnStreamEnd() override {
        // The last block has sounded, and its frame is the one reached. Whoever the notice wakes must
        // already see the engine stopped, or a click on Play right after it would be taken for a Stop.
        Forget();
        playing_->store(false);
        if (finished)
            finished(user);
    }

    // Before the voice starts: the starts of an earlier run are forgotten and times count from now.
    void Restart(int sampleRate) {
        sampleRate_ = std::max(sampleRate, 1);
        origin_ = clock ? clock() : 0;
        Forget();
    }
    // Once the voice has stopped: the frame reached stays published, though blocks it pulled were
    // still to sound.
    void Freeze() {
        currentFrame_->store(Shown(), std::memory_order_release);
        Forget();
    }
    // The latest frame started whose time has come; without a clock, the latest started.
    int Shown() const {
        const int latest = currentFrame_->load(std::memory_order_acquire);
        if (!clock)
            return latest;
        // Times are kept in 32 bits since the start: compared by their difference, they hold for
        // half an hour either way, and the kept starts lie within a second or two of now.
        const auto now = static_cast<std::uint32_t>(clock() - origin_.load());
        int shown = -1;
        int waiting = -1;
        int kept = 0;
        for (const std::atomic<std::uint64_t>& start : starts_) {
            const std::uint64_t value = start.load();
            if (value == kNoStart)
                continue;
            ++kept;
            const auto frame = static_cast<int>(static_cast<std::uint32_t>(value >> 32));
            const auto due = static_cast<std::uint32_t>(value);
            if (static_cast<std::int32_t>(now - due) >= 0)
                shown = std::max(shown, frame);
            else if (waiting < 0 || frame < waiting)
                waiting = frame;
        }
        if (shown >= 0)
            return shown;
        if (waiting < 0)
            return latest;
        // Every kept start still to come: more blocks began in one pull than are kept (a stand-in
        // catching up after a stall), and the ones before the earliest kept have sounded; else the
        // run's first block, which is about to.
        return kept == kStartsKept ? waiting - 1 : waiting;
    }

    // Changed only while the voice is stopped.
    PlaybackEngine::FinishedCallback finished;
    void* user = nullptr;
    Clock clock = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    sync::Event bufferEnd{sync::Event::Mode::AutoReset};

private:
    void Forget() {
        for (std::atomic<std::uint64_t>& start : starts_)
            start.store(kNoStart);
    }

    std::atomic<int>* currentFrame_;
    std::atomic<bool>* playing_;
    std::atomic<std::int64_t> origin_{0};
    std::atomic<int> sampleRate_{48000};
    std::array<std::atomic<std::uint64_t>, kStartsKept> starts_;
};

// A copy's media asset reads the reader its source reads (which locks for them) once it is woken;
// only the sound matters here.
void WakeSound(const project::AssetPtr& asset) {
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    if (media && media->MediaFileStatus() == project::MediaAsset::Ok && media->HasAudio())
        media->Wake();
}

} // namespace

// What a block is mixed from: a project and the shot or the sequence of it that plays.
struct PlaybackEngine::Mix {
    project::ProjectPtr project;
    project::CompositionAssetPtr composition;
    project::EditorSequencePtr sequence;
};

struct PlaybackEngine::Impl {
    std::shared_ptr<audioout::AudioSystem> system;
    std::shared_ptr<audioout::AudioSystem> fallback; // where a device opens when system has none
    bool systemAudible = true;                       // false when system itself is the silent stand-in
    bool soundOutput = true;
    std::unique_ptr<audioout::AudioDevice> device; // the mastering voice
    std::unique_ptr<audioout::AudioVoice> voice;   // the source voice, destroyed before the device
    std::atomic<int> currentFrame{0};
    std::atomic<bool> playing{false};
    VoiceCallback callback{&currentFrame, &playing};
    std::vector<std::unique_ptr<FrameAudioBuffer>> ring;
    std::thread thread;
    sync::Event stop{sync::Event::Mode::AutoReset};
    std::int64_t position = 0;
    bool reportedReadFailure = false;
    // A run playing whose voice has not started (PlayFromSample's holdClock).
    bool clockHeld = false;

    // The program's thread: the document and what of it plays.
    project::ProjectPtr project;
    project::MediaAssetPtr media;
    project::EditorSequencePtr sequence;
    project::CompositionAssetPtr composition;
    InitializationType type = None;
    // The shot played, as the copy knows it; set while stopped.
    kcore::KtID shotId;
    // The revision handed over last, and the conformed sound of each asset handed with it or before.
    std::uint64_t handedRevision = 0;
    std::unordered_map<kcore::KtID, std::pair<std::int64_t, std::wstring>> soundsHanded;
    ThreadProject enter;

    // Between the threads, under handMutex: the newest snapshot handed over, the conformed sounds
    // handed with the ones before it and not taken yet, and how many hand-overs there were.
    std::mutex handMutex;
    project::ProjectSnapshotPtr handed;
    ConformedSounds handedSounds;
    std::atomic<std::uint64_t> handedCount{0};
    std::atomic<std::uint64_t> mixedRevision{0};

    // The playback thread's while a run plays, the program's between runs: the engine's copy of the
    // project, the snapshot it stands at, every conformed sound given to it, and the hand-overs seen.
    project::ProjectPtr copy;
    project::ProjectSnapshotPtr followed;
    ConformedSounds sounds;
    std::uint64_t takenCount = 0;
    Mix mix;
    bool reportedCopyFailure = false;
    bool direct = false;
    int channels = 2;
    int sampleRate = 48000;
    SampleClock clock{30.0, 48000};
    std::int64_t total = 0;

    // Stops the voice and the thread; no callback runs afterwards.
    void Halt() {
        // The stop comes first: a thread woken by the flush must find it, or it refills the stopped
        // voice and waits for a block end that never comes.
        stop.Set();
        if (voice) {
            voice->Stop();
            voice->Flush();
        }
        callback.bufferEnd.Set(); // wakes a thread waiting for a block to end, queued or not
        if (thread.joinable())
            thread.join();
        if (voice)
            voice->Flush(); // what the thread queued after the first flush
        callback.Freeze();
        playing = false;
        clockHeld = false;
    }

    void Stop() {
        if (playing || thread.joinable())
            Halt();
    }

    Err SetUp(int channelCount, int rate, const SampleClock& frameClock, std::int64_t length) {
        if (channelCount < 1 || channelCount > 2)
            return BadChannelCount;
        if (rate < 8000 || rate > 96000)
            return BadSampleRate;
        channels = channelCount;
        sampleRate = rate;
        clock = frameClock;
        total = length;
        if (playing || thread.joinable())
            Halt();
        voice.reset();
        device.reset();
        ring.clear();
        int code = 0;
        device = system->OpenDevice({channels, sampleRate}, &code);
        soundOutput = systemAudible && device != nullptr;
        if (!device && fallback)
            device = fallback->OpenDevice({channels, sampleRate}, &code);
        if (!device)
            return MasteringVoiceFailed;
        voice = device->CreateVoice({channels, sampleRate}, &callback, &code);
        if (!voice)
            return SourceVoiceFailed;
        const std::size_t bytes = static_cast<std::size_t>(clock.MaxSamplesPerFrame()) * 2 * channels;
        for (int i = 0; i < kRingSize; ++i) {
            auto buffer = std::make_unique<FrameAudioBuffer>();
            buffer->bytes.assign(bytes, 0);
            ring.push_back(std::move(buffer));
        }
        callback.finished = nullptr;
        callback.user = nullptr;
        return Ok;
    }

    void ReleaseOwners() {
        project.reset();
        media.reset();
        sequence.reset();
        composition.reset();
    }

    // The copy belongs to one project: another's is made anew. The thread is not running.
    void DropCopy() {
        copy.reset();
        followed.reset();
        sounds.clear();
        mix = {};
        soundsHanded.clear();
        handedRevision = 0;
        mixedRevision = 0;
        const std::lock_guard lock(handMutex);
        handed.reset();
        handedSounds.clear();
    }

    bool PlaysFromCopy() const { return type == Composition || type == Sequence; }

    // On the program's thread: a snapshot of the document, when it changed since the last one
    // handed over (or always), with the conformed sounds made or replaced since.
    void HandOver(bool always) {
        if (!project || !PlaysFromCopy())
            return;
        if (!always && handed && project->Revision() == handedRevision)
            return;
        const project::ProjectSnapshotPtr snapshot = project->Snapshot();
        ConformedSounds more;
        for (const project::AssetPtr& asset : std::as_const(*project).Assets().All()) {
            const auto mediaAsset = std::dynamic_pointer_cast<project::MediaAsset>(asset);
            const project::MediaAudioStreamPtr stream = mediaAsset ? mediaAsset->AudioStream() : nullptr;
            if (!stream)
                continue;
            const std::int64_t length = stream->ConformedLength();
            if (length == 0)
                continue;
            std::pair<std::int64_t, std::wstring> seen{length, stream->ConformedSourceKey()};
            const auto known = soundsHanded.find(mediaAsset->ID());
            if (known != soundsHanded.end() && known->second == seen)
                continue;
            std::FILE* again = stream->OpenConformedFileAgain();
            if (!again)
                continue;
            more.push_back(
                {mediaAsset->ID(), std::shared_ptr<std::FILE>(again, &std::fclose), seen.first, seen.second});
            soundsHanded[mediaAsset->ID()] = std::move(seen);
        }
        handedRevision = snapshot->Revision();
        const std::lock_guard lock(handMutex);
        handed = snapshot;
        for (ConformedSound& sound : more)
            handedSounds.push_back(std::move(sound));
        handedCount.fetch_add(1, std::memory_order_release);
    }

    // On the playback thread: the copy brought to the snapshot handed over last (made anew when
    // there is none yet or it cannot follow), and the shot or sequence played found in it.
    void CatchUp() {
        project::ProjectSnapshotPtr snapshot;
        ConformedSounds more;
        {
            const std::lock_guard lock(handMutex);
            snapshot = handed;
            more.swap(handedSounds);
            takenCount = handedCount.load(std::memory_order_relaxed);
        }
        for (ConformedSound& sound : more) {
            const auto same = std::find_if(sounds.begin(), sounds.end(), [&](const ConformedSound& held) {
                return held.asset == sound.asset;
            });
            if (same != sounds.end())
                *same = std::move(sound);
            else
                sounds.push_back(std::move(sound));
        }
        if (!snapshot)
            return;
        if (snapshot != followed || !copy) {
            try {
                if (!copy || !followed ||
                    !project::ProjectSnapshot::Follow(*copy, *followed, *snapshot, WakeSound)) {
                    copy.reset();
                    followed.reset();
                    project::ProjectPtr made = project::Project::CreateFromSnapshot(*snapshot, L"", nullptr);
                    for (const project::AssetPtr& asset : made->Assets().All())
                        WakeSound(asset);
                    copy = std::move(made);
                    if (enter)
                        enter(copy);
                }
                followed = snapshot;
            } catch (const std::exception& error) {
                // The run goes on in silence rather than ending the program; once per engine.
                if (!reportedCopyFailure)
                    qWarning("Playback: the project could not be copied for mixing (%s); it plays as silence",
                             error.what());
                reportedCopyFailure = true;
                copy.reset();
                followed.reset();
            }
        }
        mix = {};
        if (copy) {
            GiveConformedSounds(*copy, sounds);
            mix.project = copy;
            if (type == Sequence)
                mix.sequence = copy->Sequence();
            else
                mix.composition =
                    std::dynamic_pointer_cast<project::CompositionAsset>(copy->Assets().GetByID(shotId));
        }
        mixedRevision.store(followed ? followed->Revision() : 0, std::memory_order_release);
    }
};

PlaybackEngine::PlaybackEngine(std::shared_ptr<audioout::AudioSystem> system,
                               std::shared_ptr<audioout::AudioSystem> fallback)
    : impl_(std::make_unique<Impl>()) {
    impl_->system = std::move(system);
    impl_->fallback = std::move(fallback);
}

PlaybackEngine::~PlaybackEngine() {
    if (impl_->voice || impl_->thread.joinable())
        impl_->Halt();
    impl_->voice.reset();
    impl_->device.reset();
}

PlaybackEngine::Err PlaybackEngine::Create(Vimra*, void*, std::shared_ptr<PlaybackEngine>& result) {
    int code = 0;
    const std::shared_ptr<audioout::AudioSystem> silent = audioout::CreateSilentAudioSystem();
    const std::shared_ptr<audioout::AudioSystem> sdl = audioout::CreateSdlAudioSystem(&code);
    if (!sdl) {
        // A driver that will not load is no reason to refuse pictures: they play in silence.
        qWarning("Playback: the audio system could not start (code %d); playing without sound", code);
        const Err created = Create(silent, result);
        if (created == Ok)
            result->impl_->systemAudible = result->impl_->soundOutput = false;
        return created;
    }
    const Err created = Create(sdl, result, silent);
    if (created != Ok)
        return created;
    // Whether a device is there, so that the program can say so before anything plays.
    result->impl_->soundOutput = sdl->OpenDevice({2, 48000}, &code) != nullptr;
    return Ok;
}

PlaybackEngine::Err PlaybackEngine::Create(const std::shared_ptr<audioout::AudioSystem>& system,
                                           std::shared_ptr<PlaybackEngine>& result,
                                           const std::shared_ptr<audioout::AudioSystem>& fallback) {
    if (!system)
        return AudioEngineFailed;
    result = std::shared_ptr<PlaybackEngine>(new PlaybackEngine(system, fallback));
    return Ok;
}

PlaybackEngine::Err PlaybackEngine::Initialize(const project::ProjectPtr& project,
                                               const project::CompositionAssetPtr& composition) {
    if (!composition)
        return NotInitialized;
    Impl& s = *impl_;
    // Stopped first: the playback thread mixes from the copy, which goes with another project.
    s.Stop();
    if (project != s.project)
        s.DropCopy();
    s.ReleaseOwners();
    s.project = project;
    s.composition = composition;
    s.shotId = composition->ID();
    s.type = Composition;
    const project::AudioVideoSettings& settings = composition->Settings();
    const int rate = project::AudioVideoSettings::AudioSampleRateValue(settings.AudioSampleRate());
    const SampleClock clock(settings.FrameRate(), rate);
    const Err result = s.SetUp(2, rate, clock, clock.FirstSample(std::max(settings.FrameCount(), 0)));
    if (result != Ok)
        s.type = None;
    return result;
}

PlaybackEngine::Err PlaybackEngine::Initialize(const project::ProjectPtr& project,
                                               const project::EditorSequencePtr& sequence) {
    if (!sequence)
        return NotInitialized;
    Impl& s = *impl_;
    s.Stop();
    if (project != s.project)
        s.DropCopy();
    s.ReleaseOwners();
    s.project = project;
    s.sequence = sequence;
    s.shotId = {};
    s.type = Sequence;
    const project::AudioVideoSettings& settings = sequence->Settings();
    const int rate = project::AudioVideoSettings::AudioSampleRateValue(settings.AudioSampleRate());
    const SampleClock clock(settings.FrameRate(), rate);
    const Err result = s.SetUp(2, rate, clock, clock.FirstSample(std::max(settings.FrameCount(), 0)));
    if (result != Ok)
        s.type = None;
    return result;
}

PlaybackEngine::Err PlaybackEngine::Initialize(const project::ProjectPtr& project,
                                               const project::MediaAssetPtr& asset) {
    if (!asset || (!asset->HasAudio() && !asset->HasVideo()))
        return NoStreams;
    if (!project || !project->Sequence())
        return NotInitialized;
    Impl& s = *impl_;
    const int projectRate =
        project::AudioVideoSettings::AudioSampleRateValue(project->Sequence()->Settings().AudioSampleRate());
    s.Stop();
    if (project != s.project)
        s.DropCopy();
    s.ReleaseOwners();
    s.project = project;
    s.media = asset;
    s.shotId = {};
    s.type = Media;

    const project::MediaAudioStreamPtr audio = asset->HasAudio() ? asset->AudioStream() : nullptr;
    const project::MediaVideoStreamPtr video = asset->HasVideo() ? asset->VideoStream() : nullptr;
    if (audio) {
        s.direct = audio->ChannelCount() == 2 &&
                   audio->SampleRate() == static_cast<std::uint32_t>(projectRate) &&
                   audio->BitsPerSample() / 8 == 2;
        const int rate = s.direct ? static_cast<int>(audio->SampleRate()) : projectRate;
        const std::int64_t length =
            s.direct ? static_cast<std::int64_t>(std::min<std::uint64_t>(audio->SampleCount(), INT64_MAX))
                     : audio->ConformedLength() / 4;
        const SampleClock clock(video ? video->FrameRate() : audio->FrameRate(), rate);
        const Err result = s.SetUp(2, rate, clock, length);
        if (result != Ok)
            s.type = None;
        return result;
    }
    if (!video)
        return NoStreams;
    s.direct = false;
    const SampleClock clock(video->FrameRate(), projectRate);
    // A failed set-up leaves the type at Media on this path, as it always has.
    return s.SetUp(2, projectRate, clock, clock.FirstSample(std::max(video->FrameCount(), 0)));
}

PlaybackEngine::InitializationType PlaybackEngine::InitializedType() const {
    return impl_->type;
}

kcore::KtID PlaybackEngine::InitializedObjectID() const {
    switch (impl_->type) {
    case Media:
        return impl_->media ? impl_->media->ID() : kcore::KtID();
    case Sequence:
        return impl_->sequence ? impl_->sequence->ID() : kcore::KtID();
    case Composition:
        return impl_->composition ? impl_->composition->ID() : kcore::KtID();
    case None:
        break;
    }
    return {};
}

bool PlaybackEngine::IsInitialized() const {
    return impl_->type != None && impl_->voice && impl_->device;
}

PlaybackEngine::Err PlaybackEngine::Play(FinishedCallback finished, void* user, int frame, bool holdClock) {
    std::int64_t start = 0;
    switch (impl_->type) {
    case Media:
        start = impl_->clock.FirstSample(frame);
        break;
    case Sequence:
        start = impl_->sequence ? impl_->clock.FirstSample(impl_->sequence->CurrentTimeIndicator()) : 0;
        break;
    case Composition:
        start = impl_->composition ? impl_->clock.FirstSample(impl_->composition->CurrentTimeIndicator()) : 0;
        break;
    case None:
        break;
    }
    return PlayFromSample(start, std::move(finished), user, holdClock);
}

PlaybackEngine::Err PlaybackEngine::PlayFromSample(std::int64_t start, FinishedCallback finished, void* user,
                                                   bool holdClock) {
    Impl& s = *impl_;
    if (!IsInitialized())
        return NotInitialized;
    // Halted even when nothing plays: a scrubbed frame may still be sounding, and its end of stream,
    // heard after the run began, would end the run (and call its finished notice).
    s.Halt();
    if (start < 0 || start >= s.total)
        return OutOfRange;
    for (auto& buffer : s.ring)
        std::fill(buffer->bytes.begin(), buffer->bytes.end(), 0);
    s.callback.finished = std::move(finished);
    s.callback.user = user;
    // Until its first block sounds the run stands at its first frame: a held clock may stand there
    // a while, and the pictures that follow it must not be asked from frame 0.
    s.currentFrame = static_cast<int>(s.clock.FrameOfSample(start));
    s.callback.Restart(s.sampleRate);
    s.position = start;
    s.reportedReadFailure = false;
    s.HandOver(true);
    s.stop.Reset();
    s.playing = true; // before the voice starts: a short stream may end (and clear it) at once
    s.thread = std::thread([this] { UpdatePlayback(); });
    if (holdClock) {
        s.clockHeld = true;
        return Ok;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!s.voice->Start()) {
        s.Halt();
        return AudioCallFailed;
    }
    return Ok;
}

PlaybackEngine::Err PlaybackEngine::StartClock() {
    Impl& s = *impl_;
    if (!s.clockHeld)
        return Ok;
    s.clockHeld = false;
    if (!s.playing)
        return Ok;
    // The blocks' times count from the moment the clock starts, not from Play.
    s.callback.Restart(s.sampleRate);
    if (!s.voice->Start()) {
        // The owner took the run as begun at Play: it hears that it is over, as at its end.
        const FinishedCallback finished = s.callback.finished;
        void* const user = s.callback.user;
        s.Halt();
        if (finished)
            finished(user);
        return AudioCallFailed;
    }
    return Ok;
}

bool PlaybackEngine::IsClockHeld() const {
    return impl_->clockHeld && impl_->playing;
}

PlaybackEngine::Err PlaybackEngine::PlayFrame(int frame) {
    Impl& s = *impl_;
    if (!IsInitialized())
        return NotInitialized;
    if (s.playing)
        return Busy;
    if (frame < 0)
        return OutOfRange;
    s.Halt();
    if (s.voice->QueuedBuffers() > 0)
        return Busy;
    s.callback.finished = nullptr;
    s.callback.user = nullptr;
    const std::int64_t p = s.clock.FirstSample(frame);
    if (p >= s.total)
        return OutOfRange;
    s.position = p;
    FrameAudioBuffer& buffer = *s.ring.front();
    const int frames = static_cast<int>(std::min(s.clock.FirstSample(frame + 1), s.total) - p);
    // On this thread, the program's: from the document as it is now.
    PullSamples(Mix{s.project, s.composition, s.sequence}, buffer.bytes.data(), frames);
    buffer.size = frames * 2 * s.channels;
    // No context: a scrubbed frame publishes no frame number and runs no callback.
    if (!s.voice->Submit(buffer.bytes.data(), static_cast<std::uint32_t>(buffer.size), nullptr, true))
        return AudioCallFailed;
    if (!s.voice->Start())
        return AudioCallFailed;
    return Ok;
}

PlaybackEngine::Err PlaybackEngine::Stop() {
    if (!impl_->voice)
        return NotInitialized;
    impl_->Halt();
    return Ok;
}

PlaybackEngine::Err PlaybackEngine::Refresh() {
    Impl& s = *impl_;
    const project::ProjectPtr project = s.project;
    switch (s.type) {
    case Media: {
        const project::MediaAssetPtr asset = s.media;
        return Initialize(project, asset);
    }
    case Sequence: {
        const project::EditorSequencePtr sequence = s.sequence;
        return Initialize(project, sequence);
    }
    case Composition: {
        const project::CompositionAssetPtr composition = s.composition;
        return Initialize(project, composition);
    }
    case None:
        break;
    }
    return NotInitialized;
}

bool PlaybackEngine::IsPlaying() const {
    return impl_->playing;
}

int PlaybackEngine::CurrentPlaybackVideoFrame() const {
    return impl_->callback.Shown();
}

bool PlaybackEngine::HasSoundOutput() const {
    return impl_->soundOutput;
}

void PlaybackEngine::DocumentChanged() {
    if (impl_->playing)
        impl_->HandOver(false);
}

std::uint64_t PlaybackEngine::MixedRevision() const {
    return impl_->mixedRevision.load(std::memory_order_acquire);
}

void PlaybackEngine::SetThreadProject(ThreadProject enter) {
    impl_->enter = std::move(enter);
}

void PlaybackEngine::SetSoundingClock(std::function<std::int64_t()> clock) {
    impl_->callback.clock = std::move(clock);
}

void PlaybackEngine::Uninitialize() {
    impl_->Stop();
    impl_->DropCopy();
    impl_->ReleaseOwners();
    impl_->type = None;
}

int PlaybackEngine::ReadMediaBlock(unsigned char* buffer, int frames) {
    Impl& s = *impl_;
    const std::size_t bytes = static_cast<std::size_t>(frames) * 4;
    const project::MediaAudioStreamPtr stream = s.media->AudioStream();
    if (!stream) {
        // A video-only asset plays silence and advances.
        std::memset(buffer, 0, bytes);
        return frames;
    }
    if (s.direct) {
        int read = 0;
        stream->GetSamples(s.position, frames, buffer, static_cast<int>(bytes), &read);
        if (read != frames)
            std::memset(buffer, 0, bytes);
        return frames;
    }
    if (stream->ConformedLength() == 0)
        return 0; // the position holds until the cache worker provides the file
    const int read = std::max(stream->ReadConformedSamples(s.position, frames, buffer), 0);
    std::memset(buffer + static_cast<std::size_t>(read) * 4, 0, bytes - static_cast<std::size_t>(read) * 4);
    return frames;
}

int PlaybackEngine::PullSamples(const Mix& mix, unsigned char* buffer, int frames) {
    Impl& s = *impl_;
    const std::size_t bytes = static_cast<std::size_t>(frames) * 2 * s.channels;
    int got = 0;
    try {
        switch (s.type) {
        case Media:
            got = ReadMediaBlock(buffer, frames);
            break;
        case Composition:
            // A shot the copy does not hold (taken out since) is silence, its frames advancing.
            got = mix.composition
                      ? CompositionAudioMixer::GetSamples(mix.project, mix.composition, s.position, frames,
                                                          buffer, static_cast<int>(bytes), 0, 0)
                      : frames;
            break;
        case Sequence:
            got = mix.sequence ? SequenceAudioMixer::GetSamples(mix.project, mix.sequence, s.position, frames,
                                                                buffer, static_cast<int>(bytes), 0, 0)
                               : frames;
            break;
        case None:
            break;
        }
    } catch (const std::exception& e) {
        // Playback goes on in silence rather than ending the program; once per playback.
        if (!s.reportedReadFailure)
            qWarning("Playback: the sound at sample %lld could not be read (%s); it plays as silence",
                     static_cast<long long>(s.position), e.what());
        s.reportedReadFailure = true;
        got = frames;
        std::memset(buffer, 0, bytes);
    }
    got = std::clamp(got, 0, frames);
    const std::size_t filled = static_cast<std::size_t>(got) * 2 * s.channels;
    std::memset(buffer + filled, 0, bytes - filled);
    return got;
}

void PlaybackEngine::UpdatePlayback() {
    Impl& s = *impl_;
    const bool fromCopy = s.PlaysFromCopy();
    if (fromCopy) {
        // Every run has a thread of its own: a copy kept from the run before enters this one too.
        if (s.enter && s.copy)
            s.enter(s.copy);
        s.CatchUp();
    }
    const Mix media;
    struct Leave {
        Impl& s;
        ~Leave() {
            if (s.enter && s.PlaysFromCopy())
                s.enter(nullptr);
        }
    } leave{s};
    int index = 0;
    while (s.position < s.total) {
        // The stop event is looked at, without waiting, before every fill, wait and submission.
        if (s.stop.TryWait())
            return;
        // A snapshot handed over since the last block: the copy follows it before this one.
        if (fromCopy && s.handedCount.load(std::memory_order_acquire) != s.takenCount)
            s.CatchUp();
        FrameAudioBuffer& buffer = *s.ring[static_cast<std::size_t>(index)];
        // Exactly the sound of one video frame: [S(f), S(f + 1)), the first of a run from inside it.
        const std::int64_t frame = s.clock.FrameOfSample(s.position);
        const std::int64_t end = std::min(s.clock.FirstSample(frame + 1), s.total);
        const int frames = static_cast<int>(std::max<std::int64_t>(end - s.position, 1));
        buffer.videoFrame = static_cast<int>(frame);
        buffer.size = frames * 2 * s.channels;
        s.position += PullSamples(fromCopy ? s.mix : media, buffer.bytes.data(), frames);
        while (s.voice->QueuedBuffers() >= kMaxQueued) {
            if (s.stop.TryWait())
                return;
            s.callback.bufferEnd.Wait();
        }
        if (s.stop.TryWait())
            return;
        s.voice->Submit(buffer.bytes.data(), static_cast<std::uint32_t>(buffer.size), &buffer,
                        s.position >= s.total);
        index = (index + 1) % kRingSize;
    }
    while (s.voice->QueuedBuffers() > 0) {
        if (s.stop.TryWait())
            return;
        s.callback.bufferEnd.Wait();
    }
    s.playing = false;
}

} // namespace oxel::vimra
