#include <audioout/AudioOutput.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace oxel::audioout;
using namespace std::chrono_literals;

namespace {

// Logs every callback as "start A", "end A", "stream end", with the pump it came in.
class RecordingCallback : public AudioVoiceCallback {
public:
    void OnBufferStart(void* context) override { Log("start " + Name(context)); }
    void OnBufferEnd(void* context) override { Log("end " + Name(context)); }
    void OnStreamEnd() override { Log("stream end"); }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<int> Pumps() const {
        std::lock_guard lock(mutex_);
        return pumps_;
    }
    std::atomic<int> pump{0};

private:
    static std::string Name(void* context) { return std::string(1, *static_cast<char*>(context)); }
    void Log(const std::string& text) {
        std::lock_guard lock(mutex_);
        events_.push_back(text);
        pumps_.push_back(pump.load());
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<int> pumps_;
};

std::vector<std::uint8_t> Pattern(int frames, int seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 31 + 1) & 0xFF);
    return bytes;
}

struct ManualRig {
    std::shared_ptr<ManualAudioSystem> system = ManualAudioSystem::Create({}, nullptr);
    std::unique_ptr<AudioDevice> device;
    std::unique_ptr<AudioVoice> voice;
    RecordingCallback callback;

    ManualRig() {
        device = system->OpenDevice({2, 48000}, nullptr);
        voice = device->CreateVoice({2, 48000}, &callback, nullptr);
    }
};

} // namespace

// Three blocks of 1600 frames pulled 1000 at a time: each start and end fires in the pump that
// pulls the block's first and last byte, ends before the next start, and the stream end last.
TEST(ManualAudioOutput, CallbacksInOrderAndInTheirPump) {
    ManualRig rig;
    char a = 'A', b = 'B', c = 'C';
    const auto blockA = Pattern(1600, 1), blockB = Pattern(1600, 2), blockC = Pattern(1600, 3);
    ASSERT_TRUE(rig.voice->Submit(blockA.data(), 6400, &a, false));
    ASSERT_TRUE(rig.voice->Submit(blockB.data(), 6400, &b, false));
    ASSERT_TRUE(rig.voice->Submit(blockC.data(), 6400, &c, true));
    ASSERT_TRUE(rig.voice->Start());

    std::vector<std::uint8_t> pulled;
    for (int pump = 0; pump < 5; ++pump) {
        rig.callback.pump = pump;
        const auto bytes = rig.system->Pump(1000);
        pulled.insert(pulled.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(rig.callback.Events(), (std::vector<std::string>{"start A", "end A", "start B", "end B",
                                                               "start C", "end C", "stream end"}));
    // A: frames 0..1599 (pumps 0-1); B: 1600..3199 (pumps 1-3); C: 3200..4799 (pumps 3-4).
    EXPECT_EQ(rig.callback.Pumps(), (std::vector<int>{0, 1, 1, 3, 3, 4, 4}));

    // Bit-exact, then silence once the queue is dry.
    std::vector<std::uint8_t> expected = blockA;
    expected.insert(expected.end(), blockB.begin(), blockB.end());
    expected.insert(expected.end(), blockC.begin(), blockC.end());
    expected.resize(5000 * 4, 0);
    EXPECT_EQ(pulled, expected);
    const auto dry = rig.system->Pump(500);
    EXPECT_EQ(dry, std::vector<std::uint8_t>(2000, 0));
    EXPECT_EQ(rig.callback.Events().size(), 7u);
}

TEST(ManualAudioOutput, QueuedBuffersCountsAPartlyPulledHead) {
    ManualRig rig;
    char a = 'A';
    const auto block = Pattern(1600, 0);
    for (int i = 0; i < 3; ++i)
        rig.voice->Submit(block.data(), 6400, &a, false);
    rig.voice->Start();
    EXPECT_EQ(rig.voice->QueuedBuffers(), 3);
    rig.system->Pump(100);
    EXPECT_EQ(rig.voice->QueuedBuffers(), 3);
    rig.system->Pump(1500);
    EXPECT_EQ(rig.voice->QueuedBuffers(), 2);
    EXPECT_FALSE(rig.voice->Submit(block.data(), 6402, &a, false)) << "not whole frames";
}

// Flush drops everything and ends each dropped block that has a context; null contexts fire
// nothing; a stopped voice is not pulled.
TEST(ManualAudioOutput, FlushStopAndNullContexts) {
    ManualRig rig;
    char a = 'A', b = 'B';
    const auto block = Pattern(1600, 0);
    rig.voice->Submit(block.data(), 6400, nullptr, false);
    rig.voice->Submit(block.data(), 6400, &a, false);
    rig.voice->Start();
    rig.system->Pump(2000); // null block whole, A begun
    EXPECT_EQ(rig.callback.Events(), (std::vector<std::string>{"start A"}));

    rig.voice->Stop();
    EXPECT_EQ(rig.system->Pump(1600), std::vector<std::uint8_t>(6400, 0));
    EXPECT_EQ(rig.voice->QueuedBuffers(), 1);
    rig.voice->Submit(block.data(), 6400, &b, true);
    rig.voice->Submit(block.data(), 6400, nullptr, true);
    rig.voice->Flush();
    EXPECT_EQ(rig.callback.Events(), (std::vector<std::string>{"start A", "end A", "end B"}));
    EXPECT_EQ(rig.voice->QueuedBuffers(), 0);

    rig.voice->Start();
    rig.voice->Submit(block.data(), 6400, nullptr, true);
    const auto bytes = rig.system->Pump(1600);
    EXPECT_EQ(bytes, block);
    // A block without a context fires no start or end, but its end of stream is still reported.
    EXPECT_EQ(rig.callback.Events(), (std::vector<std::string>{"start A", "end A", "end B", "stream end"}));
}

TEST(ManualAudioOutput, InjectedFailuresGiveTheEngineCodes) {
    int code = 0;
    EXPECT_EQ(ManualAudioSystem::Create({.system = true}, &code), nullptr);
    EXPECT_EQ(code, AudioEngineFailed);

    auto system = ManualAudioSystem::Create({.device = true}, &code);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->OpenDevice({2, 48000}, &code), nullptr);
    EXPECT_EQ(code, AudioDeviceFailed);

    system->InjectedFailures() = {.voice = true};
    auto device = system->OpenDevice({2, 48000}, &code);
    ASSERT_TRUE(device);
    RecordingCallback callback;
    EXPECT_EQ(device->CreateVoice({2, 48000}, &callback, &code), nullptr);
    EXPECT_EQ(code, AudioVoiceFailed);

    system->InjectedFailures() = {.start = true};
    EXPECT_EQ(device->CreateVoice({2, 44100}, &callback, &code), nullptr) << "another format";
    auto voice = device->CreateVoice({2, 48000}, &callback, &code);
    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->Start());
}

