// The shadow pass on llvmpipe: the caster groups of a light view, the views rendered per light and
// receiver, what the maps hold after the caster and softening passes, and what the pass leaves
// behind.

#include "GeometryTestSupport.h"
#include "MaterialTestSupport.h"
#include "TextTestSupport.h"

#include <frame/LayerDraws.h>
#include <glaro/GlaroCamera.h>
#include <materials/TextLayerMaterial.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>
#include <passes/shadows/ShadowPasses.h>
#include <text/FontRenderer.h>
#include <text/TextLayout.h>

#include <project/FontCache.h>

#include <cmath>

using namespace materialtest;
using namespace glaro::testing;
using geometrytest::ListFlags;
using geometrytest::MakeList;
using geometrytest::SquareAt;
using kcore::matl::KtPoint3_32f;
using LightType = oxel::project::LightLayer::LightType;

namespace {

// Maps are square with 64 texels a side, so the tests probe texel (32, 32) for the middle and (2,
// 2) for a place the caster does not reach.
constexpr int MapSize = 64;
constexpr float Pi = 3.14159265f;

// A square of side `size` centred on the z axis, with an opaque white texture environment. `stamp`
// becomes the list's order and is the number its maps are stored under when it is a receiver, so
// lists of one tree need different stamps.
TriangleListPtr Plane(float z, float size, std::int32_t stamp, bool receives, bool casts,
                      const AbstractMaterialPtr& material, bool visible = true, bool castWhenHidden = false) {
    const TriangleListPtr list =
        MakeList(SquareAt(z, size),
                 ListFlags{.order = stamp, .visible = visible, .castShadowsWhenHidden = castWhenHidden});
    list->surface = material;
    list->textureEnv = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    list->properties->receiveShadows = receives;
    list->properties->castShadows = casts;
    return list;
}

// Reads the corners as a triangle strip: four corners give (0, 1, 2) and (1, 2, 3). The winding of
// the second triangle is not turned round, and fewer than three corners give an empty soup.
TriangleSoup Triangles(const TriangleList& list) {
    TriangleSoup soup;
    const auto& p = list.geometry.corners;
    for (std::size_t i = 0; i + 2 < p.size(); ++i)
        soup.insert(soup.end(), {p[i], p[i + 1], p[i + 2]});
    return soup;
}

// A light at (0, 0, 100) looking down -z.
LightDataPtr Light(LightType type, float cone, float softness = 0.0f, bool casts = true) {
    auto light = std::make_shared<LightData>(oxel::project::LightLayer::Create(L"Light", type),
                                             KtMatrix44_32f::Translation(0, 0, 100), 0);
    // The cache key is made from this id. Two lights with the same settings are still separate
    // lights to the cache, which the test with a throwing material relies on.
    light->layerId = kcore::KtID::Generate();
    light->castShadows = casts;
    light->spotHalfAngle = cone;
    light->shadowSoftness = softness;
    return light;
}

// The channel of a map at a texel of texture A (coverage) or B (blur term).
int Texel(const AlphaShadowMap& map, bool textureB, int x, int y) {
    // Several maps can share one texture pair, one colour channel each, so the texel has to be
    // read through the map's own channel. The whole texture is read back on each call.
    const ImageRGBA8 image = ReadTexture(textureB ? *map.textureB : *map.textureA);
    return image.At(x, y)[map.channel];
}

// Scene shared by the tests: a receiver 400 wide at z = 0 with stamp 7, and a caster 10 wide at z
// = 50 with stamp 8, halfway to a light at z = 100. The tree stays empty until a test calls Build,
// so a test can change the lists' properties first.
class ShadowMapPasses : public RendererTest {
protected:
    void SetUp() override {
        // The GL set-up has to come before MakeRenderer, which needs a working context for its GL
        // objects.
        GlTest::SetUp();
        MakeRenderer(64, 64);
        receiverMaterial = std::make_shared<TestMaterial>(5, 32, 32);
        casterMaterial = std::make_shared<TestMaterial>(5, 32, 32);
        receiver = Plane(0, 400, 7, true, false, receiverMaterial);
        caster = Plane(50, 10, 8, false, true, casterMaterial);
    }
    // Starts from an empty tree, so a second call replaces the scene instead of adding to it. The
    // sorted insertion runs once, after the last list has been added.
    void Build(const TriangleListVector& lists) {
        tree = PrimitiveTree();
        for (const TriangleListPtr& list : lists)
            tree.AddTriangleList(list);
        tree.InsertSortedLists();
    }
    // A known picture in the ping-pong, which the shadow pass must hand back untouched.
    void BluePicture() {
        // Draws into the target and then swaps, which makes the blue picture the source. That is
        // the side Picture() reads, so a pass that swaps without putting the picture back shows up
        // as another colour.
        PingPong& pp = *renderer->pingPong;
        pp.Target()->SetDimensions(64, 64, 3);
        FillRectangle(64, 64, *renderer->shaderManager, 0, 0, 0, 0, 1, 1);
        pp.Swap();
    }
    std::array<int, 4> Picture() const {
        const auto picture = ReadTexture(*renderer->pingPong->Source()->Texture());
        const auto* p = picture.At(10, 10);
        return {p[0], p[1], p[2], p[3]};
    }
    AlphaShadowMapCache::Lights Lights(std::initializer_list<LightDataPtr> lights) const {
        AlphaShadowMapCache::Lights list;
        for (const LightDataPtr& light : lights)
            list.Append(light);
        return list;
    }
    // Uses at() on both levels, so a receiver or light without maps throws and fails the test
    // instead of quietly creating an entry. The reference points into the cache and must not
    // outlive it.
    const AlphaShadowMapList& Stored(const AlphaShadowMapCache& cache, std::int32_t key,
                                     const LightData& light) {
        return cache.ByReceiver().at(key).at(AlphaShadowMapCache::LightKey(light.layerId));
    }

