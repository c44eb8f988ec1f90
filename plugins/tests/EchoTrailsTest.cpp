// Echo and Motion Trails: the frames and multipliers of their passes, renders through the fake
// host's indexed frames (blend paths, the accumulation, hand-backs) and once through the real host.

#include "Echo.h"
#include "ForceMotionBlur.h"

#include <framework/RenderTargets.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace oxel::plugintest;
using oxel::modules::echo::EchoPasses;
using oxel::modules::force_motion_blur::TrailFrames;

namespace {

// Checks both effects twice: first as plain numbers, the frame and multiplier of each pass, then
// as pixels drawn from those passes. The rendering tests fill a fake host with one flat-coloured
// texture per layer frame, so a single pixel tells which frames were mixed and with what weight.
// SetFrames has to run before Render, since Render only chooses the layer frame, count and time
// and reads from whatever frames the host holds. Besides the pixel, the tests read the host's
// records of requested frames, allocations and hand-backs. The last test swaps in the real host,
// where neither effect gets any layer frames.
constexpr int kSize = 4;

// Times are in milliseconds and echo times in seconds. At 400 ms, -0.1 s and 25 frames per second,
// the first echo falls at 0.3 s, or 7.5 frames, and is expected as 8; the second falls at 0.2 s,
// exactly 5. The multipliers go 1, 0.5, 0.25, and blend 105 divides them by their sum, 0.8 + 0.4 +
// 0.2 = 1.4. The negative row lands on -20 but expects -19, which is what adding a half and
// truncating toward zero gives.
TEST(EchoPasses, FramesAndMultipliers) {
    const struct {
        int time, c;
        double rate;
        float echoTime;
        int echoes;
        float start, decay;
        int blend;
        std::vector<int> frames;
        std::vector<float> multipliers;
    } cases[] = {
        {10000, 250, 25.0, -2.0f, 1, 1.0f, 1.0f, 2, {250, 200}, {1.0f, 1.0f}},
        {400, 10, 25.0, -0.1f, 2, 1.0f, 0.5f, 2, {10, 8, 5}, {1.0f, 0.5f, 0.25f}},
        {400, 10, 25.0, -0.1f, 2, 0.8f, 0.5f, 105, {10, 8, 5}, {0.8f / 1.4f, 0.4f / 1.4f, 0.2f / 1.4f}},
        {400, 10, 25.0, -0.1f, 1, 0.8f, 0.0f, 105, {10, 8}, {0.8f, 0.0f}}, // decay 0: the multiplier stays
        {400, 10, 0.0, -0.1f, 0, 1.0f, 1.0f, 2, {10}, {1.0f}},             // rate from c / t
        {0, 0, 0.0, 1.0f, 1, 1.0f, 1.0f, 2, {0, 30}, {1.0f, 1.0f}},        // no rate at t = 0: 29.7
        {200, 5, 25.0, -1.0f, 1, 1.0f, 1.0f, 2, {5, -19}, {1.0f, 1.0f}},   // negative time, negative frame
    };
    for (const auto& c : cases) {
        const auto passes = EchoPasses(c.time, c.c, c.rate, c.echoTime, c.echoes, c.start, c.decay, c.blend);
        // The size has to stop the test, because the loop below indexes both expected lists by
        // pass.
        ASSERT_EQ(passes.size(), c.frames.size()) << c.time;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].frame, c.frames[i]) << c.time << " pass " << i;
            EXPECT_NEAR(passes[i].multiplier, c.multipliers[i], 1e-6f) << c.time << " pass " << i;
        }
    }
    // An echo time that is not a number must not turn into some arbitrary frame index; the echo's
    // pass carries the no-frame mark instead.
    EXPECT_EQ(EchoPasses(1000, 10, 25.0, std::nanf(""), 1, 1, 1, 2)[1].frame, oxel::framework::kNoFrame);
}

