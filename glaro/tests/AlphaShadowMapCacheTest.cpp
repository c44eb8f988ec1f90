// The alpha-shadow-map cache: the views a light is seen through, the bookkeeping per receiver and
// light, the maps gathered for a receiver, and the batch count.

#include <glaro/GlaroCamera.h>
#include <passes/shadows/AlphaShadowMapCache.h>

#include <gtest/gtest.h>

#include <cwctype>

using namespace oxel::glaro::lib;
using LightType = oxel::project::LightLayer::LightType;

namespace {

// Gives every light a fresh layer id, because the cache files its maps under that id and two
// lights sharing one would share their entries. `cone` goes in as the half angle in radians, so
// 0.3490659 is 20 degrees.
LightDataPtr Light(LightType type, bool casts, float cone = 0.0f) {
    auto light = std::make_shared<LightData>(oxel::project::LightLayer::Create(L"Light", type),
                                             kcore::matl::KtMatrix44_32f(), 0);
    light->layerId = kcore::KtID::Generate();
    light->castShadows = casts;
    light->spotHalfAngle = cone;
    return light;
}

// A map that carries little more than its receiver and view: both textures are null, so the
// bookkeeping can be tried without drawing. The camera is made on the first call and shared by
// later ones.
AlphaShadowMapPtr Map(std::int32_t receiver, std::int32_t view) {
    static const CameraPtr camera =
        oxel::glaro::GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, -32.0f, 32.0f, -32.0f, 32.0f, 1,
                                         1000, 64, 64, 1.0f)
            ->RenderCamera();
    return std::make_shared<AlphaShadowMap>(
        receiver, kcore::matl::KtPoint3_32f(0, 0, 0), kcore::matl::KtVector3_32f(0, 0, 1),
        kcore::matl::KtVector3_32f(1, 0, 0), camera, nullptr, nullptr, 0, view);
}

// Inverts the flags: a set flag means the view is left out, so {true, false, true} gives {1}.
std::vector<int> Rendered(const AlphaShadowMapCache::ViewFlags& skip) {
    std::vector<int> views;
    for (std::size_t v = 0; v < skip.size(); ++v)
        if (!skip[v])
            views.push_back(int(v));
    return views;
}

} // namespace

TEST(AlphaShadowMapCache, ViewsChosenPerLight) {
    // Views 0 to 5 are the cube directions and view 6 is the light's own direction. A cone too
    // wide for one view falls back to the cube, as the 100 degree spot does.
    const std::vector<int> cube{0, 1, 2, 3, 4, 5}, own{6}, none{};
    struct Case {
        const char* name;
        LightDataPtr light;
        std::vector<int> views;
    } cases[] = {
        {"point", Light(LightType::Point, true), cube},
        {"spot 20 degrees", Light(LightType::Spot, true, 0.3490659f), own},
        {"spot 100 degrees", Light(LightType::Spot, true, 1.7453293f), cube},
        {"parallel, narrow", Light(LightType::Directional, true, 0.1f), own},
        {"parallel, 30 degrees", Light(LightType::Directional, true, 0.5235988f), cube},
        {"ambient, narrow: unknown, nothing", Light(LightType::Ambient, true, 0.1f), none},
        {"no shadows", Light(LightType::Point, false), none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rendered(AlphaShadowMapCache::ViewsToSkip(*c.light)), c.views) << c.name;
}

TEST(AlphaShadowMapCache, StoreSkipAndCollect) {
    AlphaShadowMapCache cache(50, 2048, 2048);
    EXPECT_EQ(cache.maximumMaps, 50);
    EXPECT_EQ(cache.mapWidth, 2048);
    const LightDataPtr point = Light(LightType::Point, true);
    const LightDataPtr other = Light(LightType::Point, true);
    const LightDataPtr off = Light(LightType::Point, false);

    // The two calls for `point` add up: receiver 7 ends with views 0, 1 and 2, and receiver 9 has
    // one map of its own.
    cache.Store(point->layerId, {Map(7, 0), Map(7, 1), Map(9, 0)});
    cache.Store(point->layerId, {Map(7, 2)});
    // Stored although the light casts no shadows, so that the collecting step below has something
    // to leave out.
    cache.Store(off->layerId, {Map(7, 3)});

    const std::wstring key = AlphaShadowMapCache::LightKey(point->layerId);
    EXPECT_EQ(key.size(), 36u);
    for (wchar_t c : key)
        EXPECT_FALSE(std::iswupper(static_cast<wint_t>(c)));
    ASSERT_EQ(cache.ByReceiver().at(7).at(key).size(), 3u);

    // Stored views are not rendered again for that receiver; another receiver or light is untouched.
    AlphaShadowMapCache::ViewFlags skip = AlphaShadowMapCache::ViewsToSkip(*point);
    // Adds to the flags that ViewsToSkip has set, so that call comes first. With 0, 1 and 2
    // stored, 3, 4 and 5 remain.
    cache.SkipStoredViews(7, point->layerId, skip);
    EXPECT_EQ(Rendered(skip), (std::vector<int>{3, 4, 5}));
    skip = AlphaShadowMapCache::ViewsToSkip(*other);
    cache.SkipStoredViews(7, other->layerId, skip);
    EXPECT_EQ(Rendered(skip).size(), 6u);

    kcore::KtList<LightDataPtr, std::vector> lights;
    lights.Append(point);
    lights.Append(other);
    lights.Append(off);
    ShadowMapsByLight out;
    out[AlphaShadowMapCache::LightKey(point->layerId)] = {Map(1, 6)}; // kept: first vector wins
    // The entry already present for `point` stays at 1 map instead of becoming 3, `other` has
    // nothing stored, and `off` is passed over for its castShadows flag.
    cache.CollectForReceiver(7, lights, out);
    ASSERT_EQ(out.size(), 1u) << "a light without shadows contributes nothing";
    EXPECT_EQ(out.at(key).size(), 1u);
    out.clear();
    cache.CollectForReceiver(7, lights, out);
    EXPECT_EQ(out.at(key).size(), 3u);
    // Receiver 8 has no maps, and `out` is not cleared by the call, so the entry from receiver 7
    // is still there.
    cache.CollectForReceiver(8, lights, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(AlphaShadowMapCache, BatchCount) {
    EXPECT_EQ(AlphaShadowMapCache::BatchCount(0, 4), 0);
    EXPECT_EQ(AlphaShadowMapCache::BatchCount(4, 4), 1);
    EXPECT_EQ(AlphaShadowMapCache::BatchCount(5, 4), 2);
    EXPECT_EQ(AlphaShadowMapCache::BatchCount(3, 0), 3) << "a maximum below 1 is taken as 1";
    EXPECT_EQ(AlphaShadowMapCache::BatchCount(3, -2), 3);
}