// A backend with a clock of its own: the same order as the manual one, paced in real time (0.5 s
// of sound), and no callback once the voice is stopped.
void ExpectBlocksPlayInRealTime(const AudioSystemPtr& system) {
    int code = -1;
    auto device = system->OpenDevice({2, 48000}, &code);
    ASSERT_TRUE(device) << code;
    RecordingCallback callback;
    auto voice = device->CreateVoice({2, 48000}, &callback, &code);
    ASSERT_TRUE(voice);

    std::vector<char> names(15);
    const auto block = Pattern(1600, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = static_cast<char>('a' + i);
        voice->Submit(block.data(), 6400, &names[i], i + 1 == names.size());
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(voice->Start());
    while (voice->QueuedBuffers() > 0 && std::chrono::steady_clock::now() - started < 5s)
        std::this_thread::sleep_for(5ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    voice->Stop();
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
    const auto events = callback.Events();
    ASSERT_EQ(events.size(), 31u);
    EXPECT_EQ(events.front(), "start a");
    EXPECT_EQ(events[events.size() - 2], "end o");
    EXPECT_EQ(events.back(), "stream end");

    // After Stop no callback runs.
    voice->Submit(block.data(), 6400, &names[0], false);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(callback.Events().size(), 31u);
    voice.reset();
}

TEST(SdlAudioOutput, PlaysBlocksInRealTimeOnTheDummyDriver) {
    int code = -1;
    AudioSystemPtr system = CreateSdlAudioSystem(&code);
    ASSERT_TRUE(system) << code;
    ExpectBlocksPlayInRealTime(system);
}

// Where no sound can be heard, the silent backend keeps the same time.
TEST(SilentAudioOutput, PlaysBlocksInRealTime) {
    ExpectBlocksPlayInRealTime(CreateSilentAudioSystem());
}

// A voice started again after a stop goes on from where the queue stands, at the clock's pace
// from the new start (no burst for the time it was stopped), and a destroyed voice ends its thread.
TEST(SilentAudioOutput, AStopHoldsTheQueueAndARestartKeepsThePace) {
    AudioSystemPtr system = CreateSilentAudioSystem();
    auto device = system->OpenDevice({2, 48000}, nullptr);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->CreateVoice({1, 48000}, nullptr, nullptr), nullptr) << "another format";
    RecordingCallback callback;
    auto voice = device->CreateVoice({2, 48000}, &callback, nullptr);
    ASSERT_TRUE(voice);
    std::vector<char> names(10);
    const auto block = Pattern(4800, 1); // 0.1 s each
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = static_cast<char>('a' + i);
        voice->Submit(block.data(), 4800 * 4, &names[i], false);
    }
    ASSERT_TRUE(voice->Start());
    std::this_thread::sleep_for(150ms);
    voice->Stop();
    const int left = voice->QueuedBuffers();
    EXPECT_GE(left, 7);
    EXPECT_LE(left, 9);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voice->QueuedBuffers(), left) << "nothing is pulled while stopped";
    ASSERT_TRUE(voice->Start());
    std::this_thread::sleep_for(120ms);
    EXPECT_GE(voice->QueuedBuffers(), left - 2) << "the stopped time is not made up for";
    voice.reset();
}
