// The two audio effects on interleaved 16-bit stereo buffers: through the real host's audio
// wrapper on threads without a GL context, exact sample values; the message answers and the
// declaration failure through the modules' own entry points.

#include "ChannelLevels.h"
#include "Tone.h"

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include <string>
#include <thread>
#include <vector>

using namespace oxel::plugintest;

namespace {

using Samples = std::vector<std::int16_t>; // interleaved left, right

// Flattens frames into the interleaved order the wrapper expects: {{1, 2}, {3, 4}} becomes 1, 2,
// 3, 4. The vector's size is thus twice the number of frames.
Samples Stereo(std::initializer_list<std::pair<std::int16_t, std::int16_t>> frames) {
    Samples s;
    for (const auto& [l, r] : frames) {
        s.push_back(l);
        s.push_back(r);
    }
    return s;
}

class AudioEffects : public ::glaro::testing::GlTest {
protected:
    // Built anew for each test, after the GlTest base class and before the test body.
    RealHost host;

    // Null if the name is missing or the plug-in is not an audio one, so each test asserts on it
    // before making an instance.
    std::shared_ptr<oxel::project::AbstractPluginAudio> Audio(const std::wstring& name) {
        return std::dynamic_pointer_cast<oxel::project::AbstractPluginAudio>(host.Plugin(name));
    }
    // One buffer through the wrapper at 48 kHz, clip time 0 ... 100 ms (the wrapper reports nothing).
    static void Run(oxel::project::AbstractPluginAudio& plugin, oxel::project::EffectInstance* instance,
                    Samples& samples, std::int64_t position = 0, int rate = 48000) {
        // Two samples make a frame. The buffer is rendered in place, so a caller that needs the
        // input again must keep a copy.
        const int frames = int(samples.size() / 2);
        plugin.Render(instance, 2, rate, 16, reinterpret_cast<unsigned char*>(samples.data()), frames, frames,
                      0, 0, 100, position);
    }
};

TEST_F(AudioEffects, ChannelLevelsScalesAndSaturatesEachChannel) {
    const auto levels = Audio(L"Channel Levels");
    ASSERT_TRUE(levels);
    const auto instance = host.NewEffectInstance(levels);
    struct Case {
        float left, right;
        Samples input, expected;
    };
    // A level of x dB is a gain of 10^(x/20). 12 dB is 3.981: 10000 would become 39811 and is held
    // at 32767, while 100 gives 398. -60 dB is 0.001: 16000 gives 16 and the right channel, at 0
    // dB, keeps its values.
    const Case cases[] = {
        {0, 0, Stereo({{32767, -32768}, {-1, 1}, {12345, -4321}}),
         Stereo({{32767, -32768}, {-1, 1}, {12345, -4321}})},
        {12, 12, Stereo({{10000, -10000}, {100, -100}}), Stereo({{32767, -32768}, {398, -398}})},
        {-60, 0, Stereo({{16000, 16000}, {-16000, -999}}), Stereo({{16, 16000}, {-16, -999}})},
    };
    for (const Case& c : cases) {
        // One instance serves all cases, so both levels are set each time; otherwise a case would
        // inherit a level from the one before.
        instance->Properties().SetStaticValue("leftChannel", c.left);
        instance->Properties().SetStaticValue("rightChannel", c.right);
        Samples samples = c.input;
        Run(*levels, instance.get(), samples);
        EXPECT_EQ(samples, c.expected) << "left " << c.left << " dB, right " << c.right << " dB";
    }
}

TEST(ChannelLevelsRamp, TheLevelStepsTowardsTheEndValueWithoutReachingIt) {
    // -60 to 0 dB over four frames: -60, -45, -30 and -15 dB; the right channel held at 0 dB.
    Samples samples = Stereo({{16000, 7}, {16000, 7}, {16000, 7}, {16000, 7}});
    oxel::modules::channel_levels::ApplyLevels(reinterpret_cast<std::uint8_t*>(samples.data()), 4, -60, 0, 0,
                                               0);
    // The step is (0 - -60) / 4 = 15 dB, so 0 dB would only come at a fifth frame. Fractions are
    // cut off, not rounded: -45 dB is a gain of 0.005623 and gives 89.97, stored as 89; -30 dB
    // gives 505.96, stored as 505.
    EXPECT_EQ(samples, Stereo({{16, 7}, {89, 7}, {505, 7}, {2845, 7}}));
}

TEST(ChannelLevelsRamp, EveryBufferGetsTheGainsOfItsOwnRamp) {
    // A run of buffers such as playback sends: the same ramp again, ramps that differ from the last
    // in one of their inputs only, held levels between them, each channel on its own. Every buffer
    // must come out as the frame-by-frame formula gives it, whatever the buffers before it were.
    struct Case {
        int frames;
        float leftStart, leftEnd, rightStart, rightEnd;
    } cases[] = {
        {64, -6, 0, 0, -3},    {64, -6, 0, 0, -3},    {64, -6, 1, 0, -3},
        {64, -5, 1, 0, -3},    {65, -5, 1, 0, -3},    {7, -5, 1, 0, -3},
        {64, -5, 1, 0, -3},    {64, -5, -5, 0, -3},   {64, -5, 1, 2, 2},
        {64, 12, -60, 6, 12},  {64, 0, 0, 0, 0},      {64, -6, 0, 0, -3},
        {64, -0.0f, 0, 0, -3}, {3, -60, 12, 12, -60}, {64, 1e-30f, 2e-30f, 0, -3},
    };
    // The order of the cases matters: each call follows another ramp, so a gain wrongly carried
    // over from an earlier buffer shows up as a difference.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, left " << c.leftStart << " to " << c.leftEnd
                                        << " dB, right " << c.rightStart << " to " << c.rightEnd << " dB");
        Samples samples(std::size_t(c.frames) * 2);
        // Fills the buffer with scattered but repeatable values over the full 16-bit range: the
        // remainder 0 to 65535 is shifted to -32768 to 32767. The first samples are -32768, -1615
        // and 29538.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(int((i * 2654435761u) % 65536u) - 32768);
        Samples expected = samples;
        const auto gain = [&c](float start, float end, int frame) {
            // The difference is taken in double and only the step is rounded to float. The samples
            // are compared exactly, so a change of precision here could move a result by one. For
            // -6 to 0 dB over 64 frames the step is 0.09375, and frame 32 stands at -3 dB.
            const float step = float((double(end) - double(start)) / c.frames);
            return std::pow(10.0f, (start + step * float(frame)) / 20.0f);
        };
        for (int i = 0; i < c.frames; ++i) {
            // Saturate is the module's own function, so this loop checks the gains independently
            // but not the clamping, which the fixed numbers of the tests above cover.
            const std::size_t l = 2 * std::size_t(i);
            expected[l] =
                oxel::modules::channel_levels::Saturate(gain(c.leftStart, c.leftEnd, i) * expected[l]);
            expected[l + 1] =
                oxel::modules::channel_levels::Saturate(gain(c.rightStart, c.rightEnd, i) * expected[l + 1]);
        }
        // Overwrites samples; expected was worked out from its own copy of the input.
        oxel::modules::channel_levels::ApplyLevels(reinterpret_cast<std::uint8_t*>(samples.data()), c.frames,
                                                   c.leftStart, c.leftEnd, c.rightStart, c.rightEnd);
        ASSERT_EQ(samples, expected);
    }
}