    std::shared_ptr<TestMaterial> receiverMaterial, casterMaterial;
    TriangleListPtr receiver, caster;
    PrimitiveTree tree;
};

} // namespace

TEST(ShadowCasterGroups, TheCollectionIsFilteredForThePass) {
    const TriangleListPtr shown = Plane(10, 4, 1, false, true, nullptr);
    const TriangleListPtr hidden = Plane(20, 4, 2, false, true, nullptr, false);
    const TriangleListPtr hiddenCasting = Plane(30, 4, 3, false, true, nullptr, false, true);
    // Sort kind 0 makes this the flat list of the scene. The expectations below show it being
    // listed for the shadow pass, left out of the draw pass, and found even without a camera.
    const TriangleListPtr flat = MakeList(SquareAt(0), ListFlags{.sortKind = 0});
    PrimitiveTree tree;
    tree.AddTriangleList(flat);
    for (const TriangleListPtr& list : {shown, hidden, hiddenCasting})
        tree.AddTriangleList(list);
    tree.InsertSortedLists();
    // Placed at z = 100 above lists at z = 0 to 30, so none of them is lost for being out of sight
    // and the counts depend on the filter alone.
    auto frustum = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 100), 0, 0, 0, KtPoint3_32f(),
                                                            0.1f, 1000.0f, 1.5f, 1.0f);
    frustum->UpdateProjection();
    const auto camera = std::make_shared<Camera>();
    camera->frustum = frustum;

    // Adds up the hits over the groups, so an expected 1 also rules out a list that was put into
    // two groups.
    const auto count = [](const CasterGroups& groups, const TriangleListPtr& list) {
        int n = 0;
        for (const TriangleListVector& group : groups)
            n += int(std::count(group.begin(), group.end(), list));
        return n;
    };
    CasterGroups casters;
    CollectCasterGroups(tree, camera, true, false, RenderPassType::ShadowCasters, casters);
    // There is one group per tree node, even where the filter leaves a group empty, so groups and
    // nodes can be matched by index.
    ASSERT_EQ(casters.size(), tree.nodes.size());
    EXPECT_EQ(count(casters, shown), 1);
    EXPECT_EQ(count(casters, hidden), 0) << "hidden and not casting while hidden";
    EXPECT_EQ(count(casters, hiddenCasting), 1);
    EXPECT_EQ(count(casters, flat), 1);

    CasterGroups drawn;
    CollectCasterGroups(tree, camera, false, false, RenderPassType::Draw, drawn);
    EXPECT_EQ(count(drawn, hiddenCasting), 0);
    EXPECT_EQ(count(drawn, flat), 0);

    // Without a camera only flat nodes give lists; groups are appended to what the caller holds.
    CollectCasterGroups(tree, nullptr, true, false, RenderPassType::ShadowCasters, drawn);
    // `drawn` still holds the groups of the draw pass, and the second call adds as many again. The
    // single hit for `shown` therefore comes from the first call and the one for `flat` from the
    // second.
    EXPECT_EQ(drawn.size(), 2 * tree.nodes.size());
    EXPECT_EQ(count(drawn, shown), 1);
    EXPECT_EQ(count(drawn, flat), 1);
}

TEST(ShadowCasterGroups, CasterVerticesAreTheStripTrianglesInWorldSpace) {
    const TriangleListPtr list = Plane(5, 2, 1, false, true, nullptr);
    list->textureEnv = std::make_shared<TextureEnvMode>(2, 0.5f, 0.25f, 1.0f, 0.75f, 0.0f);
    std::vector<float> v;
    // Four strip corners give two triangles, so 6 vertices of 11 floats, 66 in all. The return
    // value counts the vertices this call appended.
    ASSERT_EQ(AppendCasterVertices(*list, 0.5f, 0.25f, v), 6);
    ASSERT_EQ(v.size(), 66u);
    // Vertex 4 is corner 2 of the second triangle: (-1, 1, 5), texture (0, 1) scaled.
    const std::vector<float> fifth(v.begin() + 44, v.begin() + 55);
    // Three floats of position, two of texture coordinate and six taken from the texture
    // environment. The coordinate (0, 1) times the scale (0.5, 0.25) gives (0, 0.25), and the last
    // four floats are the environment's colour and alpha.
    EXPECT_EQ(fifth, (std::vector<float>{-1, 1, 5, 0, 0.25f, 2, 1, 0.5f, 0.25f, 1, 0.75f}));
    // Two corners make no triangle. The answer is 0 although `v` still holds the 66 floats from
    // before.
    list->geometry.corners.resize(2);
    EXPECT_EQ(AppendCasterVertices(*list, 1, 1, v), 0);
}