// The phase slides the window around frame 10 while its length stays at 7 for radius 3. At 0.5 it
// covers 7 to 13 with the binomials of order 6; at 0 it ends on frame 10 with the first half of
// order 12, and at 1 it starts there with the same weights mirrored.
TEST(TrailFrames, BinomialWindowsShiftedByThePhase) {
    // Takes the raw binomials and divides by their sum itself, so the rows stay readable: 20 of 64
    // for the middle frame at phase 0.5, 924 of 2510 for frame 10 at phase 0.
    const auto check = [](float radius, float phase, int c, int first, std::vector<double> raw) {
        const auto frames = TrailFrames(radius, phase, c);
        ASSERT_EQ(frames.size(), raw.size()) << radius << " " << phase;
        double sum = 0;
        for (double w : raw)
            sum += w;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].frame, first + int(i));
            EXPECT_NEAR(frames[i].multiplier, raw[i] / sum, 1e-6);
        }
    };
    check(3, 0.5f, 10, 7, {1, 6, 15, 20, 15, 6, 1});
    check(3, 0.0f, 10, 4, {1, 12, 66, 220, 495, 792, 924});
    check(3, 1.0f, 10, 10, {924, 792, 495, 220, 66, 12, 1});
    check(0, 0.5f, 10, 10, {1});
    // Order 80 at the largest radius: the multipliers still sum to 1.
    const auto wide = TrailFrames(20, 0.0f, 100);
    // Radius 20 gives 2 * 20 + 1 = 41 frames.
    ASSERT_EQ(wide.size(), 41u);
    double total = 0;
    for (const auto& f : wide)
        total += f.multiplier;
    EXPECT_NEAR(total, 1.0, 1e-5);
    // A radius that is not a number falls back to a single frame rather than an unbounded window.
    EXPECT_EQ(TrailFrames(std::nanf(""), 0.5f, 10).size(), 1u);
}

class TemporalRenders : public ::glaro::testing::GlTest {
protected:
    // Owns the textures whose records sit in host.inputs, so they have to live until the last
    // render that uses them.
    std::vector<std::unique_ptr<Texture>> frames;

    // Replaces all frames at once; the old records are dropped together with the textures they
    // describe.
    void SetFrames(FakeHost& host, int count, const std::function<Rgba(int)>& colour) {
        frames.clear();
        host.inputs.clear();
        for (int i = 0; i < count; ++i) {
            frames.push_back(std::make_unique<Texture>(kSize, kSize, colour(i)));
            host.inputs.push_back(frames.back()->Record());
        }
    }
    // The source is green and the tests' frames are built so that a source drawn by mistake would
    // show up in the result. The count is passed apart from SetFrames, so a test can declare a
    // layer shorter than the frames the host holds.
    Rgba Render(FakeHost& host, int c, int count, int time) {
        Texture source(kSize, kSize, Rgba{0, 1, 0, 1});
        Target target(kSize, kSize);
        EffectRecord record(source.Record(), target, kSize, kSize);
        record.record.layerFrame = c;
        record.record.layerFrameCount = count;
        record.record.time = time;
        // Cleared for each render, so the list holds this render's requests alone; allocations and
        // released are left to add up until a test resets them.
        host.requestedInputs.clear();
        EXPECT_EQ(host.Render(record.record), 1);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        const ImageRGBAF image = target.Read();
        return {image.At(2, 1)[0], image.At(2, 1)[1], image.At(2, 1)[2], image.At(2, 1)[3]};
    }
};

::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, float tol) {
    // The comparison is written as a negated "within tolerance" so that a channel that is not a
    // number fails instead of slipping through.
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") channel " << i << " expected " << expected[i];
    return ::testing::AssertionSuccess();
}

TEST_F(TemporalRenders, EchoAddsItsFramesAndBlendsThroughTheProgram) {
    FakeHost host(oxel::modules::echo::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.timeline = tagOxelTimelineSettings{};
    host.timeline->frameRate = 25.0;
    SetFrames(host, 300, [](int k) { return Rgba{k / 1000.0f, 0, 0, 1}; });
    // Frames 250 and 200 carry red 0.25 and 0.2, which add to 0.45; the two alphas add to 2 and
    // are expected unclamped.
    EXPECT_TRUE(Near(Render(host, 250, 300, 10000), Rgba{0.45f, 0, 0, 2}, 1e-5f));
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{250, 200}));
    // Adding needs no working textures, unlike the blend types tested next.
    EXPECT_EQ(host.allocations, 0);

    // Frame 250 = (0.5, 0.5, 0.5, 1), frame 200 = (0.4, 0.8, 1, 1).
    SetFrames(host, 300, [](int k) {
        return k == 250 ? Rgba{0.5f, 0.5f, 0.5f, 1} : k == 200 ? Rgba{0.4f, 0.8f, 1, 1} : Rgba{0, 0, 0, 0};
    });
    host.Set("blendType", 9);
    // Blend type 9 multiplies channel by channel: 0.5 * 0.4, 0.5 * 0.8, 0.5 * 1.
    EXPECT_TRUE(Near(Render(host, 250, 300, 10000), Rgba{0.2f, 0.4f, 0.5f, 1}, 1e-5f));
    EXPECT_EQ(host.allocations, 2);
    host.Set("blendType", 101);
    // Blend type 101 keeps the larger value of each channel.
    EXPECT_TRUE(Near(Render(host, 250, 300, 10000), Rgba{0.5f, 0.8f, 1, 1}, 1e-5f));

    // One pass on the program path draws its frame alone, without working textures.
    host.allocations = 0;
    host.Set("blendType", 9);
    host.Set("numberOfEchoes", 0);
    host.Set("startOpacity", 0.5f);
    // The start opacity scales alpha along with the colour, so 0.5 turns the opaque grey of frame
    // 250 into 0.25 with alpha 0.5.
    EXPECT_TRUE(Near(Render(host, 250, 300, 10000), Rgba{0.25f, 0.25f, 0.25f, 0.5f}, 1e-5f));
    EXPECT_EQ(host.allocations, 0);
}

