// Waves through the real host (identity at amplitude 0, the distance to the image with each wrap,
// the relief lighting, the light controls following the switch), once on a layer of a composition
// rendered by the engine, and, for the distortion map, through the fake host (map layers, blur, the
// channel selector).

#include "Waves.h"

#include <framework/RenderTargets.h>
#include <plugintest/EngineComposition.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace oxel::plugintest;
using ::glaro::testing::GlApiPatch;
using ::glaro::testing::RealGl;

namespace {

constexpr int kSize = 64;
constexpr float kPi = 3.141564f;
constexpr float kRadians = 0.017453132f;

float Wrap(float p, int mode) {
    if (mode == 1)
        return p - std::floor(p);
    if (mode == 2) {
        const float half = p * 0.5f;
        return 1.0f - std::fabs((half - std::floor(half)) * 2.0f - 1.0f);
    }
    return p;
}

// The texel the wave stage reads for a frame coordinate p on one axis of a source whose
// allocation equals its size (bounds 0..1, one texel 1/64), or -1 outside.
int TexelRead(float p, int wrap) {
    p = Wrap(p, wrap);
    const float dim = 1.0f / kSize;
    p = p * (1.0f - dim) + dim * 0.5f;
    if (p < 0.0f || p > 1.0f)
        return -1;
    return std::min(kSize - 1, static_cast<int>(std::floor(p * kSize)));
}

// What the wave stage shows of the gradient when every pixel reads (px(x), py(y)).
ImageRGBAF ExpectedReads(const std::function<float(int)>& px, const std::function<float(int)>& py, int wrap,
                         float light = 1.0f) {
    ImageRGBAF image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int sx = TexelRead(px(x), wrap), sy = TexelRead(py(y), wrap);
            if (sx < 0 || sy < 0)
                SetPixel(image, x, y, {0, 0, 0, 0});
            else
                SetPixel(image, x, y,
                         {(sx + 0.5f) / kSize * light, (sy + 0.5f) / kSize * light, 0.5f * light, 1});
        }
    return image;
}

float Centre(int i) {
    return (i + 0.5f) / kSize;
}

class WavesThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> waves = host.Effect(L"Waves");
    std::shared_ptr<oxel::project::EffectInstance> instance = host.NewEffectInstance(waves);
    Texture source{Gradient(kSize, kSize), GL_RGBA32F, 0};
    Target target{kSize, kSize};

    oxel::project::PropertyManager& Properties() { return instance->Properties(); }
    ImageRGBAF Render(int time = 0) {
        return host.RenderEffect(*waves, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize, .time = time});
    }
};

TEST_F(WavesThroughTheHost, AmplitudeZeroShowsTheImageUnmoved) {
    ASSERT_TRUE(waves);
    Properties().SetStaticValue("amplitude", 0.0f);
    EXPECT_TRUE(ImageNear(Render(), ExpectedReads(Centre, Centre, 2), kByteTolerance, "waves-amplitude-0"));
}

TEST_F(WavesThroughTheHost, DistanceTwoShowsHalfSizeWithEachWrap) {
    ASSERT_TRUE(waves);
    Properties().SetStaticValue("amplitude", 0.0f);
    Properties().SetStaticValue("zDist", 2.0f);
    const auto scaled = [](int i) { return (Centre(i) - 0.5f) * 2.0f + 0.5f; };
    for (int wrap : {0, 1, 2}) {
        Properties().SetStaticValue("wrapX", wrap);
        Properties().SetStaticValue("wrapY", wrap);
        const ImageRGBAF image = Render();
        EXPECT_TRUE(ImageNear(image, ExpectedReads(scaled, scaled, wrap), kFloatTolerance,
                              "waves-distance-2-wrap-" + std::to_string(wrap)));
        if (wrap == 0) {
            EXPECT_PIXEL_NEAR(image, 15, 32, {0, 0, 0, 0}, 0.0f);
            EXPECT_PIXEL_NEAR(image, 48, 32, {0, 0, 0, 0}, 0.0f);
        }
        if (wrap == 1) { // column 0 repeats the middle of the image
            EXPECT_NEAR(image.At(0, 32)[0] * kSize - 0.5f, 32.0f, 1.0f);
        }
    }
}

