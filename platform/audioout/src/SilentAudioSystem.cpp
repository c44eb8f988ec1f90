#include <audioout/AudioOutput.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace oxel::audioout {
namespace {

// The period of a pull, as SDL's devices take about 20 ms at a time.
constexpr std::chrono::milliseconds kPeriod{20};

// One voice and its pulling thread. The thread sleeps while the voice is stopped; a pull runs under
// pullLock_, which Stop takes, so that no callback fires once Stop has returned.
class SilentVoice final : public AudioVoice {
public:
    SilentVoice(const AudioFormat& format, AudioVoiceCallback* callback, BlockStartObserver observer)
        : format_(format), queue_(format.channels * 2, callback, std::move(observer)),
          scratch_(static_cast<std::size_t>(format.sampleRate) * static_cast<std::size_t>(format.channels) *
                   2),
          thread_([this] { Run(); }) {}

    ~SilentVoice() override {
        {
            std::lock_guard lock(pullLock_);
            quit_ = true;
            running_ = false;
        }
        wake_.notify_all();
        thread_.join();
    }

    bool Start() override {
        {
            std::lock_guard lock(pullLock_);
            if (!running_) {
                running_ = true;
                origin_ = std::chrono::steady_clock::now();
                pulled_ = 0;
            }
        }
        wake_.notify_all();
        return true;
    }
    void Stop() override {
        std::lock_guard lock(pullLock_);
        running_ = false;
    }
    bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) override {
        return queue_.Submit(bytes, size, context, endOfStream);
    }
    void Flush() override { queue_.Flush(); }
    int QueuedBuffers() const override { return queue_.QueuedBuffers(); }

private:
    void Run() {
        std::unique_lock lock(pullLock_);
        while (!quit_) {
            if (!running_) {
                wake_.wait(lock, [this] { return quit_ || running_; });
                continue;
            }
            // Sleeps to the end of the next period, then pulls what the wall clock says has played.
            const auto due = origin_ + kPeriod * (pulled_ / PeriodFrames() + 1);
            wake_.wait_until(lock, due, [this] { return quit_ || !running_; });
            if (quit_ || !running_)
                continue;
            const auto elapsed = std::chrono::steady_clock::now() - origin_;
            const std::int64_t owed = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                                          format_.sampleRate / 1000000 -
                                      pulled_;
            // A thread that slept long (a busy machine) catches up by at most a second at a time.
            const std::int64_t frames = std::min<std::int64_t>(owed, format_.sampleRate);
            if (frames <= 0)
                continue;
            queue_.Pull(scratch_.data(), static_cast<std::uint32_t>(frames) *
                                             static_cast<std::uint32_t>(format_.channels * 2));
            pulled_ += frames;
        }
    }
    std::int64_t PeriodFrames() const {
        return std::max<std::int64_t>(1, format_.sampleRate * kPeriod.count() / 1000);
    }

    const AudioFormat format_;
    VoiceQueue queue_;
    std::vector<std::uint8_t> scratch_; // one second of sound, thrown away
    std::mutex pullLock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point origin_;
    std::int64_t pulled_ = 0; // sample frames pulled since the last Start
    std::thread thread_;      // last: it starts in the constructor and reads the members above
};

class SilentDevice final : public AudioDevice {
public:
    SilentDevice(const AudioFormat& format, BlockStartObserver observer)
        : format_(format), observer_(std::move(observer)) {}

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
        return std::make_unique<SilentVoice>(format, callback, observer_);
    }

private:
    AudioFormat format_;
    BlockStartObserver observer_;
};

class SilentAudioSystem final : public AudioSystem {
public:
    std::unique_ptr<AudioDevice> OpenDevice(const AudioFormat& format, int* code) override {
        if (format.channels < 1 || format.channels > 2 || format.sampleRate <= 0) {
            if (code)
                *code = AudioDeviceFailed;
            return nullptr;
        }
        if (code)
            *code = AudioOk;
        return std::make_unique<SilentDevice>(format, observer_);
    }
};

} // namespace

AudioSystemPtr CreateSilentAudioSystem() {
    return std::make_shared<SilentAudioSystem>();
}

} // namespace oxel::audioout
