#pragma once
// Sound output for the playback engine: an audio system, the device it plays on, and one source
// voice per device that plays queued blocks of 16-bit PCM. Three backends: SDL2 (the program's; SDL
// picks PipeWire, PulseAudio or ALSA and converts to the device's own format, so the voice always
// plays at exactly its rate and channel count), a silent one paced by the steady clock for machines
// without sound, and a manual one for tests, which has no thread and is pulled by Pump on the
// calling thread through the same routine as the SDL callback.
//
// What a voice promises:
// - Blocks play in submission order, unconverted. A queue that runs dry plays silence.
// - OnBufferStart(context) fires when the first byte of a block is pulled, OnBufferEnd(context)
//   when its last byte is pulled. The start comes through OnBufferStartInPull, which also tells how
//   many sample frames of that pull lie before the block: a device sounds a pull over the period
//   after it, so one pull may start several blocks that sound that far apart. Within one pull the previous
//   block's end comes before the next block's start. Blocks submitted with a null context fire neither.
// - OnStreamEnd fires once, right after the end of a block submitted with endOfStream.
// - QueuedBuffers counts blocks not yet fully pulled, a partly pulled head included.
// - Flush drops every queued block and fires OnBufferEnd, on the calling thread, for each dropped
//   block with a context: that is what wakes a thread waiting for a block to end.
// - After Stop returns, no pull is running and none runs until Start: no callback fires.
// - Callbacks run on the audio thread (the caller of Pump for the manual backend), under the voice's
//   queue lock. They must not block and must not call back into the voice or its owner.
// - Submitted bytes are not copied: they must stay valid until the block's end (or a Flush).
//
// Result codes follow the playback engine's: 3 the audio system could not start, 4 no device
// could be opened, 5 no voice could be made. The engine's code 2 (audio library missing) cannot
// arise: SDL2 is linked when the program loads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace oxel::audioout {

enum AudioResult : std::int32_t {
    AudioOk = 0,
    AudioEngineFailed = 3,
    AudioDeviceFailed = 4,
    AudioVoiceFailed = 5,
};

class AudioVoiceCallback {
public:
    virtual ~AudioVoiceCallback() = default;
    virtual void OnBufferStart(void* context) = 0;
    // The start of a block framesBefore sample frames into the pull; by default OnBufferStart.
    virtual void OnBufferStartInPull(void* context, std::uint32_t framesBefore) {
        static_cast<void>(framesBefore);
        OnBufferStart(context);
    }
    virtual void OnBufferEnd(void* context) = 0;
    virtual void OnStreamEnd() = 0;
};

// Interleaved signed 16-bit little-endian PCM.
struct AudioFormat {
    int channels = 2;
    int sampleRate = 48000;
};

class AudioVoice {
public:
    virtual ~AudioVoice() = default;
    // False when the output could not be started.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Queues size bytes (whole sample frames). False for a size that is not whole frames.
    virtual bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) = 0;
    virtual void Flush() = 0;
    virtual int QueuedBuffers() const = 0;
};

// The device: opened with the engine's format; voices must match it and go before it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const AudioFormat& Format() const = 0;
    // Null with code AudioVoiceFailed when the format is not the device's or a voice already exists.
    virtual std::unique_ptr<AudioVoice> CreateVoice(const AudioFormat& format, AudioVoiceCallback* callback,
                                                    int* code) = 0;
};

// Called on the audio thread at every block start, after the voice's own callback, with the
// sample frames of submitted blocks pulled before that block: for measuring the audio clock.
using BlockStartObserver = std::function<void(std::int64_t framesPulled)>;

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // Null with code AudioDeviceFailed when there is no device to play on.
    virtual std::unique_ptr<AudioDevice> OpenDevice(const AudioFormat& format, int* code) = 0;
    // Applies to the voices made afterwards.
    void SetBlockStartObserver(BlockStartObserver observer) { observer_ = std::move(observer); }

protected:
    BlockStartObserver observer_;
};
using AudioSystemPtr = std::shared_ptr<AudioSystem>;

// The SDL2 audio subsystem; null with code AudioEngineFailed when it cannot start. SDL's choice of
// driver (SDL_AUDIODRIVER) is left alone: without a device, OpenDevice fails.
AudioSystemPtr CreateSdlAudioSystem(int* code);

// Plays nothing: each voice's own thread pulls its blocks at the pace of the steady clock, so that
// what the blocks drive (the pictures) keeps time where no sound can be heard. Every format of one
// or two channels opens.
AudioSystemPtr CreateSilentAudioSystem();

// The voice's queue and the pull routine that every backend runs. Thread-safe; the callbacks of a
// pull fire under the queue's lock, so that a block reported ended is no longer read by anyone.
class VoiceQueue {
public:
    VoiceQueue(int frameBytes, AudioVoiceCallback* callback, BlockStartObserver observer = {});
    bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream);
    void Flush();
    int QueuedBuffers() const;
    // Sample frames queued and not yet pulled.
    std::int64_t QueuedFrames() const;
    // Fills out with size bytes: queued blocks in order, then silence; fires the callbacks.
    void Pull(std::uint8_t* out, std::uint32_t size);

private:
    struct Block {
        const std::uint8_t* bytes;
        std::uint32_t size;
        std::uint32_t pulled;
        void* context;
        bool endOfStream;
    };

    const std::uint32_t frameBytes_;
    AudioVoiceCallback* const callback_;
    const BlockStartObserver observer_;
    mutable std::mutex mutex_;
    std::int64_t framesPulled_ = 0;
    std::vector<Block> blocks_; // a ring would do; the queue stays short (the engine keeps <= 50)
};

// The test backend: no thread. Pump pulls frames on the calling thread; failures of every step
// can be injected.
class ManualAudioSystem : public AudioSystem {
public:
    struct Failures {
        bool system = false; // Create answers AudioEngineFailed
        bool device = false;
        bool voice = false;
        bool start = false;
    };

    // Null with code AudioEngineFailed when failures.system is set.
    static std::shared_ptr<ManualAudioSystem> Create(const Failures& failures, int* code);

    std::unique_ptr<AudioDevice> OpenDevice(const AudioFormat& format, int* code) override;

    // Pulls frames sample frames from the live voice, as the device would; silence (and no
    // callback) while there is no started voice.
    std::vector<std::uint8_t> Pump(int frames);
    // Sample frames pulled from started voices so far.
    std::int64_t FramesPulled() const;
    // Sample frames queued on the started voice and not yet pulled (0 without one), so that a test
    // can pull no faster than the voice is fed.
    std::int64_t QueuedFrames() const;
    Failures& InjectedFailures() { return failures_; }

    struct State; // shared with the device and voice, which may outlive nothing of this object

private:
    explicit ManualAudioSystem(const Failures& failures);
    Failures failures_;
    std::shared_ptr<State> state_;
};

} // namespace oxel::audioout
