// What a material computes from its fields without GL: the post-filter list built from the
// effects' growth, the post-filtered size and offsets, and the layer quad.

#include "MaterialTestSupport.h"

#include <project/testing/FakePlugin.h>

#include <gtest/gtest.h>

using namespace materialtest;
using oxel::project::EffectInstanceList;
using Dim = std::array<std::int32_t, 6>;

namespace {

// Flattens each entry to width, height, left, right, bottom, top, so a whole list compares in one
// EXPECT_EQ. Bottom comes before top here, the reverse of the argument order of Growing.
std::vector<Dim> Dimensions(const AbstractMaterial& material) {
    std::vector<Dim> out;
    for (const PostFilteredDimensionPtr& d : material.postFilteredDimensions)
        out.push_back({d->width, d->height, d->left, d->right, d->bottom, d->top});
    return out;
}

// The growth array is indexed left, right, top, bottom. The caller has to hold the returned
// pointer while the material is in use, because an effect does not keep its plugin alive.
std::shared_ptr<RecordingPlugin> Growing(int left, int right, int top, int bottom) {
    auto plugin = NewPlugin();
    plugin->growth[0] = left;
    plugin->growth[1] = right;
    plugin->growth[2] = top;
    plugin->growth[3] = bottom;
    return plugin;
}

} // namespace

// The list starts with the material's own size and zero margins, so it is not empty even when
// there are no effects.
TEST(PostFilterDimensions, WithoutEffectsOneEntryOfTheMaterialsSize) {
    const TestMaterial material(ImageMaterialKind, 100, 50);
    EXPECT_EQ(Dimensions(material), (std::vector<Dim>{{100, 50, 0, 0, 0, 0}}));
    EXPECT_EQ(material.PostFilteredWidth(), 100);
    EXPECT_EQ(material.PostFilteredHeight(), 50);
    EXPECT_EQ(material.PostFilterOffset(), kcore::matl::KtPoint2_32f(0, 0));
}

TEST(PostFilterDimensions, TheLastEntryIsThePostFilteredSize) {
    TestMaterial material(ImageMaterialKind, 100, 50);
    // Overwrites the computed list with sizes unrelated to 100 by 50, so the getters can only pass
    // by reading the last entry.
    material.postFilteredDimensions = {
        std::make_shared<PostFilteredDimension>(PostFilteredDimension{700, 400, 0, 0, 0, 0}),
        std::make_shared<PostFilteredDimension>(PostFilteredDimension{720, 420, 0, 0, 0, 0})};
    EXPECT_EQ(material.PostFilteredWidth(), 720);
    EXPECT_EQ(material.PostFilteredHeight(), 420);
    material.postFilteredDimensions.clear();
    EXPECT_EQ(material.PostFilteredWidth(), 100) << "an empty list: the material's own size";
    EXPECT_EQ(material.PostFilteredHeight(), 50);
}

TEST(PostFilterDimensions, GrowthIsSummedPerSideInLeftRightBottomTopOrder) {
    const auto plugin = Growing(10, 20, 30, 40);
    const TestMaterial material(ImageMaterialKind, 100, 50, EffectInstanceList{NewEffect(plugin)});
    // Width is 100 + 10 + 20 = 130 and height is 50 + 30 + 40 = 120. The margins differ on all
    // four sides, so a swapped pair would show.
    EXPECT_EQ(Dimensions(material), (std::vector<Dim>{{130, 120, 10, 20, 40, 30}}));
    // The offset pairs left with bottom, and the far offset pairs right with top.
    EXPECT_EQ(material.PostFilterOffset(), kcore::matl::KtPoint2_32f(10, 40));
    EXPECT_EQ(material.PostFilterFarOffset(), kcore::matl::KtPoint2_32f(20, 30));

    // Stops the test here if no call was recorded, since the next line indexes the first one.
    ASSERT_EQ(plugin->growthCalls.size(), 1u);
    const RecordingPlugin::GrowthCall& call = plugin->growthCalls[0];
    EXPECT_EQ(call.width, 100);
    EXPECT_EQ(call.height, 50);
    EXPECT_EQ(call.downsample, 1.0f);
    EXPECT_EQ(call.time, 22) << "the layer time";
    EXPECT_FALSE(call.isGradeOrText);
    // The plugin is handed a texture description with name 0: it carries the size and format, but
    // no GL texture stands behind it.
    const tagOxelTexture& t = call.texture;
    EXPECT_EQ((std::array<std::int32_t, 7>{std::int32_t(t.name), t.type, t.internalFormat, t.allocatedWidth,
                                           t.allocatedHeight, t.width, t.height}),
              (std::array<std::int32_t, 7>{0, GL_UNSIGNED_BYTE, GL_RGBA, 100, 50, 100, 50}));
    EXPECT_EQ((std::array<float, 4>{t.sMin, t.tMin, t.sMax, t.tMax}), (std::array<float, 4>{0, 0, 1, 1}));
}

