// Drop Shadow: the growth of message 9 (single-precision angles), the real host growing a 32 x 32
// layer's target by exactly what message 9 reported and rendering the shadow under the layer, the
// shadow alone, and a render with no stored size; the 24-byte instance data.

#include "DropShadow.h"

#include <framework/GrowthInstanceData.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oxel::plugintest;
using oxel::modules::drop_shadow::ComputeShadowGrowth;

namespace {

// Growth is checked first as bare numbers, then the stored record is encoded, restored and
// destroyed, and after that come rendered pixels. GrowAndRender asks the plugin for its growth and
// renders the same instance into a target enlarged by the answer, so the reported size and the
// drawn picture have to agree. Row 0 is the bottom of the picture, so growth at the bottom moves
// the layer up by that many rows. The last test renders without asking for growth first.
TEST(DropShadowGrowth, FollowsTheShadowsExtent) {
    const struct {
        float angle;
        int distance;
        float scale;
        int penumbra;
        bool shadowOnly;
        float aspect;
        std::array<int, 4> growth; // left, right, top, bottom
    } cases[] = {
        {180, 5, 1, 2, false, 1, {1, 2, 0, 7}}, // the defaults
        {0, 0, 1, 0, false, 1, {0, 0, 0, 0}},       {90, 10, 1, 0, false, 2, {0, 5, 0, 0}},
        {90, 10, 1, 0, true, 1, {-10, 10, 0, 0}}, // shadow only: the frame moves with the shadow
        {0, 0, 0.5f, 0, true, 1, {-8, -8, -8, -8}},
    };
    for (const auto& c : cases) {
        // An angle of 180 degrees casts the shadow straight down, so the defaults grow the bottom
        // by 5 + 2 = 7 and the top by nothing. Pixel aspect 2 halves a sideways shift of 10 to 5.
        // With the shadow alone, growth may be negative: at scale 0.5 a 32 px layer casts 16 px,
        // so each side gives up 8.
        const auto g = ComputeShadowGrowth(32, 32, 16, 16, c.angle, c.distance, c.scale, c.penumbra,
                                           c.shadowOnly, c.aspect);
        EXPECT_EQ((std::array<int, 4>{g.left, g.right, g.top, g.bottom}), c.growth)
            << c.angle << " " << c.distance;
    }
}

TEST(DropShadowInstanceData, TwentyFourLittleEndianBytesAndOtherSizesIgnored) {
    using namespace oxel::framework;
    const GrowthInstanceData data{32.0f, 24.5f, 1, 2, -3, 7};
    const auto bytes = EncodeGrowthInstanceData(data);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[3], 0x42); // 32.0f = 0x42000000
    // Two 4-byte floats fill bytes 0 to 7, and the four integers start at 8, 12, 16 and 20. In
    // two's complement -3 is FD FF FF FF, lowest byte first.
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[16], 0xFD); // -3
    EXPECT_EQ(bytes[19], 0xFF);
    tagOxelAPI api{};
    CreateGrowthInstanceData(nullptr, &api);
    ASSERT_NE(api.instanceData, nullptr);
    // Only a pointer is stored, so bytes has to outlive each deserialize call below.
    api.serialData = bytes.data();
    api.serialSize = 23;
    DeserializeGrowthInstanceData(nullptr, &api);
    // One byte short, the data is ignored as a whole and the new record keeps its zero width.
    EXPECT_EQ(GrowthInstanceDataOf(&api)->width, 0.0f);
    api.serialSize = 24;
    DeserializeGrowthInstanceData(nullptr, &api);
    const GrowthInstanceData* restored = GrowthInstanceDataOf(&api);
    EXPECT_EQ(restored->height, 24.5f);
    EXPECT_EQ(restored->top, -3);
    EXPECT_EQ(restored->bottom, 7);
    // Frees what restored points to, so that pointer must not be read after this line.
    DestroyGrowthInstanceData(nullptr, &api);
    EXPECT_EQ(api.instanceData, nullptr);
    // Without data every message still answers 1.
    EXPECT_EQ(SerializeGrowthInstanceData(nullptr, &api), 1);
    // serialData still points at 24 valid bytes here, but there is no record to fill.
    EXPECT_EQ(DeserializeGrowthInstanceData(nullptr, &api), 1);
}

class DropShadowThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    // Looked up through host, so it must stay declared after it.
    std::shared_ptr<oxel::project::AbstractPlugin2D> plugin = host.Effect(L"Drop Shadow");

    // Growth from the wrapper, then a render into a target grown by exactly that.
    ImageRGBAF GrowAndRender(int size, const std::function<void(oxel::project::PropertyManager&)>& set,
                             std::array<int, 4>& growth) {
        // Growth and render share one instance, because the growth request leaves data on it that
        // the render uses.
        auto instance = host.NewEffectInstance(plugin);
        set(instance->Properties());
        Texture source(size, size, Rgba{1, 1, 1, 1});
        plugin->GetRenderGrowth(instance.get(), source.Record(), size, size, 1.0f, 1.0f, false, 0, &growth[0],
                                &growth[1], &growth[2], &growth[3]);
        // Negative growth makes the target smaller than the layer.
        const int w = size + growth[0] + growth[1], h = size + growth[2] + growth[3];
        Target target(w, h);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target, {.width = w, .height = h});
    }
};

TEST_F(DropShadowThroughTheHost, GrowsTheTargetByTheReportedGrowthAndCastsTheShadowUnderTheLayer) {
    ASSERT_TRUE(plugin);
    std::array<int, 4> growth{};
    // With radius 0 and the other values at their defaults, only the distance of 5 is left, and it
    // goes to the bottom.
    const ImageRGBAF image = GrowAndRender(
        32, [](auto& p) { p.SetStaticValue("radius", 0); }, growth);
    EXPECT_EQ(growth, (std::array<int, 4>{0, 0, 0, 5}));
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 37);
    // The layer sits at (0, 5), opaque white; below it the shadow: black at half alpha.
    EXPECT_PIXEL_NEAR(image, 16, 20, {1, 1, 1, 1}, kHalfFloatTolerance);
    EXPECT_PIXEL_NEAR(image, 16, 2, {0, 0, 0, 0.5f}, kHalfFloatTolerance);

    // An invisible shadow still grows the frame: the bottom gets 5 + 4 = 9 although nothing is
    // drawn there.
    const ImageRGBAF clear = GrowAndRender(
        32,
        [](auto& p) {
            p.SetStaticValue("opacity", 0.0f);
            p.SetStaticValue("radius", 4);
        },
        growth);
    EXPECT_EQ(growth, (std::array<int, 4>{3, 4, 0, 9}));
    for (int y = 0; y < clear.height; ++y)
        for (int x = 0; x < clear.width; ++x) {
            // The layer starts at the left growth of 3 and the bottom growth of 9, and ends at 3 +
            // 32 = 35 and 9 + 32 = 41. The top grew by 0, so it reaches the last row.
            const bool inLayer = x >= 3 && x < 35 && y >= 9 && y < 41;
            EXPECT_PIXEL_NEAR(clear, x, y, inLayer ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 0},
                              kHalfFloatTolerance);
        }
}

TEST_F(DropShadowThroughTheHost, ShadowOnlyWithNoDistanceIsAHalfBlackSquare) {
    ASSERT_TRUE(plugin);
    std::array<int, 4> growth{};
    const ImageRGBAF image = GrowAndRender(
        16,
        [](auto& p) {
            p.SetStaticValue("distance", 0);
            p.SetStaticValue("radius", 0);
            p.SetStaticValue("isShadowOnly", true);
        },
        growth);
    EXPECT_EQ(growth, (std::array<int, 4>{0, 0, 0, 0}));
    // The white layer itself must not appear. Zero growth matters too, since the expected image is
    // exactly 16 x 16.
    EXPECT_TRUE(ImageNear(image, Filled(16, 16, {0, 0, 0, 0.5f}), kHalfFloatTolerance, "drop-shadow-only"));
}

class DropShadowWithTheFakeHost : public ::glaro::testing::GlTest {};

TEST_F(DropShadowWithTheFakeHost, ARenderBeforeAnyGrowthRequestUsesTheLayersOwnFrame) {
    FakeHost host(oxel::modules::drop_shadow::Definition());
    ASSERT_EQ(host.Load(), 1);
    Texture source(8, 8, Rgba{1, 1, 1, 1});
    Target target(8, 8);
    EffectRecord record(source.Record(), target, 8, 8);
    ASSERT_EQ(host.Render(record.record), 1);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    const ImageRGBAF image = target.Read();
    // A division by a stored size of 0 would show up here as an infinite or NaN channel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(std::isfinite(image.At(x, y)[i]));
    EXPECT_PIXEL_NEAR(image, 4, 6, {1, 1, 1, 1}, kHalfFloatTolerance);
}

} // namespace
