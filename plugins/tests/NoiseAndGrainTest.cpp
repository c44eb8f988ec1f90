// Noise and Grain through the real host, checked by invariants only (the hash's values differ
// between GPUs): amount 0 leaves the image, a frame renders alike every time and repeats after
// 500 ms, the seed changes the pattern, monochrome offsets all channels alike, transparent pixels
// stay transparent, the offsets are centred within their range, and larger grain is smoother.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 64;

class NoiseAndGrain : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Target target{kSize, kSize};

    // Mid-grey, with a transparent column at x = 0.
    static Pixels Grey() {
        Pixels p(kSize, kSize, {0.5f, 0.5f, 0.5f, 1});
        for (int y = 0; y < kSize; ++y)
            p.Set(0, y, {0, 0, 0, 0});
        return p;
    }
    Texture source{Grey()};

    ImageRGBAF Render(const std::wstring& module,
                      std::vector<std::pair<const char*, oxel::project::PropertyValue>> values,
                      int time = 0) {
        const auto plugin = host.Effect(module);
        EXPECT_TRUE(plugin);
        if (!plugin)
            return ImageRGBAF(kSize, kSize);
        const auto instance = host.NewEffectInstance(plugin);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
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

// Mean and extremes of one channel over the opaque columns.
struct Stats {
    double mean = 0;
    float low = 1, high = 0;
};
Stats ChannelStats(const ImageRGBAF& image, int c) {
    Stats s;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            const float v = image.At(x, y)[c];
            s.mean += v;
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
            ++n;
        }
    s.mean /= n;
    return s;
}

// Correlation of horizontally neighbouring pixels (lag 1) of the red channel.
double NeighbourCorrelation(const ImageRGBAF& image) {
    const Stats s = ChannelStats(image, 0);
    double num = 0, den = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize - 1; ++x) {
            const double a = image.At(x, y)[0] - s.mean, b = image.At(x + 1, y)[0] - s.mean;
            num += a * b;
            den += a * a;
        }
    return num / den;
}

void ExpectTransparentColumn(const ImageRGBAF& image) {
    for (int y = 0; y < kSize; ++y)
        EXPECT_PIXEL_NEAR(image, 0, y, (Rgba{0, 0, 0, 0}), 0.0f);
}

TEST_F(NoiseAndGrain, AmountZeroLeavesTheImage) {
    for (const wchar_t* module : {L"Noise", L"Grain"}) {
        SCOPED_TRACE(std::string(module, module + std::wcslen(module)));
        std::vector<std::pair<const char*, oxel::project::PropertyValue>> values = {{"amount", 0.0f}};
        if (std::wstring(module) == L"Grain")
            values.push_back({"size", 2.0f});
        EXPECT_TRUE(ImageNear(Render(module, values), ReadUsedArea(source.Record()), kFloatTolerance,
                              "noise-amount-0"));
    }
}

TEST_F(NoiseAndGrain, NoiseIsRepeatableCentredAndSeeded) {
    const ImageRGBAF first = Render(L"Noise", {}, 120);
    EXPECT_TRUE(Same(first, Render(L"Noise", {}, 120)));
    EXPECT_TRUE(Same(first, Render(L"Noise", {}, 620))) << "the pattern repeats after 500 ms";
    EXPECT_FALSE(Same(first, Render(L"Noise", {{"seed", 1}}, 120)));
    ExpectTransparentColumn(first);
    for (int c = 0; c < 3; ++c) {
        const Stats s = ChannelStats(first, c);
        EXPECT_NEAR(s.mean, 0.5, 0.02) << c;
        EXPECT_GE(s.low, 0.25f - 1e-4f);
        EXPECT_LE(s.high, 0.75f + 1e-4f);
        EXPECT_LT(s.low, 0.3f);
        EXPECT_GT(s.high, 0.7f);
    }
    // Colour noise offsets the channels independently; monochrome alike.
    int differing = 0;
    for (int x = 1; x < kSize; ++x)
        differing += first.At(x, 5)[0] != first.At(x, 5)[1] ? 1 : 0;
    EXPECT_GT(differing, kSize / 2);
    const ImageRGBAF mono = Render(L"Noise", {{"isMonochrome", true}});
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            ASSERT_EQ(mono.At(x, y)[0], mono.At(x, y)[1]);
            ASSERT_EQ(mono.At(x, y)[0], mono.At(x, y)[2]);
        }
}

TEST_F(NoiseAndGrain, GrainIsRepeatableSeededAndLargerWithSize) {
    const ImageRGBAF first = Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 40);
    EXPECT_TRUE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 40)));
    EXPECT_TRUE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 540)));
    EXPECT_FALSE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}, {"seed", 1}}, 40)));
    ExpectTransparentColumn(first);
    const Stats s = ChannelStats(first, 0);
    EXPECT_NEAR(s.mean, 0.5, 0.03);
    EXPECT_GT(s.high - s.low, 0.1f) << "the grain shows";

    const double fine = NeighbourCorrelation(Render(L"Grain", {{"amount", 100.0f}, {"size", 0.5f}}));
    const double coarse = NeighbourCorrelation(first);
    EXPECT_GT(coarse, fine + 0.2) << "fine " << fine << ", coarse " << coarse;
}

} // namespace
