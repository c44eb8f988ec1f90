// The shadow pass inside a composition frame: the frame's shadow preparation makes the maps of the
// receiving layer from a hand-built project (camera, point light, a receiving and a casting solid),
// and the frame's render reads them back, so the receiver darkens where the caster's shadow falls.

#include "GlTest.h"
#include "MaterialTestSupport.h"
#include "SceneTestSupport.h"

#include <core/PingPong.h>
#include <core/RenderSettings.h>
#include <core/Renderer.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <scene/CompositionLayerMaterial.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>

using namespace scenetest;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;

namespace {

class ShadowScene : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        kcore::gl::Gl() = glaro::testing::RealGl();
        while (glGetError() != GL_NO_ERROR) {
        }
        renderer = materialtest::NewRenderer(320, 240);
    }
    void TearDown() override {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glUseProgram(0);
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        SceneTest::TearDown();
    }
    AssetLayerPtr Solid(int width, int height, const KtPoint3_32f& position, bool receives, bool casts) {
        auto solid = SolidAsset::Create(L"Solid", {1, 1, 1, 1}, width, height, PAR_Square);
        AddAsset(solid);
        auto layer = Place(AssetLayer::Create(solid));
        layer->SetDimensions(LayerDimensions::Plane3D);
        layer->Animation().SetStaticValue(oxel::project::keys::kPosition, position);
        layer->Animation().SetStaticValue(oxel::project::keys::kReceiveShadows, receives);
        layer->Animation().SetStaticValue(oxel::project::keys::kCastShadows, casts);
        return layer;
    }
    // The frame's shadow preparation and render into the ping-pong; the picture read back.
    ImageRGBA8 Render(const CompositionLayerMaterialPtr& scene, int downsample = 2) {
        PingPong& pp = *renderer->pingPong;
        pp.Bind();
        scene->RenderComposition(kcore::KtID(), 0, *renderer, downsample);
        pp.Swap();
        const ImageRGBA8 picture = ReadTexture(*pp.Source()->Texture());
        pp.Unbind();
        return picture;
    }
    static int Brightness(const ImageRGBA8& image, int x, int y) {
        return image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2];
    }

    std::unique_ptr<Renderer> renderer;
};

} // namespace

TEST_F(ShadowScene, TheFramesShadowPassDarkensTheReceiverWhereTheCastersShadowFalls) {
    // The camera, the caster and the light on the same side of the receiver.
    const auto camera = Place(CameraLayer::Create(L"Camera", 0, 1080, 100, 0));
    camera->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(160, 120, 800));
    camera->Animation().SetStaticValue(oxel::project::keys::kTarget, KtPoint3_32f(160, 120, 0));
    const auto receiver = Solid(320, 240, {160, 120, 0}, true, false);
    const auto caster = Solid(40, 40, {160, 120, 100}, false, true);
    const auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
    light->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(260, 120, 300));
    light->Animation().SetStaticValue(oxel::project::keys::kShadowOpacity, 100.0f);

    const auto build = [&](bool shadows) {
        light->Animation().SetStaticValue(oxel::project::keys::kCastShadows, shadows);
        return CompositionLayerMaterial::Create(composition, project, 25.0, 10, 0, settings, 0);
    };
    const auto shadowed = build(true);
    const std::int32_t key = ListsOf(*shadowed->tree, receiver->ID()).at(0)->geometry.stamp;
    const ImageRGBA8 withShadow = Render(shadowed);
    ASSERT_EQ(shadowed->shadowMaps->ByReceiver().count(key), 1u) << "the receiving layer got its maps";
    const ImageRGBA8 without = Render(build(false));
    EXPECT_TRUE(build(false)->shadowMaps->ByReceiver().empty());

    // The shadow lies on the far side of the caster from the light: left of it in the picture. The
    // caster's own square (and everything right of it) looks the same with and without shadows.
    int darker = 0;
    for (int y = 0; y < 240; y += 4)
        for (int x = 0; x < 320; x += 4)
            darker += Brightness(withShadow, x, y) + 30 < Brightness(without, x, y) ? 1 : 0;
    EXPECT_GT(darker, 20);
    EXPECT_NEAR(Brightness(withShadow, 300, 120), Brightness(without, 300, 120), 3);
    (void)caster;
}

// Lit planes under two lights, one pass each, with no light casting, with one, and with both: a pass
// none of whose lights has a map takes the lit program that reads no maps, and the frame is the one
// the map-reading program draws, texel for texel, in the viewer's and the export's quality, over work
// canvases holding an earlier frame's colour.
TEST_F(ShadowScene, APassWithoutMapsIsTheFrameOfTheProgramThatReadsThem) {
    const auto camera = Place(CameraLayer::Create(L"Camera", 0, 1080, 100, 0));
    camera->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(160, 120, 800));
    camera->Animation().SetStaticValue(oxel::project::keys::kTarget, KtPoint3_32f(160, 120, 0));
    Solid(320, 240, {160, 120, 0}, true, false);
    Solid(60, 40, {130, 110, 100}, true, true);
    Solid(50, 50, {220, 150, 40}, false, true)
        ->Animation()
        .SetStaticValue(oxel::project::keys::kRotationY, 35.0f);
    std::vector<LightLayerPtr> lights;
    for (const KtPoint3_32f& at : {KtPoint3_32f(260, 120, 300), KtPoint3_32f(40, 200, 250)}) {
        lights.push_back(Place(LightLayer::Create(L"Light", LightLayer::Point)));
        lights.back()->Animation().SetStaticValue(oxel::project::keys::kPosition, at);
        lights.back()->Animation().SetStaticValue(oxel::project::keys::kShadowOpacity, 80.0f);
        // Dim enough that no lit texel saturates, so that a pass's every term shows.
        lights.back()->Animation().SetStaticValue(oxel::project::keys::kIntensity, 30.0f);
    }
    struct Case {
        const char* name;
        bool firstCasts, secondCasts;
    };
    for (const Case& c : {Case{"no light casts", false, false}, Case{"one light casts", true, false},
                          Case{"both cast", true, true}})
        for (const int downsample : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", downsample " + std::to_string(downsample));
            lights[0]->Animation().SetStaticValue(oxel::project::keys::kCastShadows, c.firstCasts);
            lights[1]->Animation().SetStaticValue(oxel::project::keys::kCastShadows, c.secondCasts);
            const auto render = [&](bool readsNoMaps) {
                {
                    const std::vector<std::uint8_t> stale(std::size_t(4 * 320 * 240), 0x9f);
                    std::vector<kcore::gl::KtTexturePtr> held;
                    for (int i = 0; i < 8; ++i)
                        held.push_back(renderer->resourceCaches->CreateTexture(
                            320, 240, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, stale.data(), 1));
                }
                renderer->renderSettings->litWithoutShadowMaps = readsNoMaps;
                const auto scene =
                    CompositionLayerMaterial::Create(composition, project, 25.0, 10, 0, settings, 0);
                return Render(scene, downsample);
            };
            // A frame with one light casting is not always the frame drawn before it (the first one
            // after the switch of a light's shadows differs in the last bit), so the pair is taken
            // from the second frame on.
            render(false);
            const ImageRGBA8 reading = render(false);
            const ImageRGBA8 notReading = render(true);
            int differing = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    if (!std::equal(reading.At(x, y), reading.At(x, y) + 4, notReading.At(x, y)) &&
                        differing++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
            EXPECT_EQ(differing, 0);
        }
}
