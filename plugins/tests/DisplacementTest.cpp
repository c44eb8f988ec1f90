// Displacement: the layer unchanged with both channels off (real host), and through the fake host
// with a map layer: the shift of a full channel with each wrap, no shift where the map is
// transparent, the same shift whatever margin the layer's texture has, and the layer displacing
// itself when the map cannot be rendered.

#include "DisplacementMap.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <vector>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 32;

// Column x holds ((x + 0.5) / 32, 0.5, 0, 1).
Pixels Columns() {
    Pixels p(kSize, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kSize; ++x)
            p.Set(x, y, {(x + 0.5f) / kSize, 0.5f, 0, 1});
    return p;
}

// The column a pixel shows, -1 for transparent.
int ColumnAt(const ImageRGBAF& image, int x) {
    if (image.At(x, 1)[3] == 0.0f)
        return -1;
    return int(std::floor(image.At(x, 1)[0] * kSize));
}

class DisplacementThroughTheHost : public ::glaro::testing::GlTest {};

TEST_F(DisplacementThroughTheHost, BothChannelsOffLeaveTheLayerUnchanged) {
    RealHost host;
    auto plugin = host.Effect(L"Displacement");
    ASSERT_TRUE(plugin);
    auto instance = host.NewEffectInstance(plugin);
    instance->Properties().SetStaticValue("horizontalDisplacement", 8);
    instance->Properties().SetStaticValue("verticalDisplacement", 8);
    const Pixels input = Columns();
    Texture source{input};
    Target target{kSize, 4};
    const ImageRGBAF image =
        host.RenderEffect(*plugin, instance.get(), source.Record(), target, {.width = kSize, .height = 4});
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(ColumnAt(image, x), x);
}

class DisplacementWithAMap : public ::glaro::testing::GlTest {
protected:
    static constexpr const char* kMapLayer = "7e1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b";
    FakeHost host{oxel::modules::displacement_map::Definition()};
    Texture source{Columns(), GL_RGBA32F, 0};
    std::unique_ptr<Texture> map;
    FakeHost::Layer layer;

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        layer.info.width = kSize;
        layer.info.height = 4;
        layer.info.worldMatrix[0] = layer.info.worldMatrix[5] = layer.info.worldMatrix[10] = 1.0f;
        layer.info.worldMatrix[15] = 1.0f;
        host.layers["0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41"] = layer; // the effect's own layer
        host.Set("sourceLayer", std::string(kMapLayer));
        host.Set("verticalDisplacement", 8);
        host.Set("maxHorizontalDisplacement", 8.0f);
    }
    void SetMap(Rgba colour) {
        map = std::make_unique<Texture>(kSize, 4, colour);
        layer.image = map->Record();
        host.layers[kMapLayer] = layer;
    }
    ImageRGBAF Render() {
        Target target(kSize, 4);
        EffectRecord record(source.Record(), target, kSize, 4);
        EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    }
};

TEST_F(DisplacementWithAMap, AFullChannelShiftsHalfTheMaximumWithEachWrap) {
    SetMap({1, 0, 0, 1}); // red 1: +0.5 x 8 px = 4 px
    // The read position in the layer's 0..1, wrapped, then kept half a texel inside.
    const auto column = [](int x, int wrap) {
        float q = (x + 0.5f) / kSize + 4.0f / kSize;
        if (wrap == 1)
            q -= std::floor(q);
        if (wrap == 2)
            q = 1.0f - std::abs((q * 0.5f - std::floor(q * 0.5f)) * 2.0f - 1.0f);
        q = q * (1.0f - 1.0f / kSize) + 0.5f / kSize;
        return q < 0.0f || q > 1.0f ? -1 : std::min(kSize - 1, int(std::floor(q * kSize)));
    };
    for (int wrap : {0, 1, 2}) {
        host.Set("wrapPixels", wrap);
        const ImageRGBAF image = Render();
        for (int x = 0; x < kSize; ++x)
            EXPECT_EQ(ColumnAt(image, x), column(x, wrap)) << "wrap " << wrap << " x " << x;
        EXPECT_EQ(ColumnAt(image, 10), 14);
    }
    EXPECT_EQ(ColumnAt(Render(), 31), 28); // reflected at the right edge
    // Red 0 shifts the other way; a transparent map does not shift at all.
    SetMap({0, 0, 0, 1});
    EXPECT_EQ(ColumnAt(Render(), 10), 6);
    SetMap({0, 0, 0, 0});
    EXPECT_EQ(ColumnAt(Render(), 10), 10);
}

// The host hands a layer's picture in whatever texture it has at hand, often with a margin of
// unused texels around it: the shift is in the picture's own pixels all the same.
TEST_F(DisplacementWithAMap, TheShiftIsTheSameWhateverMarginTheLayersTextureHas) {
    SetMap({1, 0, 0, 1}); // red 1: +0.5 x 8 px = 4 px
    host.Set("wrapPixels", 0);
    const auto columns = [&](int pad) {
        const Texture input{Columns(), GL_RGBA32F, pad};
        Target target(kSize, 4);
        EffectRecord record(input.Record(), target, kSize, 4);
        EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
        const ImageRGBAF image = target.Read();
        std::vector<int> shown;
        for (int x = 0; x < kSize; ++x)
            shown.push_back(ColumnAt(image, x));
        return shown;
    };
    const std::vector<int> tight = columns(0);
    EXPECT_EQ(tight[10], 14);
    EXPECT_EQ(tight[31], -1); // displaced from beyond the right edge
    for (int pad : {3, 32})
        EXPECT_EQ(columns(pad), tight) << "margin " << pad;
}

TEST_F(DisplacementWithAMap, AMapTheHostCannotRenderMakesTheLayerDisplaceItself) {
    SetMap({1, 0, 0, 1});
    host.layers[kMapLayer].image.reset(); // renderLayer answers -3
    host.Set("wrapPixels", 0);
    // The layer's own red (x + 0.5) / 32 drives it: column 24 reads (24.5 / 32 - 0.5) x 8 = 2.125 px on.
    const ImageRGBAF image = Render();
    EXPECT_EQ(ColumnAt(image, 24), 26);
    EXPECT_EQ(ColumnAt(image, 8), 6);
}

} // namespace