TEST_F(ShadowMapPasses, ASpotLightMapHoldsTheCastersCoverageAndDistance) {
    Build({receiver, caster});
    BluePicture();
    const LightDataPtr spot = Light(LightType::Spot, 0.3490659f);
    AlphaShadowMapCache cache(50, MapSize, MapSize);
    // The receiver is named by its stamp and given as triangles, while the casters are found
    // through the tree. Softness is 0 for this light, so the blur term is not filled in by this
    // call.
    cache.RenderShadowMaps(false, *renderer, 3, 0, receiver->geometry.stamp, Triangles(*receiver),
                           Lights({spot}), tree);

    const AlphaShadowMapList& maps = Stored(cache, 7, *spot);
    ASSERT_EQ(maps.size(), 1u);
    const AlphaShadowMap& map = *maps[0];
    EXPECT_EQ(map.tag, 6) << "a narrow spot is seen through its own direction only";
    const auto* lens = dynamic_cast<const PerspectiveViewFrustum*>(map.camera->frustum.get());
    ASSERT_NE(lens, nullptr);
    // The light stores half its opening angle and the frustum wants the whole one: 2 x 0.3490659 =
    // 0.6981317.
    EXPECT_NEAR(lens->FieldOfView(), 0.6981317f, 1e-6f) << "twice the cone";

    // The caster's square in the middle, nothing at the edge; without softening the blur term stays
    // clear.
    EXPECT_EQ(Texel(map, false, MapSize / 2, MapSize / 2), 255);
    EXPECT_EQ(Texel(map, false, 2, 2), 0);
    EXPECT_EQ(Texel(map, true, MapSize / 2, MapSize / 2), 0);

    // The maximum pass writes how far the caster sits from the plane relative to the light: 50 of
    // 100. It ends with the ping-pong bound again.
    CasterGroups groups;
    // The casters are collected through the map's own camera, because the map has to be drawn
    // again from exactly the view it was made for.
    CollectCasterGroups(tree, map.camera, true, false, RenderPassType::ShadowCasters, groups);
    AlphaShadowMapList view{maps[0]};
    renderer->alphaShadowMapRenderer->RenderCasters(*renderer, MapSize, MapSize, 3, 0, map.camera, groups, 1,
                                                    view);
    // The caster is 50 above the plane and the light 100, so the share is 0.5, and 0.5 x 255 is
    // 127.5. The caster's square covers the same texels as before, which is why (2, 2) stays 0.
    EXPECT_NEAR(Texel(map, true, MapSize / 2, MapSize / 2), 128, 2);
    EXPECT_EQ(Texel(map, true, 2, 2), 0);
    EXPECT_EQ(GLuint(GlStateSnapshot::Capture().framebuffer), renderer->pingPong->FrameBuffer()->Id());

    // Rendered once per receiver and light.
    cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({spot}), tree);
    EXPECT_EQ(Stored(cache, 7, *spot).size(), 1u);

    // The lit side reads the receiver's maps per light.
    cache.SelectReceiver(7, Lights({spot}));
    ASSERT_EQ(cache.MapsOf(spot->layerId).size(), 1u);
    EXPECT_EQ(cache.MapsOf(spot->layerId)[0].texture, map.textureA);
    EXPECT_EQ(cache.MapsOf(spot->layerId)[0].channel, map.channel);
    cache.SelectReceiver(99, Lights({spot}));
    EXPECT_TRUE(cache.MapsOf(spot->layerId).empty());

    // Streaming the casters through the vertex buffer draws the same map.
    renderer->intelGraphics = true;
    AlphaShadowMapCache streamed(50, MapSize, MapSize);
    streamed.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({spot}), tree);
    renderer->intelGraphics = false;
    // Compares texture A alone, with no tolerance. Texture B of `map` cannot be used here: it
    // holds the distances written by the maximum pass above, while the new map was rendered
    // without softening.
    EXPECT_TRUE(ImageNear(ReadTexture(*Stored(streamed, 7, *spot).at(0)->textureA),
                          ReadTexture(*map.textureA), 0, 0, "streamed-caster-map"));
    // A vertex buffer left bound would make later draws read their client-side vertex pointers as
    // offsets into it.
    EXPECT_EQ(GlStateSnapshot::Capture().arrayBuffer, 0);

    // A material's kept picture is drawn as it is: the material is not rendered again.
    casterMaterial->cachedPicture = Canvas::Create(32, 32, 1000);
    casterMaterial->cachedPicture->SetDimensions(32, 32, 3);
    // Opaque white, so the kept picture gives the caster full coverage and the map must match the
    // first one exactly.
    FillCanvas(*casterMaterial->cachedPicture, {255, 255, 255, 255});
    // The earlier renderings have already raised the counter, so the value is taken here and
    // compared after the call instead of expecting 0.
    const int renders = casterMaterial->contentCalls;
    AlphaShadowMapCache kept(50, MapSize, MapSize);
    kept.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({spot}), tree);
    EXPECT_EQ(casterMaterial->contentCalls, renders);
    EXPECT_TRUE(ImageNear(ReadTexture(*Stored(kept, 7, *spot).at(0)->textureA), ReadTexture(*map.textureA), 0,
                          0, "kept-picture-caster-map"));
    casterMaterial->cachedPicture.reset();

    // The maps' textures are detached again, so the caches may hand them on.
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(renderer->alphaShadowMapRenderer->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT + i),
                  nullptr)
            << i;
    // The picture being composited is handed back, with the ping-pong bound.
    EXPECT_EQ(Picture(), (std::array<int, 4>{0, 0, 255, 255}));
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(GLuint(state.framebuffer), renderer->pingPong->FrameBuffer()->Id());
    EXPECT_EQ(state.clearColor, (std::array<GLfloat, 4>{0, 0, 0, 0}));
}

