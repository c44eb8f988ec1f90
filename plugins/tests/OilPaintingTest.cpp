// Oil Painting: a row of grey levels against a CPU model of the bin vote (three horizontal passes;
// the vertical ones see only the pixel itself), radius 0, levels beyond the range, and the backup
// programs after a failed primary series.

#include "OilPainting.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace oxel::plugintest;

namespace {

// One horizontal pass over a row of premultiplied pixels; original gives each output's alpha.
std::vector<Rgba> VotePass(const std::vector<Rgba>& row, const std::vector<Rgba>& original, int radius,
                           int levels) {
    // Results go to a separate row, because later windows still have to read the unchanged input.
    std::vector<Rgba> out(row.size());
    const int n = int(row.size());
    for (int x = 0; x < n; ++x) {
        std::vector<Rgba> bins(levels, Rgba{0, 0, 0, 0});
        for (int i = -radius; i <= radius; ++i) {
            // The window is cut off at the ends of the row; the edge pixel is not repeated, so it
            // gets no extra votes.
            if (x + i < 0 || x + i >= n)
                continue;
            const Rgba& sample = row[x + i];
            // The bin is chosen by the colour without its alpha. Grey 0.485 at alpha 0.5 becomes
            // 0.97 and with 5 levels falls in bin 4, beside its opaque neighbour; undivided it
            // would land in bin 2. Alpha 0 skips the division.
            Rgba u = sample;
            if (u[3] > 0)
                for (int c = 0; c < 3; ++c)
                    u[c] /= u[3];
            // The mean of the channels scaled to the number of levels, later truncated to a bin
            // index: 0.47 with 5 levels gives 2.35, bin 2. The clamp keeps bright values inside
            // the array.
            const float value =
                std::clamp((u[0] + u[1] + u[2]) * 0.333333f * levels, 0.0f, float(levels - 1));
            // The premultiplied sample is added, so a pixel votes with the weight of its alpha and
            // a transparent one adds nothing.
            for (int c = 0; c < 4; ++c)
                bins[int(value)][c] += sample[c];
        }
        Rgba colour{0, 0, 0, 0};
        // The bin with the largest alpha sum wins and gives its average colour. The strict
        // comparison keeps the lower bin on a tie and passes over empty bins, so there is never a
        // division by zero.
        for (const Rgba& bin : bins)
            if (bin[3] > colour[3])
                colour = {bin[0] / bin[3], bin[1] / bin[3], bin[2] / bin[3], bin[3]};
        // Alpha comes from the original row, so the passes change colours but not the shape of the
        // layer.
        const float a = original[x][3];
        out[x] = {colour[0] * a, colour[1] * a, colour[2] * a, a};
    }
    return out;
}

class OilPaintingTest : public ::glaro::testing::GlTest {
protected:
    // Premultiplied input row, filled by SetUp; it is both the source of the renders and the start
    // of the model.
    std::vector<Rgba> row;

    void SetUp() override {
        GlTest::SetUp();
        // Blocks of one grey away from the class boundaries of 5, 10 and 25 levels, so that every
        // window has one clear winner (a tie would be settled by the host's filtering).
        const float greys[12] = {0.13f, 0.13f, 0.13f, 0.47f, 0.47f, 0.47f,
                                 0.77f, 0.77f, 0.77f, 0,     0.97f, 0.97f};
        for (float g : greys)
            row.push_back({g, g, g, 1});
        // These two replace values set by the loop, so they must come after it.
        row[9] = {0, 0, 0, 0}; // a transparent pixel among them
        row[10] = {0.485f, 0.485f, 0.485f, 0.5f};
    }
    Pixels RowPixels() const {
        Pixels p(int(row.size()), 1);
        for (int x = 0; x < int(row.size()); ++x)
            p.Set(x, 0, row[x]);
        return p;
    }
    // The radius here is that of a single pass in pixels, not the value of the plugin's property.
    void ExpectModel(const ImageRGBAF& image, int radius, int levels, const std::string& name) {
        std::vector<Rgba> expected = row;
        // Each pass reads the result of the one before, while the alpha is still taken from the
        // untouched row.
        for (int pass = 0; pass < 3; ++pass)
            expected = VotePass(expected, row, radius, levels);
        for (int x = 0; x < int(row.size()); ++x)
            EXPECT_PIXEL_NEAR(image, x, 0, expected[x], kFloatTolerance) << name << " at " << x;
    }
};

TEST_F(OilPaintingTest, RowFollowsTheBinVoteAndRadiusZeroKeepsIt) {
    RealHost host;
    auto plugin = host.Effect(L"Oil Painting");
    ASSERT_TRUE(plugin);
    const Pixels input = RowPixels();
    Texture source{input};
    const auto render = [&](float radius, int levels) {
        auto instance = host.NewEffectInstance(plugin);
        instance->Properties().SetStaticValue("radius", radius);
        instance->Properties().SetStaticValue("levels", levels);
        Target target{input.width, 1};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = input.width, .height = 1});
    };
    // The property covers the three passes together: 3 gives a radius of 1 per pass and 6 gives 2.
    ExpectModel(render(3.0f, 5), 1, 5, "levels-5");
    ExpectModel(render(6.0f, 10), 2, 10, "levels-10");
    ExpectModel(render(0.0f, 20), 0, 20, "radius-0");
    // With a window of one pixel each pixel wins its own vote, so the result is also compared with
    // the input itself, without the model.
    for (int x = 0; x < input.width; ++x)
        EXPECT_PIXEL_NEAR(render(0.0f, 20), x, 0, row[x], kFloatTolerance);
}

TEST_F(OilPaintingTest, LevelsBeyondTheRangeUseTheNearestProgram) {
    FakeHost host(oxel::modules::oil_painting::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.Set("radius", 6.0f);
    const Pixels input = RowPixels();
    Texture source{input};
    const auto render = [&](int levels) {
        host.Set("levels", levels);
        Target target(input.width, 1);
        EffectRecord record(source.Record(), target, input.width, 1);
        // EXPECT rather than ASSERT, since a fatal assertion returns void and this lambda returns
        // an image.
        EXPECT_EQ(host.Render(record.record), 1);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    };
    // 30 levels must look like 25 and 1 like 5; the radius of 6 set above holds for both renders.
    ExpectModel(render(30), 2, 25, "levels-30");
    ExpectModel(render(1), 2, 5, "levels-1");
}

TEST_F(OilPaintingTest, AFailedPrimarySeriesFallsBackToTheBackupPrograms) {
    // Must be set before Load, where the programs are built.
    oxel::modules::oil_painting::ForceBackupShaders(true);
    FakeHost host(oxel::modules::oil_painting::Definition());
    host.verbose = true;
    ::testing::internal::CaptureStdout();
    const int loaded = host.Load();
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Switched back before the first assertion: a failing ASSERT leaves the test at once, and the
    // setting would stay on for the tests that follow.
    oxel::modules::oil_painting::ForceBackupShaders(false);
    ASSERT_EQ(loaded, 1);
    EXPECT_NE(log.find("Oil Painting Plugin\n"), std::string::npos);
    EXPECT_NE(log.find("Ignore previous error: Loading Backup Shader\n"), std::string::npos);
    host.Set("radius", 3.0f);
    host.Set("levels", 5);
    const Pixels input = RowPixels();
    Texture source{input};
    Target target(input.width, 1);
    EffectRecord record(source.Record(), target, input.width, 1);
    ASSERT_EQ(host.Render(record.record), 1);
    // The same settings as the levels-5 case, so the backup programs are held to the same model.
    ExpectModel(target.Read(), 1, 5, "backup");
}

} // namespace
