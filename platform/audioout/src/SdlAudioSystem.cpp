/*
 * Plays a voice's queue through an SDL2 audio device. SDL calls PullCallback on its own thread,
 * which finds the started voice's queue in a record owned by the device and lets it fill the
 * stream. Start and Stop swap that queue pointer under SDL's device lock. Voices borrow the
 * record, so they must be destroyed before their device.
 */
#include <audioout/AudioOutput.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace oxel::audioout {
namespace {

// The device's callback reads the live voice through this record; the voice is set and cleared
// under SDL's device lock, which SDL also holds around every callback.
struct SdlDeviceState {
    SDL_AudioDeviceID device = 0;
    VoiceQueue* liveQueue = nullptr;
};

void SDLCALL PullCallback(void* user, Uint8* stream, int length) {
    auto* state = static_cast<SdlDeviceState*>(user);
    if (!state->liveQueue) {
        // SDL2 leaves filling the buffer to the callback, so silence has to be written out; zero
        // is silence for signed samples.
        std::memset(stream, 0, static_cast<std::size_t>(length));
        return;
    }
    state->liveQueue->Pull(stream, static_cast<std::uint32_t>(length));
}

class SdlVoice final : public AudioVoice {
public:
    SdlVoice(SdlDeviceState* state, const AudioFormat& format, AudioVoiceCallback* callback,
             BlockStartObserver observer)
        : state_(state), queue_(format.channels * 2, callback, std::move(observer)) {}
    // Detaches the queue before it is destroyed, as the callback could otherwise still pull from
    // it.
    ~SdlVoice() override { Stop(); }

    bool Start() override {
        SDL_LockAudioDevice(state_->device);
        state_->liveQueue = &queue_;
        SDL_UnlockAudioDevice(state_->device);
        // Unpaused only after the queue is in place, so that the first callback already finds it.
        SDL_PauseAudioDevice(state_->device, 0);
        return SDL_GetAudioDeviceStatus(state_->device) == SDL_AUDIO_PLAYING;
    }
    void Stop() override {
        SDL_PauseAudioDevice(state_->device, 1);
        // Waits for a callback that is running.
        SDL_LockAudioDevice(state_->device);
        // Once this is cleared, later callbacks write silence and no longer reach queue_.
        if (state_->liveQueue == &queue_)
            state_->liveQueue = nullptr;
        SDL_UnlockAudioDevice(state_->device);
    }
    bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) override {
        return queue_.Submit(bytes, size, context, endOfStream);
    }
    void Flush() override { queue_.Flush(); }
    int QueuedBuffers() const override { return queue_.QueuedBuffers(); }

private:
    // Borrowed from the device; even the destructor needs it, through Stop.
    SdlDeviceState* state_;
    VoiceQueue queue_;
};

// A power of two near 20 ms of sound.
Uint16 PeriodFrames(int sampleRate) {
    const int target = std::max(sampleRate / 50, 64);
    int frames = 64;
    // Doubles while the next size is at most one and a half times the target. At 48000 Hz the
    // target is 960 and the limit 1440, so it stops at 1024 frames, about 21 ms; at 8000 Hz the
    // limit is 240 and it stops at 128, 16 ms. The cap of 16384 keeps the result within 16 bits.
    while (frames * 2 <= target * 3 / 2 && frames < 16384)
        frames *= 2;
    return static_cast<Uint16>(frames);
}

class SdlDevice final : public AudioDevice {
public:
    SdlDevice(SDL_AudioDeviceID device, std::unique_ptr<SdlDeviceState> state, const AudioFormat& format,
              BlockStartObserver observer)
        : state_(std::move(state)), format_(format), observer_(std::move(observer)) {
        // The id exists only after the open, but the callback was given the record's address
        // before it, so the id is filled in here.
        state_->device = device;
    }
    // Closing ends the callbacks before the members go, so state_ outlives its last use by SDL.
    ~SdlDevice() override { SDL_CloseAudioDevice(state_->device); }

    const AudioFormat& Format() const override { return format_; }
    std::unique_ptr<AudioVoice> CreateVoice(const AudioFormat& format, AudioVoiceCallback* callback,
                                            int* code) override {
        if (format.channels != format_.channels || format.sampleRate != format_.sampleRate) {
            if (code)
                *code = AudioVoiceFailed;
            return nullptr;
        }
        if (code)
            *code = AudioOk;
        return std::make_unique<SdlVoice>(state_.get(), format, callback, observer_);
    }

private:
    std::unique_ptr<SdlDeviceState> state_;
    AudioFormat format_;
    BlockStartObserver observer_;
};

class SdlAudioSystem final : public AudioSystem {
public:
    SdlAudioSystem() = default;
    // Balances the SDL_InitSubSystem in CreateSdlAudioSystem; SDL counts these calls per
    // subsystem.
    ~SdlAudioSystem() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    std::unique_ptr<AudioDevice> OpenDevice(const AudioFormat& format, int* code) override {
        // On the heap because SDL keeps the address as userdata: it stays the same when ownership
        // moves to the device.
        auto state = std::make_unique<SdlDeviceState>();
        SDL_AudioSpec wanted{};
        wanted.freq = format.sampleRate;
        wanted.format = AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = PeriodFrames(format.sampleRate);
        wanted.callback = PullCallback;
        wanted.userdata = state.get();
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        // The channel count is judged after the open, so a device that did open for an unsupported
        // count is closed again before returning.
        if (device == 0 || format.channels < 1 || format.channels > 2) {
            if (device != 0)
                SDL_CloseAudioDevice(device);
            if (code)
                *code = AudioDeviceFailed;
            return nullptr;
        }
        if (code)
            *code = AudioOk;
        return std::make_unique<SdlDevice>(device, std::move(state), format, observer_);
    }
};

} // namespace

AudioSystemPtr CreateSdlAudioSystem(int* code) {
    // A system object is made only after this succeeds, so its destructor never quits a subsystem
    // that did not start.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (code)
            *code = AudioEngineFailed;
        return nullptr;
    }
    if (code)
        *code = AudioOk;
    return std::make_shared<SdlAudioSystem>();
}

} // namespace oxel::audioout