TEST_F(ShadowMapPasses, LightsChooseTheirViewsAndCasterCameras) {
    Build({receiver, caster});
    // The 400 wide receiver also reaches into the side faces of a point light's cube, being 200 to
    // each side at a distance of 100. The caster is only 5 to each side at a distance of 50 and so
    // lies wholly in face 0, which is why the other faces store nothing.
    struct Case {
        const char* name;
        LightDataPtr light;
        std::vector<std::int32_t> views; // those with a caster and the receiver in sight
        float fieldOfView;               // 0: orthographic
    } cases[] = {
        {"point: the face looking down", Light(LightType::Point, 0), {0}, Pi / 2},
        {"spot of 100 degrees: like a point light", Light(LightType::Spot, 1.7453293f), {0}, Pi / 2},
        {"narrow parallel light", Light(LightType::Directional, 0.1f), {6}, 0},
    };
    for (const Case& c : cases) {
        AlphaShadowMapCache cache(50, MapSize, MapSize);
        cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({c.light}), tree);
        const AlphaShadowMapList& maps = Stored(cache, 7, *c.light);
        std::vector<std::int32_t> views;
        for (const AlphaShadowMapPtr& map : maps)
            views.push_back(map->tag);
        EXPECT_EQ(views, c.views) << c.name;
        ASSERT_FALSE(maps.empty()) << c.name;
        // The cast gives null for the orthographic camera of the parallel light, which the table
        // marks with a field of view of 0.
        const auto* lens = dynamic_cast<const PerspectiveViewFrustum*>(maps[0]->camera->frustum.get());
        EXPECT_EQ(lens != nullptr, c.fieldOfView != 0) << c.name;
        if (lens) {
            EXPECT_NEAR(lens->FieldOfView(), c.fieldOfView, 1e-6f) << c.name;
        }
        // With a field of view of 90 degrees the view reaches 50 to each side at the caster, so
        // its half width of 5 is about 3 texels. The middle texel is still covered, but there is
        // much less room than in the narrow spot.
        EXPECT_EQ(Texel(*maps[0], false, MapSize / 2, MapSize / 2), 255) << c.name;
    }

    // No shadows: nothing rendered, nothing stored, nothing for the receiver.
    AlphaShadowMapCache cache(50, MapSize, MapSize);
    const LightDataPtr dark = Light(LightType::Point, 0, 0, false);
    cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({dark}), tree);
    // The outer map itself stays empty: a light without shadows does not even leave an entry with
    // an empty list behind.
    EXPECT_TRUE(cache.ByReceiver().empty());
    // A receiver the light's views do not see (behind the light) gets nothing either.
    const TriangleListPtr above = Plane(500, 10, 9, true, false, receiverMaterial);
    // The sight test uses the triangles passed in, here at z = 500 behind a light at z = 100 that
    // looks down. Receiver 7 is still in the tree and in view, yet it gets no map either, because
    // the view is not rendered at all.
    cache.RenderShadowMaps(false, *renderer, 3, 0, 9, Triangles(*above),
                           Lights({Light(LightType::Spot, 0.2f)}), tree);
    EXPECT_TRUE(cache.ByReceiver().empty());
}