TEST_F(WavesThroughTheHost, IlluminationShadesTheReliefFromTheLightsDirection) {
    ASSERT_TRUE(waves);
    // Frequency 0 and no phase: the wave's slope is 1 everywhere and nothing moves.
    Properties().SetStaticValue("frequency", 0.0f);
    Properties().SetStaticValue("useIllumination", true);
    const double a = 90.0 * double(kRadians), dir = 90.0 * double(kRadians), elev = 22.5 * double(kRadians);
    const double nx = std::cos(a) / std::sqrt(2.0), ny = std::sin(a) / std::sqrt(2.0),
                 nz = 1.0 / std::sqrt(2.0);
    const double light =
        nx * std::cos(dir) * std::sin(elev) + ny * std::sin(dir) * std::sin(elev) + nz * std::cos(elev);
    EXPECT_TRUE(ImageNear(Render(), ExpectedReads(Centre, Centre, 2, float(light)), kFloatTolerance,
                          "waves-illumination"));
}

TEST_F(WavesThroughTheHost, TheIlluminationSwitchShowsOrHidesTheLightControls) {
    ASSERT_TRUE(waves);
    const std::vector<std::string> keys = {"lightAngle", "lightDirection", "lightMinBrightness",
                                           "lightMaxBrightness"};
    for (bool on : {true, false}) {
        host.visibilityChanges.clear();
        Properties().SetStaticValue("useIllumination", on);
        waves->NotifyPropertyChanged(instance.get(), "useIllumination");
        ASSERT_EQ(host.visibilityChanges.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(host.visibilityChanges[i].key, keys[i]);
            EXPECT_EQ(host.visibilityChanges[i].visible, on ? 1 : 0);
        }
    }
    host.visibilityChanges.clear();
    waves->NotifyPropertyChanged(instance.get(), "amplitude");
    EXPECT_TRUE(host.visibilityChanges.empty());
}

// The gradient as an image file: PNG rows run top down, GL rows bottom up.
std::wstring GradientFile(const QTemporaryDir& folder) {
    const Pixels gradient = Gradient(kSize, kSize);
    QImage image(kSize, kSize, QImage::Format_RGBA8888);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float* c = gradient.At(x, y);
            image.setPixel(x, kSize - 1 - y,
                           qRgba(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                 int(std::lround(c[2] * 255)), 255));
        }
    const QString path = folder.filePath("gradient.png");
    EXPECT_TRUE(image.save(path));
    return path.toStdWString();
}

class WavesInAComposition : public ::glaro::testing::GlTest {
protected:
    RealHost host;
};

// The engine's effect loop hands Waves its own textures, matrices and sizes: the picture must be the
// one the model gives, as it is through the host alone.
TEST_F(WavesInAComposition, TheEngineRendersWhatTheModelGives) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EngineComposition shot(host, kSize, kSize, 25);
    const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(GradientFile(folder)));
    const auto waves = shot.AddEffect(*layer, host.Effect(L"Waves"));
    waves->Properties().SetStaticValue("amplitude", 0.0f);
    waves->Properties().SetStaticValue("zDist", 2.0f);
    waves->Properties().SetStaticValue("wrapX", 2);
    waves->Properties().SetStaticValue("wrapY", 2);
    const auto scaled = [](int i) { return (Centre(i) - 0.5f) * 2.0f + 0.5f; };
    EXPECT_TRUE(ImageNear(shot.Render(3), ExpectedReads(scaled, scaled, 2), kByteTolerance, "waves-engine"));
}

