// The softening reach of the alpha shadow maps: distances per shared texture channel and the pass
// counts they ask for.

#include "GlTest.h"

#include <glaro/GlaroCamera.h>
#include <passes/shadows/ShadowSoftening.h>

using namespace oxel::glaro::lib;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Builds one AlphaShadowMap for the distance test. Only the texture, the channel and the three
// assigned vectors differ between maps: `a` is a point on the plane, `b` the view point and `n`
// the plane normal, which is stored as given, not normalised.
AlphaShadowMapPtr Map(const kcore::gl::KtTexturePtr& texture, int channel, KtPoint3_32f a, KtPoint3_32f b,
                      KtVector3_32f n) {
    // Created on the first call and shared by the maps, so they cannot differ by camera.
    static const CameraPtr camera =
        oxel::glaro::GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, -32.0f, 32.0f, -32.0f, 32.0f, 1,
                                         1000, 64, 64, 1.0f)
            ->RenderCamera();
    auto map = std::make_shared<AlphaShadowMap>(0, KtPoint3_32f(0, 0, 0), KtVector3_32f(0, 0, 1),
                                                KtVector3_32f(1, 0, 0), camera, texture, texture, channel, 0);
    map->planePoint = a;
    map->viewPoint = b;
    map->planeNormal = n;
    return map;
}

kcore::gl::KtTexturePtr Texture() {
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                                                  GL_LINEAR);
}

class ShadowSoftening : public glaro::testing::GlTest {};

} // namespace

TEST_F(ShadowSoftening, DistancesFillTheChannelsOfTheSharedTexture) {
    const auto shared = Texture();
    const auto other = Texture();
    const AlphaShadowMapList maps{
        Map(shared, 2, {0, 0, 0}, {0, 0, -100}, {0, 0, 2}),
        Map(shared, 0, {0, 0, 0}, {30, 40, 0}, {0.6f, 0.8f, 0}), // |n . d| = 50
        Map(other, 1, {0, 0, 0}, {0, 0, 500}, {0, 0, 1}),        // another texture: ignored
        Map(shared, 3, {0, 0, 0}, {0, 0, 5}, {0, 0, 0.000001f}), // tiny normal used as it is
    };
    float d[4];
    // The index picks the map whose texture selects the group. Each distance is 0.2 x |n . (b -
    // a)| with the normal brought to unit length: (0, 0, 2) against -100 gives 0.2 x 100 = 20, not
    // 40.
    ComputeSofteningDistances(maps, 0, d);
    EXPECT_FLOAT_EQ(d[0], 10.0f);
    EXPECT_FLOAT_EQ(d[1], 0.0f);
    EXPECT_FLOAT_EQ(d[2], 20.0f);
    EXPECT_NEAR(d[3], 0.2f * 5 * 0.000001f, 1e-9f);
    // Index 2 selects the other texture: 0.2 x 500 = 100. The array still holds the first results,
    // so d[2] == 0 shows that channels without a map are cleared.
    ComputeSofteningDistances(maps, 2, d);
    EXPECT_FLOAT_EQ(d[1], 100.0f);
    EXPECT_FLOAT_EQ(d[2], 0.0f);
    EXPECT_THROW(ComputeSofteningDistances(maps, 4, d), std::out_of_range);
}

TEST(ShadowSofteningPasses, CountsAndReach) {
    const float distances[4] = {0.0f, 20.0f, 100.0f, 1000.0f};
    const SofteningPasses one = SofteningPassCounts(distances, 0.5f);
    // 0 -> 1 pass; 20 x 0.5 / 50 -> 1; 100 x 0.5 / 50 -> 1; 1000 x 0.5 / 50 = 10 -> capped, reach 500.
    EXPECT_EQ(one.passes, 10);
    EXPECT_EQ(one.maxBlurAmount, (std::array<float, 4>{0.0f, 20.0f, 100.0f, 500.0f}));
    // The largest channel sets the pass count: 130 x 1 / 50 = 2.6, rounded up. Below the cap the
    // reach stays the distance itself.
    const float near[4] = {0.0f, 20.0f, 130.0f, 0.0f};
    const SofteningPasses few = SofteningPassCounts(near, 1.0f);
    EXPECT_EQ(few.passes, 3); // 130 / 50 -> 3
    EXPECT_EQ(few.maxBlurAmount[2], 130.0f);
    // Even with no distance at all, one pass remains.
    const float none[4] = {0, 0, 0, 0};
    EXPECT_EQ(SofteningPassCounts(none, 2.0f).passes, 1);
}