TEST_F(ShadowMapPasses, AViewWithoutCastersLeavesTheTargetAsItWas) {
    // Changed before Build, so the tree is put together from lists of which none casts a shadow.
    caster->properties->castShadows = false;
    Build({receiver, caster});
    BluePicture();
    // Binding the ping-pong first gives the comparison a known frame buffer and attachment to come
    // back to.
    renderer->pingPong->Bind();
    const GlStateSnapshot before = GlStateSnapshot::Capture();
    const kcore::gl::KtTexturePtr attached =
        renderer->pingPong->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT);
    // A view transform is the inverse of the light's placement: a light at z = +100 needs a
    // translation by -100.
    const CameraPtr view =
        CreateLightViewCamera(KtMatrix44_32f::Translation(0, 0, -100), MapSize, MapSize, 0);
    AlphaShadowMapList maps;
    // Calls the renderer directly, without the cache, so that the early way out of a single view
    // is seen by itself.
    renderer->alphaShadowMapRenderer->RenderView(false, *renderer, 3, 0, kcore::KtID::Generate(),
                                                 LightType::Point, 0, 0, view, 0, tree, MapSize, MapSize,
                                                 maps);
    EXPECT_TRUE(maps.empty());
    EXPECT_EQ(GlStateSnapshot::Capture(), before);
    // The texture attached to the frame buffer is compared separately, as a frame buffer can be
    // bound as before and still have another texture attached.
    EXPECT_EQ(renderer->pingPong->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), attached);
}

TEST_F(ShadowMapPasses, ACasterMaterialThatThrowsLeavesThePictureAndTheMapsStoredBefore) {
    Build({receiver, caster});
    BluePicture();
    const LightDataPtr first = Light(LightType::Spot, 0.3490659f);
    // Same settings as `first` but another layer id. With the first light again the view would be
    // skipped as stored, the material would not be asked, and nothing would throw.
    const LightDataPtr second = Light(LightType::Spot, 0.3490659f);
    AlphaShadowMapCache cache(50, MapSize, MapSize);
    cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({first}), tree);
    // The material gets as far as drawing its picture into the ping-pong before it fails.
    casterMaterial->content = [](RenderContext& r, int) -> std::int32_t {
        // Red is drawn and swapped in before the throw, so at that moment the ping-pong's source
        // is no longer the blue picture. The pass has to put the blue one back while the exception
        // passes through it.
        r.pingPong->Target()->SetDimensions(64, 64, 3);
        FillRectangle(64, 64, *r.shaderManager, 0, 0, 1, 0, 0, 1);
        r.pingPong->Swap();
        throw std::runtime_error("effect failed");
    };
    EXPECT_THROW(
        cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({second}), tree),
        std::runtime_error);
    // The first light's map was stored by an earlier call, and the failure in the second light's
    // call must not remove it.
    EXPECT_EQ(Stored(cache, 7, *first).size(), 1u);
    EXPECT_EQ(Picture(), (std::array<int, 4>{0, 0, 255, 255}));
    ExpectPassEndState(GlStateSnapshot::Capture());
    EXPECT_EQ(GLuint(GlStateSnapshot::Capture().framebuffer), renderer->pingPong->FrameBuffer()->Id());
    // The map texture of the interrupted rendering must be detached on the way out too, not just
    // after a normal end.
    EXPECT_EQ(renderer->alphaShadowMapRenderer->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), nullptr);
}

