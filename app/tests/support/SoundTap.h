/*
 * Wraps an audio system, its devices, voices and callbacks, passing each call on and noting what
 * goes by. Submit measures a block and files the result under its context pointer; when that
 * context starts to sound, OnBufferStart turns the result into a Block, and the block start
 * observer then adds the pulled count. The wrappers and the observer share one record through a
 * shared_ptr, since these steps may run on different threads.
 */
#pragma once
// What a test hears of the real playback engine: the program's engine made again over an audio
// system of the test's, and that system's record of every block the device pulled.

#include <audioout/AudioOutput.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace oxel::vimra {

// The running program's engine made again over the test's audio system.
struct VimraTestAccess {
    // Returns the engine's own result code, so the test can check that the start succeeded.
    static std::int32_t Engine(Vimra& vimra, const std::shared_ptr<audioout::AudioSystem>& system) {
        return vimra.InitializePlaybackEngine(system);
    }
};

} // namespace oxel::vimra

namespace apptest {

// An audio system (SDL's, say) with a record of what its device pulls from the engine: for each block
// that starts to sound, the time, the sample frames pulled before it, the frame the engine published
// for it, its length, where in it a click (a loud sample after quiet) begins, and its loudest left
// sample.
class SoundTap : public oxel::audioout::AudioSystem {
public:
    // The value -1 means not known: pulled before the observer has reported, frame when no engine
    // is watched, click when no sample was loud enough.
    struct Block {
        std::chrono::steady_clock::time_point at;
        std::int64_t pulled = -1;
        int frame = -1;
        int samples = 0;
        int click = -1;
        int peak = 0;
    };

    // The observer captures the shared record and not this object, so it stays usable if the audio
    // system outlives the tap.
    explicit SoundTap(oxel::audioout::AudioSystemPtr sdl)
        : m_sdl(std::move(sdl)), m_shared(std::make_shared<Shared>()) {
        const std::shared_ptr<Shared> shared = m_shared;
        m_sdl->SetBlockStartObserver([shared](std::int64_t pulled) {
            std::lock_guard lock(shared->mutex);
            // A report counts only after OnBufferStart has added a block, and only once for that
            // block.
            if (shared->starting) {
                shared->blocks.back().pulled = pulled;
                shared->starting = false;
            }
        });
    }
    // On failure the result is null and code holds whatever the wrapped system put there.
    std::unique_ptr<oxel::audioout::AudioDevice> OpenDevice(const oxel::audioout::AudioFormat& format,
                                                            int* code) override {
        std::unique_ptr<oxel::audioout::AudioDevice> device = m_sdl->OpenDevice(format, code);
        return device ? std::make_unique<Device>(std::move(device), m_shared) : nullptr;
    }
    // The engine whose published frame each block is stamped with.
    void Watch(const oxel::vimra::PlaybackEngine* engine) { m_shared->engine = engine; }
    void Clear() {
        std::lock_guard lock(m_shared->mutex);
        m_shared->blocks.clear();
    }
    // Returns a copy made under the lock, so a test can read it while sound goes on playing.
    std::vector<Block> Blocks() const {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->blocks;
    }

private:
    struct Shared {
        // Guards submitted, blocks and starting. The engine pointer is atomic instead, because
        // Watch sets it without the lock.
        std::mutex mutex;
        // Not owned: a watched engine must live for as long as blocks can start, or be replaced
        // through Watch first.
        std::atomic<const oxel::vimra::PlaybackEngine*> engine{nullptr};
        // Keyed by the context pointer; submitting the same context again overwrites its entry.
        std::map<void*, std::tuple<int, int, int>> submitted; // a queued block's length, click and peak
        std::vector<Block> blocks;
        bool starting = false;
    };
    class Callback : public oxel::audioout::AudioVoiceCallback {
    public:
        Callback(oxel::audioout::AudioVoiceCallback* engine, std::shared_ptr<Shared> shared)
            : m_engine(engine), m_shared(std::move(shared)) {}
        void OnBufferStart(void* context) override {
            // The engine goes first, so that the frame read below is the one it published for this
            // block, and it runs before the lock is taken.
            m_engine->OnBufferStart(context);
            // Submit files nothing for a null context, so there is nothing to look up.
            if (context == nullptr)
                return;
            const oxel::vimra::PlaybackEngine* engine = m_shared->engine;
            std::lock_guard lock(m_shared->mutex);
            Block block;
            block.at = std::chrono::steady_clock::now();
            block.frame = engine ? engine->CurrentPlaybackVideoFrame() : -1;
            std::tie(block.samples, block.click, block.peak) = m_shared->submitted[context];
            m_shared->blocks.push_back(block);
            // Leaves the new block open for the observer, which fills in pulled.
            m_shared->starting = true;
        }
        void OnBufferEnd(void* context) override { m_engine->OnBufferEnd(context); }
        void OnStreamEnd() override { m_engine->OnStreamEnd(); }