// The distortion map: another layer, here of the same placement as the effect's, so it is used
// as rendered.
class WavesWithAMap : public ::glaro::testing::GlTest {
protected:
    static constexpr const char* kMapLayer = "7e1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b";
    FakeHost host{oxel::modules::waves::Definition()};
    Texture source{Gradient(kSize, kSize), GL_RGBA32F, 0};
    Texture red{kSize, kSize, Rgba{1, 0, 0, 1}};
    Target target{kSize, kSize};

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        FakeHost::Layer layer;
        layer.info.width = layer.info.height = kSize;
        layer.info.worldMatrix[0] = layer.info.worldMatrix[5] = layer.info.worldMatrix[10] = 1.0f;
        layer.info.worldMatrix[15] = 1.0f;
        layer.info.worldMatrix[12] = layer.info.worldMatrix[13] = -kSize / 2.0f;
        host.layers["0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41"] = layer; // the effect's own layer
        layer.image = red.Record();
        host.layers[kMapLayer] = layer;
        // The observable set-up: no wave, only the phase, which pushes the image down by 10 m.
        host.Set("frequency", 0.0f);
        host.Set("phaseSpeed", 0.25f);
        host.Set("sourceLayer", std::string(kMapLayer));
        host.Set("blurSource", 0.0f);
    }
    ImageRGBAF Render() {
        EffectRecord record(source.Record(), target, kSize, kSize);
        record.record.time = 1000;
        EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        EXPECT_TRUE(host.lent.empty());
        return target.Read();
    }
    // The picture when the map's channel gives m: every pixel reads m * 10 pixels higher.
    static ImageRGBAF Shifted(float m) {
        const float t = -(1000.0f * 0.001f * (0.25f * kPi * 2.0f));
        const float d = 180.0f * kRadians;
        const float dx = 10.0f * std::sin(d) / kSize, dy = 10.0f * std::cos(d) / kSize;
        return ExpectedReads([&](int x) { return Centre(x) + dx * std::sin(t) * m; },
                             [&](int y) { return Centre(y) + dy * std::sin(t) * m; }, 2);
    }
};

TEST_F(WavesWithAMap, TheChannelSelectorReadsTheChosenChannelOfTheMap) {
    struct Case {
        int channel;
        const char* name;
        float m;
    };
    // A map of pure opaque red.
    const Case cases[] = {{0, "red", 1.0f},        {1, "green", 0.0f},        {3, "alpha", 1.0f},
                          {4, "luminance", 0.3f},  {5, "hue", 0.0f},          {6, "lightness", 0.5f},
                          {7, "saturation", 1.0f}, {8, "average", 0.3333333f}};
    for (const Case& c : cases) {
        host.Set("sourceChannel", c.channel);
        EXPECT_TRUE(
            ImageNear(Render(), Shifted(c.m), kFloatTolerance, std::string("waves-channel-") + c.name));
    }
    host.Set("sourceChannel", 4);
    host.Set("invertSource", true);
    EXPECT_TRUE(ImageNear(Render(), Shifted(0.7f), kFloatTolerance, "waves-channel-inverted"));
}

TEST_F(WavesWithAMap, BlurZeroUsesTheMapUnblurred) {
    static std::vector<GLuint> used;
    used.clear();
    GlApiPatch patch;
    patch.Table().UseProgram = [](GLuint program) {
        used.push_back(program);
        RealGl().UseProgram(program);
    };
    host.Set("sourceChannel", 0);
    EXPECT_TRUE(ImageNear(Render(), Shifted(1.0f), kFloatTolerance, "waves-map-unblurred"));
    auto& data = oxel::framework::DataOf(&host.api);
    for (const char* blur : {"Box-Blur:Slow", "Box-Blur:Fast"})
        EXPECT_EQ(std::count(used.begin(), used.end(), GLuint(data.ProgramNameByName(blur))), 0) << blur;
    EXPECT_FALSE(used.empty());
    EXPECT_EQ(host.allocations, 0);
}

TEST_F(WavesWithAMap, ABlurredConstantMapStaysConstant) {
    host.Set("sourceChannel", 0);
    for (float blur : {6.0f, 80.0f}) { // the direct and the summed-area method
        host.allocations = 0;
        host.Set("blurSource", blur);
        EXPECT_TRUE(ImageNear(Render(), Shifted(1.0f), kHalfFloatTolerance, "waves-map-blurred"));
        EXPECT_EQ(host.allocations, 2) << "two float targets for the blur";
    }
}

} // namespace
