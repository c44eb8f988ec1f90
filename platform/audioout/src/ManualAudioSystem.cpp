/*
 * Plays the audio device for tests: the caller of Pump takes the place of the audio thread.
 * System, device and voice share one State; Start puts the voice's queue into it, Pump pulls from
 * that queue, and Stop takes it out again. All three hold pumpLock, so a queue cannot disappear in
 * the middle of a pull. Failure flags are looked up at each step, so a test can change them
 * between calls.
 */
#include <audioout/AudioOutput.h>

#include <algorithm>

namespace oxel::audioout {

// What the system, its device and its voice share. pumpLock plays the part of SDL's device lock:
// held for a whole pull, taken by Stop so that no callback runs after Stop returns.
struct ManualAudioSystem::State {
    std::mutex pumpLock;
    // Points into the system object, so the system must still exist when a voice is created or
    // started.
    ManualAudioSystem::Failures* failures = nullptr;
    VoiceQueue* liveQueue = nullptr; // the started voice's queue, under pumpLock
    // Keeps the last started voice's value after Stop, so that silent pumps still have its frame
    // size. The initial 4 fits two channels of 2 bytes.
    int liveFrameBytes = 4;
    std::int64_t framesPulled = 0;
};

namespace {

class ManualVoice final : public AudioVoice {
public:
    ManualVoice(std::shared_ptr<ManualAudioSystem::State> state, const AudioFormat& format,
                AudioVoiceCallback* callback, BlockStartObserver observer)
        : state_(std::move(state)), frameBytes_(format.channels * 2),
          queue_(frameBytes_, callback, std::move(observer)) {}
    // Takes the queue out of the shared state before queue_ is destroyed.
    ~ManualVoice() override { Stop(); }

    bool Start() override {
        std::lock_guard lock(state_->pumpLock);
        if (state_->failures->start)
            return false;
        // A voice started while another is live takes its place.
        state_->liveQueue = &queue_;
        state_->liveFrameBytes = frameBytes_;
        return true;
    }
    void Stop() override {
        std::lock_guard lock(state_->pumpLock);
        // A voice that was replaced must not silence the one now playing.
        if (state_->liveQueue == &queue_)
            state_->liveQueue = nullptr;
    }
    bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) override {
        return queue_.Submit(bytes, size, context, endOfStream);
    }
    void Flush() override { queue_.Flush(); }
    int QueuedBuffers() const override { return queue_.QueuedBuffers(); }

private:
    std::shared_ptr<ManualAudioSystem::State> state_;
    // Declared before queue_, whose initializer reads it.
    int frameBytes_;
    VoiceQueue queue_;
};

class ManualDevice final : public AudioDevice {
public:
    ManualDevice(std::shared_ptr<ManualAudioSystem::State> state, const AudioFormat& format,
                 BlockStartObserver observer)
        : state_(std::move(state)), format_(format), observer_(std::move(observer)) {}

    const AudioFormat& Format() const override { return format_; }
    std::unique_ptr<AudioVoice> CreateVoice(const AudioFormat& format, AudioVoiceCallback* callback,
                                            int* code) override {
        if (state_->failures->voice || format.channels != format_.channels ||
            format.sampleRate != format_.sampleRate) {
            if (code)
                *code = AudioVoiceFailed;
            return nullptr;
        }
        if (code)
            *code = AudioOk;
        return std::make_unique<ManualVoice>(state_, format, callback, observer_);
    }

private:
    std::shared_ptr<ManualAudioSystem::State> state_;
    AudioFormat format_;
    BlockStartObserver observer_;
};

} // namespace

ManualAudioSystem::ManualAudioSystem(const Failures& failures)
    : failures_(failures), state_(std::make_shared<State>()) {
    // Takes the address of the member, not of the parameter, which may be gone after construction;
    // InjectedFailures hands out the same member.
    state_->failures = &failures_;
}

std::shared_ptr<ManualAudioSystem> ManualAudioSystem::Create(const Failures& failures, int* code) {
    if (failures.system) {
        if (code)
            *code = AudioEngineFailed;
        return nullptr;
    }
    if (code)
        *code = AudioOk;
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<ManualAudioSystem>(new ManualAudioSystem(failures));
}

std::unique_ptr<AudioDevice> ManualAudioSystem::OpenDevice(const AudioFormat& format, int* code) {
    if (failures_.device || format.channels < 1 || format.sampleRate < 1) {
        if (code)
            *code = AudioDeviceFailed;
        return nullptr;
    }
    if (code)
        *code = AudioOk;
    return std::make_unique<ManualDevice>(state_, format, observer_);
}

std::vector<std::uint8_t> ManualAudioSystem::Pump(int frames) {
    std::lock_guard lock(state_->pumpLock);
    if (frames <= 0)
        return {};
    // Zeroed at once, so the early return below already hands back silence. With 4-byte frames,
    // 480 frames give 1920 bytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * state_->liveFrameBytes, 0);
    if (!state_->liveQueue)
        return out;
    // Callbacks fire in here with pumpLock held; one that called Start, Stop or Pump would lock
    // the same mutex twice.
    state_->liveQueue->Pull(out.data(), static_cast<std::uint32_t>(out.size()));
    // Counts the whole pull, including silence filled in after the queue ran dry; pumps without a
    // started voice do not count.
    state_->framesPulled += frames;
    return out;
}

std::int64_t ManualAudioSystem::FramesPulled() const {
    std::lock_guard lock(state_->pumpLock);
    return state_->framesPulled;
}

} // namespace oxel::audioout

namespace oxel::audioout {

std::int64_t ManualAudioSystem::QueuedFrames() const {
    std::lock_guard lock(state_->pumpLock);
    // The lock is held across the call, so the voice cannot stop and be destroyed while its queue
    // is read.
    return state_->liveQueue ? state_->liveQueue->QueuedFrames() : 0;
}

} // namespace oxel::audioout
