// Pond Ripple: the droplets of a second (count, the kept last candidate, landing times, seeds
// that run on across the second) on the CPU; through the real host the cases that leave the image
// as it is, and the same frame rendered twice alike bit for bit while the ripples show.

#include "PondRipple.h"

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;
namespace pr = oxel::modules::pond_ripple;

namespace {

TEST(PondRippleDrops, EachSecondHoldsItsDroplets) {
    std::vector<pr::RippleDrop> drops;
    pr::GenerateDrops(7, 3.0f, 5.0f, drops);
    ASSERT_EQ(drops.size(), 5u);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_GE(drops[i].landingTime, 3.0f);
        EXPECT_LT(drops[i].landingTime, 4.0f);
        if (i > 0) {
            EXPECT_GE(drops[i].generatorSeed, drops[i - 1].generatorSeed) << "the seed runs on";
        }
    }
    std::vector<pr::RippleDrop> again;
    pr::GenerateDrops(7, 3.0f, 5.0f, again);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i].generatorSeed, again[i].generatorSeed);
        EXPECT_EQ(drops[i].landingTime, again[i].landingTime);
    }
    drops.clear();
    pr::GenerateDrops(7, 3.0f, 0.0f, drops);
    EXPECT_TRUE(drops.empty());

    // 2.5 per second: three candidates, the third kept when its test draw is at least 0.5. The
    // test draw is the fifth output of the second's generator (two draws per earlier candidate).
    int kept = 0;
    for (int second = -20; second < 20; ++second) {
        drops.clear();
        pr::GenerateDrops(0, float(second), 2.5f, drops);
        std::mt19937 generator(std::uint32_t(second) * 457u);
        for (int i = 0; i < 4; ++i)
            pr::Uniform(generator);
        const bool third = pr::Uniform(generator) >= 0.5f;
        ASSERT_EQ(drops.size(), third ? 3u : 2u) << second;
        kept += third ? 1 : 0;
    }
    EXPECT_GT(kept, 5);
    EXPECT_LT(kept, 35);
}

TEST(PondRippleDrops, UniformNeverReachesOne) {
    std::mt19937 generator(12345u);
    for (int i = 0; i < 100000; ++i) {
        const float x = pr::Uniform(generator);
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
    }
}

constexpr int kSize = 64;

class PondRipple : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> ripple = host.Effect(L"Pond Ripple");
    Texture source{Gradient(kSize, kSize)};
    Target target{kSize, kSize};

    ImageRGBAF Render(const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values,
                      int time) {
        const auto instance = host.NewEffectInstance(ripple);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        return host.RenderEffect(*ripple, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize, .time = time});
    }
};

bool Same(const ImageRGBAF& a, const ImageRGBAF& b) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 4; ++c)
                if (a.At(x, y)[c] != b.At(x, y)[c])
                    return false;
    return true;
}

TEST_F(PondRipple, NoDropletsNoDisplacementOrNoRipplesLeaveTheImage) {
    ASSERT_TRUE(ripple);
    const ImageRGBAF original = ReadUsedArea(source.Record());
    for (const auto& values : std::vector<std::vector<std::pair<const char*, oxel::project::PropertyValue>>>{
             {{"dripCount", 0.0f}}, {{"displacement", 0.0f}}, {{"rippleCount", 0.0f}}})
        EXPECT_TRUE(ImageNear(Render(values, 2500), original, kFloatTolerance,
                              std::string("pond-") + values[0].first));
}

TEST_F(PondRipple, AFrameRendersAlikeAndShowsItsRipples) {
    ASSERT_TRUE(ripple);
    const std::vector<std::pair<const char*, oxel::project::PropertyValue>> strong = {
        {"dripCount", 20.0f}, {"displacement", 1.0f}, {"rippleWidth", 0.5f}, {"falloff", 0.0f}};
    const ImageRGBAF first = Render(strong, 2500);
    EXPECT_TRUE(Same(first, Render(strong, 1000)) == false) << "another time, other droplets";
    EXPECT_TRUE(Same(first, Render(strong, 2500))) << "the same frame, bit for bit";
    EXPECT_FALSE(Same(first, ReadUsedArea(source.Record()))) << "the ripples displace the image";
}

} // namespace