TEST_F(ShadowMapPasses, EachMapGetsItsOwnChannelWhateverTheBatchSize) {
    // Five receivers below the caster: two texture pairs, channels 0 to 3 and 0.
    TriangleListVector lists{caster};
    // Stamps 20 to 24 at z = 0, -5, -10, -15 and -20. The caster is at index 0 of `lists`, so
    // receiver 20 is lists[1].
    for (int i = 0; i < 5; ++i)
        lists.push_back(Plane(-5.0f * float(i), 400, 20 + i, true, false, receiverMaterial));
    Build(lists);
    AlphaShadowMapRenderer& shadows = *renderer->alphaShadowMapRenderer;
    // Besides two ordinary sizes that do not divide five evenly, -1 and 0 are tried: the renderer
    // must turn them into a batch of at least one map, or the batches would never get through the
    // list.
    for (const std::int32_t perBatch : {-1, 0, 2, 3}) {
        shadows.SetMaximumMapsPerBatch(perBatch);
        ASSERT_GE(shadows.MapsPerBatch(), 1);
        AlphaShadowMapCache cache(50, MapSize, MapSize);
        const LightDataPtr spot = Light(LightType::Spot, 0.3490659f);
        // Receiver 20 is the only one passed in, but the other receivers in the tree that the view
        // sees get their maps in the same call. The loop below finds one stored for each of the
        // five.
        cache.RenderShadowMaps(false, *renderer, 3, 0, 20, Triangles(*lists[1]), Lights({spot}), tree);
        std::set<GLuint> pairs;
        AlphaShadowMapList view;
        for (int i = 0; i < 5; ++i) {
            const AlphaShadowMapList& maps = Stored(cache, 20 + i, *spot);
            ASSERT_EQ(maps.size(), 1u) << perBatch;
            const AlphaShadowMap& map = *maps[0];
            view.push_back(maps[0]);
            pairs.insert(map.textureA->Id());
            // Coverage is 255 for each of the five, so this shows that no channel was missed or
            // wiped by a later batch, but not that two maps were mixed up. The maximum pass below
            // tells them apart.
            EXPECT_EQ(Texel(map, false, MapSize / 2, MapSize / 2), 255)
                << "map " << i << ", batch " << perBatch;
            EXPECT_EQ(Texel(map, false, 2, 2), 0) << "map " << i << ", batch " << perBatch;
        }
        // Four channels to a pair: five maps fill one pair and take the first channel of a second,
        // whatever the batch size is.
        EXPECT_EQ(pairs.size(), 2u);
        // The view's maps in the order they were made: the full pair first, by channel.
        std::sort(view.begin(), view.end(), [&](const AlphaShadowMapPtr& a, const AlphaShadowMapPtr& b) {
            const auto sharing = [&](const AlphaShadowMapPtr& m) {
                return std::count_if(view.begin(), view.end(),
                                     [&](const AlphaShadowMapPtr& o) { return o->textureA == m->textureA; });
            };
            return std::make_pair(-sharing(a), a->channel) < std::make_pair(-sharing(b), b->channel);
        });
        // The maximum pass in the same batches: the farther the receiver, the larger the caster's
        // share of the way to the light.
        CasterGroups groups;
        // One camera serves all five maps, since they were made for the same view of the same
        // light.
        CollectCasterGroups(tree, view[0]->camera, true, false, RenderPassType::ShadowCasters, groups);
        shadows.RenderCasters(*renderer, MapSize, MapSize, 3, 0, view[0]->camera, groups, 1, view);
        for (int i = 0; i < 5; ++i) {
            // For i = 0 this is 50 / 100, or 127.5 of 255, and for i = 4 it is 70 / 120, or
            // 148.75. Neighbouring receivers differ by more than 4, beyond the tolerance of 2.5,
            // so a value in the wrong channel is noticed.
            const float share = (50.0f + 5.0f * float(i)) / (100.0f + 5.0f * float(i));
            const AlphaShadowMap& map = *Stored(cache, 20 + i, *spot)[0];
            EXPECT_NEAR(Texel(map, true, MapSize / 2, MapSize / 2), share * 255.0f, 2.5f)
                << "map " << i << ", batch " << perBatch;
        }
    }
    shadows.SetMaximumMapsPerBatch(-1);
}

TEST_F(ShadowMapPasses, SofteningBlursTheShadowEdge) {
    Build({receiver, caster});
    BluePicture();
    // Counts the texels that are neither clear nor full. The margins of 8 at both ends keep small
    // rounding differences from being counted as a soft edge.
    const auto intermediate = [&](float softness) {
        AlphaShadowMapCache cache(50, MapSize, MapSize);
        const LightDataPtr spot = Light(LightType::Spot, 0.3490659f, softness);
        cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), Lights({spot}), tree);
        const AlphaShadowMap& map = *Stored(cache, 7, *spot).at(0);
        const ImageRGBA8 image = ReadTexture(*map.textureA);
        int n = 0;
        for (int y = 0; y < MapSize; ++y)
            for (int x = 0; x < MapSize; ++x) {
                const int v = image.At(x, y)[map.channel];
                n += v > 8 && v < 247 ? 1 : 0;
            }
        return n;
    };
    EXPECT_EQ(intermediate(0.0f), 0) << "a hard edge without softening";
    EXPECT_GT(intermediate(1.0f), 8) << "a soft edge with it";
    EXPECT_EQ(Picture(), (std::array<int, 4>{0, 0, 255, 255}));
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(GLuint(state.framebuffer), renderer->pingPong->FrameBuffer()->Id());
    EXPECT_EQ(state.clearColor, (std::array<GLfloat, 4>{0, 0, 0, 0}));
}