TEST_F(TemporalRenders, EchoAverageSumsToOneAndHandsBackEveryFallbackFrame) {
    FakeHost host(oxel::modules::echo::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.timeline = tagOxelTimelineSettings{};
    host.timeline->frameRate = 25.0;
    SetFrames(host, 11, [](int) { return Rgba{1, 0, 0, 1}; });
    host.Set("blendType", 105);
    host.Set("numberOfEchoes", 2);
    host.Set("startOpacity", 0.8f);
    host.Set("decay", 0.5f);
    host.Set("echoTime", -0.1f);
    // The weights 4/7, 2/7 and 1/7 sum to 1, so identical red frames come back unchanged.
    EXPECT_TRUE(Near(Render(host, 10, 11, 400), Rgba{1, 0, 0, 1}, 2e-3f));
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{10, 8, 5}));

    // Frames past the layer are transparent textures the host lends: each is handed back.
    host.released.clear();
    host.allocations = 0;
    // The host still holds 11 frames, but a count of 6 ends the layer at frame 5. Frames 10 and 8
    // then add nothing, and only frame 5 remains with its weight of 0.2 / 1.4 = 1/7.
    EXPECT_TRUE(Near(Render(host, 10, 6, 400), Rgba{1.0f / 7.0f, 0, 0, 1.0f / 7.0f}, 2e-3f));
    EXPECT_EQ(host.allocations, 2);
    EXPECT_EQ(host.released.size(), 2u);
}

TEST_F(TemporalRenders, MotionTrailsAccumulatesTheWeightedWindow) {
    FakeHost host(oxel::modules::force_motion_blur::Definition());
    ASSERT_EQ(host.Load(), 1);
    SetFrames(host, 20, [](int k) { return k == 9 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; });
    // Frame 9 is the third of the window 7 to 13, whose weight is 15 of 64. Alpha stays 1 because
    // all frames are opaque and the weights sum to 1.
    EXPECT_TRUE(Near(Render(host, 10, 20, 0), Rgba{15 / 64.0f, 15 / 64.0f, 15 / 64.0f, 1}, 2e-3f));
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{7, 8, 9, 10, 11, 12, 13}));

    host.Set("phase", 0.0f);
    SetFrames(host, 20, [](int k) { return k == 10 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; });
    // With phase 0 the current frame closes the window and has the largest weight.
    EXPECT_TRUE(Near(Render(host, 10, 20, 0), Rgba{924 / 2510.0f, 924 / 2510.0f, 924 / 2510.0f, 1}, 2e-3f));

    // Near the start, frame 0 stands in for the frames before it.
    host.Set("phase", 0.5f);
    SetFrames(host, 20, [](int k) { return k == 0 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 0, 1}; });
    // The window at frame 1 runs from -2 to 4, so the weights of -2, -1 and 0 all fall on frame 0:
    // 22 / 64.
    EXPECT_TRUE(Near(Render(host, 1, 20, 0), Rgba{(1 + 6 + 15) / 64.0f, 0, 0, 1}, 2e-3f));
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{0, 0, 0, 1, 2, 3, 4}));
}

class EchoTrailsThroughTheHost : public ::glaro::testing::GlTest {};

// The expected pixel is exactly zero, so neither the green source nor a leftover of the target may
// show through.
TEST_F(EchoTrailsThroughTheHost, EachRendersItsLayerWithoutOtherFrames) {
    RealHost host;
    Texture source(kSize, kSize, Rgba{0, 1, 0, 1});
    for (const wchar_t* name : {L"Echo", L"Motion Trails"}) {
        auto plugin = host.Effect(name);
        ASSERT_TRUE(plugin);
        auto instance = host.NewEffectInstance(plugin);
        Target target(kSize, kSize);
        const ImageRGBAF image = host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                                   {.width = kSize, .height = kSize, .time = 3000});
        EXPECT_PIXEL_NEAR(image, 1, 1, {0, 0, 0, 0}, 0.0f);
    }
}

} // namespace