TEST_F(AudioEffects, ToneFollowsTheAbsolutePosition) {
    const auto tone = Audio(L"Tone");
    ASSERT_TRUE(tone);
    const auto instance = host.NewEffectInstance(tone);
    // 48 kHz and 400 Hz: a period of 120 frames.
    Samples period(240, 1234);
    // The buffer starts at 1234, a value that would remain visible in any sample left unwritten.
    Run(*tone, instance.get(), period);
    for (std::size_t i = 0; i < period.size(); i += 2)
        ASSERT_EQ(period[i], period[i + 1]) << "both channels alike, frame " << i / 2;
    // Quarter points of the default sine: zero at frames 0 and 60, the peak at 30, the trough at
    // 90. The trough is -32767, not -32768.
    EXPECT_EQ(period[0], 0);
    EXPECT_EQ(period[2 * 30], 32767);
    EXPECT_EQ(period[2 * 60], 0);
    EXPECT_EQ(period[2 * 90], -32767);

    // One whole period, a start before zero, and a position beyond 32 bits, which must keep its
    // phase to the frame.
    for (std::int64_t position : {std::int64_t(120), std::int64_t(-5), std::int64_t(120) * 1000000007 + 7}) {
        Samples later(8, 1234);
        Run(*tone, instance.get(), later, position);
        // The remainder of a negative number is negative in C++, so a period is added and the
        // remainder taken again: -5 gives -5, then 115. The large position gives 7.
        const std::int64_t start = ((position % 120) + 120) % 120;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(later[2 * i], period[2 * ((start + i) % 120)])
                << "position " << position << " frame " << i;
    }

    // Type 1 is a square wave: 60 frames high, 60 low. Unlike the sine it goes down to -32768.
    instance->Properties().SetStaticValue("type", 1);
    Samples square(240, 0);
    Run(*tone, instance.get(), square);
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(square[2 * i], i < 60 ? 32767 : -32768) << "frame " << i;
}