TEST_F(ShadowMapPasses, PassDriversDrawOneQuadPerPassAndEndWithTheAddingEquation) {
    // Static, as is `forward` below, because the replacement must be a plain function pointer and
    // a lambda with captures does not convert to one.
    static int draws = 0;
    AlphaShadowMapRenderer& shadows = *renderer->alphaShadowMapRenderer;
    // Source and target are two textures: reading from a texture while drawing into it has an
    // undefined result in OpenGL.
    const kcore::gl::KtTexturePtr target = Canvas::Create(16, 16, 1000)->Texture();
    const kcore::gl::KtTexturePtr source = Canvas::Create(16, 16, 1000)->Texture();
    shadows.FrameBuffer()->Bind();
    shadows.FrameBuffer()->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
    glBindTexture(GL_TEXTURE_2D, source->Id());
    const float amounts[4] = {10, 0, 0, 0};
    const float weights[4] = {1, 0, 0, 0};
    for (const bool blur : {false, true}) {
        draws = 0;
        {
            GlApiPatch patch;
            // The real entry is saved before the table is changed. Read afterwards, it would be
            // the counting function, which would then call itself without end.
            auto real = patch.Table().DrawArrays;
            static std::remove_const_t<decltype(real)> forward;
            forward = real;
            patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
                ++draws;
                forward(mode, first, count);
            };
            // The pass drivers draw with the program already in use, so the matching one is chosen
            // here, outside of them.
            renderer->shaderManager->UseProgram(blur ? shadows.BlurProgram() : shadows.PropagateProgram());
            if (blur)
                shadows.DrawBlurPasses(0, GL_TEXTURE0, *source, GL_TEXTURE1, weights, 1.0f, amounts, 3);
            else
                shadows.DrawPropagatePasses(1, GL_TEXTURE0, *source, 1.0f, amounts, 3);
        }
        EXPECT_EQ(draws, 3) << blur;
        GlStateSnapshot state = GlStateSnapshot::Capture();
        // The program was put in use by the test and is still current. It is cleared in the
        // snapshot so that the other state can be held against the usual end state.
        state.currentProgram = 0;
        ExpectPassEndState(state);
        renderer->shaderManager->Unbind();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    shadows.FrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

TEST_F(ShadowMapPasses, TheShadowPassDarkensTheLitReceiverUnderTheCaster) {
    // A 64 x 64 white plane under a point light, an off-centre caster between them: the map made by
    // the shadow pass, read by the receiver's lit draw.
    constexpr int Side = 64;
    MakeRenderer(Side, Side);
    const auto planeMaterial = std::make_shared<TestMaterial>(0, Side, Side);
    // The plane spans 0 to 64 in x and y, and the camera used below shows 64 units on 64 pixels,
    // so pixel (x, y) lies on plane point (x + 0.5, y + 0.5).
    const TriangleListPtr plane =
        MakeList({{0, 0, 0}, {Side, 0, 0}, {0, Side, 0}, {Side, Side, 0}}, ListFlags{.order = 7});
    plane->surface = planeMaterial;
    plane->textureEnv = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    plane->properties->illuminated = true;
    plane->properties->receiveShadows = true;
    plane->properties->ambient = 0.2f;
    plane->properties->diffuse = 1.0f;
    // At z = 25 the block is halfway between the plane and the light at z = 50, so its distances
    // from the light's axis double on the plane: x = 8 becomes 32 + 2 x (8 - 32) = -16, and y = 56
    // becomes 80.
    const TriangleListPtr block =
        MakeList({{8, 32, 25}, {24, 32, 25}, {8, 56, 25}, {24, 56, 25}}, ListFlags{.order = 8});
    block->surface = casterMaterial;
    block->textureEnv = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    block->properties->castShadows = true;
    Build({plane, block});

    auto light = std::make_shared<LightData>(oxel::project::LightLayer::Create(L"light", LightType::Point),
                                             KtMatrix44_32f::Translation(Side / 2.0f, Side / 2.0f, 50.0f), 0);
    light->layerId = kcore::KtID::Generate();
    light->visible = true;
    light->color = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    light->intensity = 0.25f;
    light->reach = 1000;
    light->castShadows = true;
    light->shadowOpacity = 0.75f;
    LightList lights;
    lights.Append(light);

    // Draws the plane once, with or without the shadow pass. Both ways hand the cache to the lit
    // draw, so the difference between the pictures comes from the maps in it and not from another
    // drawing path.
    const auto draw = [&](bool withShadowPass) {
        PingPong& pp = *renderer->pingPong;
        pp.Target()->SetDimensions(Side, Side, 3);
        FillRectangle(Side, Side, *renderer->shaderManager, 0, 0, 1, 1, 1, 1);
        pp.Swap();
        AlphaShadowMapCache cache(50, Side, Side);
        if (withShadowPass)
            cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*plane), lights, tree);
        // Must come after the pass and before the draw, which reads the maps of the selected
        // receiver. Without the pass it selects nothing, and the plane is lit in full.
        cache.SelectReceiver(7, lights);
        const CanvasPtr picture = Canvas::Create(Side, Side, 1000);
        picture->SetDimensions(Side, Side, 3);
        FillCanvas(*picture, {0, 0, 0, 255});
        const auto camera = oxel::glaro::GlaroCamera::Create(
            {Side / 2.0f, Side / 2.0f, 100}, {0, 0, 0}, {0, 0, 0}, -Side / 2.0f, Side / 2.0f, -Side / 2.0f,
            Side / 2.0f, 1, 1000, Side, Side, 1.0f);
        glActiveTexture(GL_TEXTURE0);
        // Bound after the shadow pass, as that pass binds textures of its own.
        renderer->pingPong->Source()->BindTexture();
        DrawsFor(*planeMaterial)
            ->Draw3D(picture, {plane}, {0, 0}, camera, 0, *renderer, 3, nullptr, lights, &cache);
        ExpectPassEndState(GlStateSnapshot::Capture());
        // The lit result is in the ping-pong's target and has not been swapped, unlike the
        // pictures the other tests read from the source.
        return ReadTexture(*renderer->pingPong->Target()->Texture());
    };
    const auto brightness = [](const ImageRGBA8& image, int x, int y) {
        return image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2];
    };

    const ImageRGBA8 shadowed = draw(true);
    EXPECT_TRUE(MatchesGolden(shadowed, GLARO_GOLDEN_DIR, "shadow-pass-plane", 2, 8));
    // The caster's shadow falls twice its size away from the light's foot (32, 32): around (-16..16, 32..80)
    // clipped to the plane, left of the middle.
    EXPECT_LT(brightness(shadowed, 4, 50), brightness(shadowed, Side - 5, 50) / 2);
    EXPECT_GT(brightness(shadowed, 40, 16), 0);
    // Without the pass the same place is lit as its mirror image.
    const ImageRGBA8 open = draw(false);
    EXPECT_NEAR(brightness(open, 4, 50), brightness(open, Side - 5, 50), 6);
}

