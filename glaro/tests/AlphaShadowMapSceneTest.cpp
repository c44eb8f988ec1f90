// The shadow pass inside a composition frame: the frame's shadow preparation makes the maps of the
// receiving layer from a hand-built project (camera, point light, a receiving and a casting solid),
// and the frame's render reads them back, so the receiver darkens where the caster's shadow falls.

#include "GlTest.h"
#include "MaterialTestSupport.h"
#include "SceneTestSupport.h"

#include <glaro/lib/AlphaShadowMapCache.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/Renderer.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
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
        layer->Animation().StaticValue("position") = position;
        layer->Animation().StaticValue("receiveShadows") = receives;
        layer->Animation().StaticValue("castShadows") = casts;
        return layer;
    }
    // The frame's shadow preparation and render into the ping-pong; the picture read back.
    ImageRGBA8 Render(const CompositionLayerMaterialPtr& scene) {
        PingPong& pp = *renderer->pingPong;
        pp.Bind();
        scene->RenderComposition(kcore::KtID(), 0, *renderer, 2);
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
    camera->Animation().StaticValue("position") = KtPoint3_32f(160, 120, 800);
    camera->Animation().StaticValue("target") = KtPoint3_32f(160, 120, 0);
    const auto receiver = Solid(320, 240, {160, 120, 0}, true, false);
    const auto caster = Solid(40, 40, {160, 120, 100}, false, true);
    const auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
    light->Animation().StaticValue("position") = KtPoint3_32f(260, 120, 300);
    light->Animation().StaticValue("shadowOpacity") = 100.0f;

    const auto build = [&](bool shadows) {
        light->Animation().StaticValue("castShadows") = shadows;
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