    private:
        // Not owned; the caller of CreateVoice must keep it alive while the voice can call back.
        oxel::audioout::AudioVoiceCallback* m_engine;
        std::shared_ptr<Shared> m_shared;
    };
    class Voice : public oxel::audioout::AudioVoice {
    public:
        Voice(std::unique_ptr<Callback> callback, int channels, std::shared_ptr<Shared> shared)
            : m_callback(std::move(callback)), m_channels(channels), m_shared(std::move(shared)) {}
        void Attach(std::unique_ptr<oxel::audioout::AudioVoice> voice) { m_voice = std::move(voice); }
        // The inner voice goes first, since it holds a plain pointer to m_callback and may call it
        // until it is gone.
        ~Voice() override { m_voice.reset(); }
        bool Start() override { return m_voice->Start(); }
        void Stop() override { m_voice->Stop(); }
        bool Submit(const std::uint8_t* bytes, std::uint32_t size, void* context, bool endOfStream) override {
            if (context != nullptr) {
                // Samples are 16 bits wide with the channels interleaved, so 4096 bytes of stereo
                // are 1024 sample frames.
                const int samples = int(size / std::uint32_t(2 * m_channels));
                int click = -1;
                int peak = 0;
                for (int i = 0; i < samples; ++i) {
                    std::int16_t left;
                    // Reads the first channel of frame i; memcpy because bytes need not be aligned
                    // for 16-bit access.
                    std::memcpy(&left, bytes + std::size_t(i) * 2 * std::size_t(m_channels), 2);
                    // Only the first loud sample sets click: left samples 0, 120, -9000, 12000
                    // give click 2 and peak 12000. A block that is loud from its start gives 0.
                    // Widening to int lets -32768 be negated without overflow.
                    if (std::abs(int(left)) >= 8000 && click < 0)
                        click = i;
                    peak = std::max(peak, std::abs(int(left)));
                }
                // Filed before the block is passed on, because it may start to sound before the
                // inner Submit returns. The lock ends with this branch, so OnBufferStart can take
                // it meanwhile.
                std::lock_guard lock(m_shared->mutex);
                m_shared->submitted[context] = {samples, click, peak};
            }
            return m_voice->Submit(bytes, size, context, endOfStream);
        }
        void Flush() override { m_voice->Flush(); }
        int QueuedBuffers() const override { return m_voice->QueuedBuffers(); }

    private:
        std::unique_ptr<Callback> m_callback;
        std::unique_ptr<oxel::audioout::AudioVoice> m_voice;
        int m_channels;
        std::shared_ptr<Shared> m_shared;
    };
    class Device : public oxel::audioout::AudioDevice {
    public:
        Device(std::unique_ptr<oxel::audioout::AudioDevice> device, std::shared_ptr<Shared> shared)
            : m_device(std::move(device)), m_shared(std::move(shared)) {}
        const oxel::audioout::AudioFormat& Format() const override { return m_device->Format(); }
        std::unique_ptr<oxel::audioout::AudioVoice> CreateVoice(const oxel::audioout::AudioFormat& format,
                                                                oxel::audioout::AudioVoiceCallback* callback,
                                                                int* code) override {
            // The inner voice needs the callback's address when it is made, so the callback and
            // its owner come first and the inner voice is attached afterwards. Moving the
            // unique_ptr leaves the callback where it is, which keeps wrapped valid.
            auto own = std::make_unique<Callback>(callback, m_shared);
            Callback* wrapped = own.get();
            auto voice = std::make_unique<Voice>(std::move(own), format.channels, m_shared);
            std::unique_ptr<oxel::audioout::AudioVoice> inner = m_device->CreateVoice(format, wrapped, code);
            // The unused wrapper and its callback are freed on return.
            if (!inner)
                return nullptr;
            voice->Attach(std::move(inner));
            return voice;
        }

    private:
        std::unique_ptr<oxel::audioout::AudioDevice> m_device;
        std::shared_ptr<Shared> m_shared;
    };

    oxel::audioout::AudioSystemPtr m_sdl;
    std::shared_ptr<Shared> m_shared;
};

} // namespace apptest