TEST_F(AudioEffects, ToneIsSilentWhenThePeriodIsShorterThanAFrame) {
    const auto tone = Audio(L"Tone");
    ASSERT_TRUE(tone);
    const auto instance = host.NewEffectInstance(tone);
    // 3000 Hz at a rate of 2000 gives a period of two thirds of a frame. The buffer must be
    // overwritten with zeros, not left at 999, and a position below zero must not matter.
    instance->Properties().SetStaticValue("frequency", 3000);
    Samples samples(64, 999);
    Run(*tone, instance.get(), samples, -3, 2000);
    EXPECT_EQ(samples, Samples(64, 0));
}

TEST_F(AudioEffects, BuffersOnWorkerThreadsShareNoState) {
    const auto tone = Audio(L"Tone");
    const auto levels = Audio(L"Channel Levels");
    ASSERT_TRUE(tone && levels);
    const auto toneInstance = host.NewEffectInstance(tone);
    const auto levelsInstance = host.NewEffectInstance(levels);
    // Set before the worker starts, so no property changes while the two threads render.
    levelsInstance->Properties().SetStaticValue("leftChannel", -60.0f);
    Samples reference(240, 0);
    Run(*tone, toneInstance.get(), reference);
    // Each flag is written by one thread only, and toneAlike is read after the join, so neither
    // needs a lock.
    bool toneAlike = true, levelsAlike = true;
    std::thread worker([&] {
        for (int n = 0; n < 50; ++n) {
            Samples s(240, 0);
            Run(*tone, toneInstance.get(), s);
            toneAlike = toneAlike && s == reference;
        }
    });
    for (int n = 0; n < 50; ++n) {
        // A new buffer every round, because Run works in place: a second pass over the same one
        // would scale 16 down again.
        Samples s = Stereo({{16000, 16000}});
        Run(*levels, levelsInstance.get(), s);
        levelsAlike = levelsAlike && s == Stereo({{16, 16000}});
    }
    worker.join();
    EXPECT_TRUE(toneAlike);
    EXPECT_TRUE(levelsAlike);
}

// The entry points themselves: the answer to each message, and a refused first declaration.
struct Module {
    // The relative path must start with a slash, as it is appended directly to the folder. If
    // loading or the symbol lookup fails, notify stays null and the test reports it. RTLD_LOCAL
    // keeps one module's symbols from being used to resolve another's.
    explicit Module(const std::string& relative) {
        handle = ::dlopen((PluginFolder() + relative).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            notify = reinterpret_cast<OxelNotifyFn>(::dlsym(handle, "Notify"));
    }
    // Unloads the module, so notify must not be called after this object is gone.
    ~Module() {
        if (handle)
            ::dlclose(handle);
    }
    void* handle = nullptr;
    OxelNotifyFn notify = nullptr;
};

// Global because the lambdas below are assigned to plain function pointers and cannot capture.
std::vector<std::string> declared;

TEST(AudioEntryPoints, AnswerEachMessageAndStopAtARefusedDeclaration) {
    for (const char* path : {"/Audio/channel-levels/channel-levels.lvxm", "/Audio/Tone/Tone.lvxm"}) {
        SCOPED_TRACE(path);
        Module module(path);
        ASSERT_TRUE(module.notify) << ::dlerror();
        // Every entry is null at first, so a module that called the host for one of these messages
        // would crash the test.
        tagOxelAPI api{};
        // Message 2, the declaration, is tried separately below, once the functions it needs are
        // in place.
        for (int message : {0, 1, 3, 4, 8})
            EXPECT_EQ(module.notify(nullptr, &api, message), OxelNotifySuccess) << message;
        for (int message : {5, 6, 7, 9, 11, 12, -1})
            EXPECT_EQ(module.notify(nullptr, &api, message), OxelNotifyNotHandled) << message;

        // The list outlives the loop round, so the first module's key has to go before the second
        // is tried.
        declared.clear();
        api.defineFloat = [](OxelHost*, const char16_t*, const char16_t*, const char* key, int32_t, float,
                             float, float, int32_t) -> int32_t {
            declared.push_back(key);
            // The negative result is the refusal. A module that carried on regardless would add a
            // second key and fail the count below.
            return -1;
        };
        api.defineChoice = [](OxelHost*, const char16_t*, const char* key, int32_t, const char16_t*,
                              const int32_t*, int32_t) -> int32_t {
            declared.push_back(key);
            return -1;
        };
        api.defineInt = [](OxelHost*, const char16_t*, const char16_t*, const char* key, int32_t, int32_t,
                           int32_t, int32_t) -> int32_t {
            declared.push_back(key);
            return 0;
        };
        EXPECT_EQ(module.notify(nullptr, &api, 2), OxelNotifyNotHandled);
        // An assertion rather than an expectation, since the next line reads element 0.
        ASSERT_EQ(declared.size(), 1u);
        EXPECT_TRUE(declared[0] == "leftChannel" || declared[0] == "type") << declared[0];
    }
}

} // namespace