using ShadowTextCasters = GlTest;

TEST_F(ShadowTextCasters, AreDrawnFromTheirGlyphs) {
    // The stand-in font: every character an 8 x 12 box. "ab" over a receiver, seen by a parallel light.
    texttest::StandInGlyphs glyphs;
    auto project = materialtest::NewProject();
    auto renderer = std::make_unique<Renderer>(50, project, 64, 64, project->Settings().ColorBitDepth(),
                                               std::make_shared<oxel::project::FontCache>(), L"", false, 100,
                                               70, 128, 500);
    ASSERT_TRUE(renderer->fontRenderer);
    // Replaces the layout before anything is drawn, so the text never depends on fonts installed
    // on the machine; the font cache given to the renderer is an empty one.
    renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
    renderer->pingPong->Bind();
    // The text has no paragraph mark, so a left paragraph is put in front. The boxes then run from
    // 0 to 8 and from 10 to 18 in a layer 40 wide.
    const auto layer = texttest::MakeLayer(40, 20, u"ab");
    const auto text = std::make_shared<TextLayerMaterial>(layer, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                          oxel::project::EffectInstanceList{}, 0);
    // The corners match the layer's 40 x 20 size, and the translation centres the quad on the
    // light's axis at z = 50, between light and receiver.
    const TriangleListPtr caster =
        MakeList({{0, 0, 0}, {40, 0, 0}, {0, 20, 0}, {40, 20, 0}}, ListFlags{.order = 8},
                 {KtMatrix44_32f::Translation(-20, -10, 50)});
    caster->surface = text;
    caster->properties->castShadows = true;
    const TriangleListPtr receiver = Plane(0, 100, 7, true, false, std::make_shared<TestMaterial>(5, 32, 32));
    PrimitiveTree tree;
    tree.AddTriangleList(receiver);
    tree.AddTriangleList(caster);
    tree.InsertSortedLists();
    // A narrow parallel light is seen through one view, so the first stored map is the whole
    // result.
    const LightDataPtr sun = Light(LightType::Directional, 0.1f);
    AlphaShadowMapCache::Lights lights;
    lights.Append(sun);

    const auto covered = [&](float alpha) {
        caster->textureEnv = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, alpha, 0.0f);
        // A new cache for each opacity: in a shared one the view would count as stored, and the
        // second call would return the map drawn with the first opacity.
        AlphaShadowMapCache cache(50, MapSize, MapSize);
        cache.RenderShadowMaps(false, *renderer, 3, 0, 7, Triangles(*receiver), lights, tree);
        const AlphaShadowMap& map =
            *cache.ByReceiver().at(7).at(AlphaShadowMapCache::LightKey(sun->layerId)).at(0);
        const ImageRGBA8 image = ReadTexture(*map.textureA);
        // First the number of texels with any coverage, then the highest value found.
        std::pair<int, int> texelsAndMost{0, 0};
        for (int y = 0; y < MapSize; ++y)
            for (int x = 0; x < MapSize; ++x) {
                const int v = image.At(x, y)[map.channel];
                texelsAndMost.first += v > 0 ? 1 : 0;
                texelsAndMost.second = std::max(texelsAndMost.second, v);
            }
        return texelsAndMost;
    };
    const auto [opaque, full] = covered(1.0f);
    EXPECT_GT(opaque, 20) << "two glyph boxes";
    // The glyph boxes cover 2 x 8 x 12 = 192 of the layer's 800 square units, so drawing the full
    // quad instead would cover about four times as many texels.
    EXPECT_LT(opaque, 400) << "not the whole text box";
    EXPECT_EQ(full, 255);
    const auto [faded, half] = covered(0.5f);
    // Opacity lowers the values but not the number of texels reached: at 0.5 the highest one drops
    // from 255 to about 128, still well above 0.
    EXPECT_EQ(faded, opaque);
    EXPECT_NEAR(half, 128, 2) << "the layer's opacity scales the glyphs' alpha";
    ExpectPassEndState(GlStateSnapshot::Capture());
    // The program and the ping-pong's binding are let go while the renderer still exists, since it
    // is destroyed at the end of this test.
    renderer->shaderManager->ReleaseProgram();
    renderer->pingPong->Unbind();
}