TEST(PostFilterDimensions, SkippedEffectsRepeatTheEntryBeforeThemAndLaterOnesSeeTheGrowth) {
    const auto first = Growing(10, 20, 30, 40);
    // A growth of 100 per side would change every later entry if the disabled effect were counted.
    const auto disabled = Growing(100, 100, 100, 100);
    const auto audio = std::make_shared<oxel::project::testsupport::FakeAudioPlugin>();
    const auto second = Growing(1, 2, 3, 4);
    const TestMaterial material(TextMaterialKind, 100, 50,
                                EffectInstanceList{NewEffect(first), NewEffect(disabled, false),
                                                   NewEffect(audio), NewEffect(second)});
    // One entry per effect, so list positions match effect positions. The last adds to the running
    // sums: 130 + 1 + 2 = 133, 120 + 3 + 4 = 127, with margins 10 + 1, 20 + 2, 40 + 4 and 30 + 3.
    EXPECT_EQ(Dimensions(material), (std::vector<Dim>{{130, 120, 10, 20, 40, 30},
                                                      {130, 120, 10, 20, 40, 30},
                                                      {130, 120, 10, 20, 40, 30},
                                                      {133, 127, 11, 22, 44, 33}}));
    // Skipped effects are not even asked for their growth.
    EXPECT_TRUE(disabled->growthCalls.empty());
    EXPECT_EQ(audio->CountOf(oxel::project::testsupport::PluginCall::GetRenderGrowth), 0);
    ASSERT_EQ(second->growthCalls.size(), 1u);
    const RecordingPlugin::GrowthCall& call = second->growthCalls[0];
    EXPECT_EQ(call.width, 130);
    EXPECT_EQ(call.height, 120);
    EXPECT_EQ(call.texture.allocatedWidth, 130);
    EXPECT_EQ(call.texture.width, 130);
    EXPECT_EQ(call.texture.allocatedHeight, 120);
    EXPECT_EQ(call.texture.height, 120);
    EXPECT_TRUE(call.isGradeOrText) << "text materials";
}

TEST(PostFilterDimensions, AnEffectWhosePluginIsGoneIsSkipped) {
    auto plugin = Growing(5, 5, 5, 5);
    const auto effect = NewEffect(plugin);
    // Drops the last owning pointer while the effect stays in the list, so the material meets an
    // effect without a plugin.
    plugin.reset();
    const TestMaterial material(ImageMaterialKind, 100, 50, EffectInstanceList{effect});
    EXPECT_EQ(Dimensions(material), (std::vector<Dim>{{100, 50, 0, 0, 0, 0}}));
}

TEST(LayerQuad, CornersFollowTheGrownSizeShiftedByTheMarginAndTheOrigin) {
    using P = kcore::matl::KtPoint3_32f;
    const auto grow = Growing(10, 20, 30, 40);
    struct Case {
        std::int32_t kind;
        bool effects;
        kcore::matl::KtPoint2_32f origin;
        std::array<P, 4> quad;
    };
    // Corners run along x first, then y. With growth the quad is 130 by 120 and starts at minus
    // the left and bottom margins: x from -10 to 120, y from -40 to 80. Without it, the origin
    // alone shifts the quad: -7.5 + 100 = 92.5.
    const Case cases[] = {
        {ImageMaterialKind, false, {0, 0}, {P(0, 0, 0), P(100, 0, 0), P(0, 50, 0), P(100, 50, 0)}},
        {TextMaterialKind,
         false,
         {-7.5f, 3},
         {P(-7.5f, 3, 0), P(92.5f, 3, 0), P(-7.5f, 53, 0), P(92.5f, 53, 0)}},
        {ImageMaterialKind, true, {0, 0}, {P(-10, -40, 0), P(120, -40, 0), P(-10, 80, 0), P(120, 80, 0)}},
        // A grade layer keeps its own size and no shift, whatever its effects.
        {GradeMaterialKind, true, {0, 0}, {P(0, 0, 0), P(100, 0, 0), P(0, 50, 0), P(100, 50, 0)}},
    };
    for (const Case& c : cases) {
        const TestMaterial material(c.kind, 100, 50,
                                    c.effects ? EffectInstanceList{NewEffect(grow)} : EffectInstanceList{}, 0,
                                    {}, c.origin);
        std::vector<P> out;
        // The corners come back twice, as the return value and in the vector, and the loop below
        // holds both to the same points.
        const std::array<P, 4> quad = material.BuildLayerQuad(out);
        ASSERT_EQ(out.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad[i], c.quad[i]) << c.kind << " corner " << i;
            EXPECT_TRUE(out[i].Identical(quad[i]));
        }
    }
}

TEST(MaterialFields, TheConstructorStoresTheTableOrder) {
    const TestMaterial material(VideoMaterialKind, 320, 240, {}, MaterialCacheResult);
    // Compared with the plain number rather than the constant, so renumbering the kind fails here.
    EXPECT_EQ(material.kind, 9);
    EXPECT_EQ(material.pluginInts, (std::array<std::int32_t, 5>{11, 22, 33, 44, 55}));
    EXPECT_EQ(material.cacheResult, 1);
    EXPECT_FALSE(material.cachedPicture);
    EXPECT_EQ(material.pixelAspect, 1.0);
}
