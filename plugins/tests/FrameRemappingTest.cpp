// Jitter, Speed, Stutter and Time Reverse: which frame each shows, through the fake host's indexed
// frames (frame k is a 4 x 4 texture of red k / 1000), and each module rendered once through the
// real host, where a layer without frames gives transparent black or the clamped fetch's fallback.

#include "FrameBlendedRetiming.h"
#include "FreezeFrame.h"
#include "JitterFrames.h"
#include "Reverse.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 4;

class IndexedFrames : public ::glaro::testing::GlTest {
protected:
    std::vector<std::unique_ptr<Texture>> frames;

    // Renders the module at frame c of a layer of count frames; the red of the result tells the frame.
    ImageRGBAF Render(FakeHost& host, int c, int count, int time = 0) {
        while (int(frames.size()) < count)
            frames.push_back(std::make_unique<Texture>(kSize, kSize, Rgba{frames.size() / 1000.0f, 0, 0, 1}));
        host.inputs.clear();
        for (int i = 0; i < count; ++i)
            host.inputs.push_back(frames[i]->Record());
        Texture source(kSize, kSize, Rgba{0, 1, 0, 1});
        Target target(kSize, kSize);
        EffectRecord record(source.Record(), target, kSize, kSize);
        record.record.layerFrame = c;
        record.record.layerFrameCount = count;
        record.record.time = time;
        host.requestedInputs.clear();
        EXPECT_EQ(host.Render(record.record), 1);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    }
    // The frame shown: -1 for transparent black.
    int Shown(FakeHost& host, int c, int count) {
        const ImageRGBAF image = Render(host, c, count);
        const float* p = &image.At(1, 1)[0];
        if (p[3] == 0.0f)
            return -1;
        return int(std::lround(p[0] * 1000.0f));
    }
};

TEST(JitterOffsets, FollowTheSeededGeneratorRoundingHalfAwayFromZero) {
    std::mt19937 generator(200);
    EXPECT_EQ(generator(), 4070049562u);
    // (seed, amount, group, c) -> offset
    const struct {
        int seed, amount, group, c, offset;
    } cases[] = {
        {10, 10, 1, 10, 9}, {10, 10, 1, 11, 0}, {10, 10, 2, 10, 7},
        {10, 10, 2, 11, 7}, {10, 0, 1, 10, 0},  {10, 10, 0, 10, 9}, // a group of 0 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(oxel::modules::jitter_frames::JitterOffset(c.seed, c.amount, c.group, c.c), c.offset)
            << c.seed << " " << c.amount << " " << c.group << " " << c.c;
    for (int c = -50; c < 50; ++c) {
        const int offset = oxel::modules::jitter_frames::JitterOffset(7, 3, 1, c);
        EXPECT_GE(offset, -3);
        EXPECT_LE(offset, 3);
    }
}

TEST_F(IndexedFrames, JitterShowsTheShiftedFrameClampedToTheLayer) {
    FakeHost host(oxel::modules::jitter_frames::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.Set("seed", 10);
    host.Set("jitterAmount", 10);
    host.Set("frameGroup", 1);
    EXPECT_EQ(Shown(host, 10, 40), 19);
    EXPECT_EQ(Shown(host, 11, 40), 11);
    EXPECT_EQ(Shown(host, 10, 15), 14); // frame 19 is past the last
    host.Set("frameGroup", 0);
    EXPECT_EQ(Shown(host, 10, 40), 19);
    EXPECT_TRUE(host.released.empty());
}

TEST_F(IndexedFrames, SpeedBlendsTheFramesEitherSideOfThePositionReached) {
    FakeHost host(oxel::modules::frame_blended_retiming::Definition());
    ASSERT_EQ(host.Load(), 1);
    std::vector<int> times;
    host.SetOverTime("speed", [&](int time) {
        times.push_back(time);
        return FakeHost::Value(0.5f);
    });
    ImageRGBAF image = Render(host, 5, 10, 200);
    EXPECT_EQ(times, (std::vector<int>{0, 40, 80, 120, 160}));
    EXPECT_EQ(host.requestedInputs, (std::vector<int>{2, 3}));
    EXPECT_PIXEL_NEAR(image, 1, 1, {0.0025f, 0, 0, 1}, 1e-5f);

    const struct {
        float speed;
        int c, shown;
    } cases[] = {{1.0f, 7, 7}, {1.0f, 0, 0}, {-1.0f, 3, -1}, {3.0f, 5, -1}};
    for (const auto& c : cases) {
        host.Set("speed", c.speed);
        EXPECT_EQ(Shown(host, c.c, 10), c.shown) << c.speed << " at " << c.c;
    }
}

TEST_F(IndexedFrames, StutterHoldsRunsAndReverseCountsFromTheEnd) {
    FakeHost stutter(oxel::modules::freeze_frame::Definition());
    ASSERT_EQ(stutter.Load(), 1);
    stutter.Set("freeze-frames", 5);
    stutter.Set("frameStart", 2);
    const int expected[13] = {0, 0, 0, 5, 5, 5, 5, 5, 10, 10, 10, 10, 10};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(Shown(stutter, c, 20), expected[c]) << c;
    stutter.Set("freeze-frames", 0);
    EXPECT_EQ(Shown(stutter, 4, 20), 6);

    FakeHost reverse(oxel::modules::reverse::Definition());
    ASSERT_EQ(reverse.Load(), 1);
    EXPECT_EQ(Shown(reverse, 0, 40), 39);
    EXPECT_EQ(Shown(reverse, 39, 40), 0);
    EXPECT_EQ(Shown(reverse, 40, 40), -1);
    EXPECT_TRUE(reverse.released.empty());
}

class FrameRemappingThroughTheHost : public ::glaro::testing::GlTest {};

TEST_F(FrameRemappingThroughTheHost, EachRendersItsLayerWithoutOtherFrames) {
    RealHost host;
    Texture source(kSize, kSize, Rgba{0, 1, 0, 1});
    for (const wchar_t* name : {L"Jitter", L"Speed", L"Stutter", L"Time Reverse"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        auto plugin = host.Effect(name);
        ASSERT_TRUE(plugin);
        auto instance = host.NewEffectInstance(plugin);
        Target target(kSize, kSize);
        // The instance's layer is in no composition: the host gives no frame, so the fetch falls
        // back to transparent black.
        const ImageRGBAF image = host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                                   {.width = kSize, .height = kSize, .layerFrameCount = 1});
        EXPECT_PIXEL_NEAR(image, 1, 1, {0, 0, 0, 0}, 0.0f);
    }
}

} // namespace
