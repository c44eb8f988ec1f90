// The composition render: batches, the frame set-up, the loop's fall-backs and flushes, the
// composition set-up and layer search, the grade backdrop and the content of solid, grade and
// composition materials, with real small compositions read back and a few golden frames.

#include "MaterialTestSupport.h"
#include "TextTestSupport.h"

#include <compositing/Compositor.h>
#include <core/RenderHelpers.h>
#include <frame/CompositionRender.h>
#include <frame/ShotLoop.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <materials/GradeLayerMaterial.h>
#include <materials/InvalidLayerMaterial.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/masks/MaskData.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <scene/CompositionLayerMaterial.h>
#include <text/FontRenderer.h>
#include <text/TextLayout.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/FontCache.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <kcore/matl/KtPoint.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace materialtest;
using namespace oxel::project;
using glaro::testing::ImageRGBA8;
using glaro::testing::MatchesGolden;
using glaro::testing::ReadTexture;
using kcore::KtID;
using kcore::matl::KtPoint3_32f;

namespace {

// A list of the material with a shadow key; receives alpha shadow maps when `receiver` is set.
TriangleListPtr BatchItem(const AbstractMaterialPtr& material, std::int32_t kind = 0, std::int32_t stamp = 0,
                          bool receiver = false, const KtID& owner = KtID::Generate()) {
    const std::vector<KtPoint3_32f> corners{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
    auto properties = std::make_shared<MaterialProperties>();
    properties->receiveShadows = receiver;
    return std::make_shared<TriangleList>(
        kind, BuildLayerGeometry(stamp, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0), receiver ? 1 : 0,
        std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), material, owner, properties, false,
        true, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{});
}

// A planar compositor whose in-place answer and light capacity a test sets.
class ScriptedCompositor : public PlanarCompositor {
public:
    CompositorTargetState TargetState(std::int32_t) const override { return {inPlace}; }
    std::int32_t LightsPerPass(std::int32_t index, std::int32_t) const override {
        askedClass = index;
        return capacity;
    }
    std::uint8_t inPlace = 1;
    mutable std::int32_t askedClass = -1;
    std::int32_t capacity = 8;
};

ImageRGBA8 Crop(const ImageRGBA8& image, int width, int height) {
    ImageRGBA8 out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(image.At(x, y), 4, out.At(x, y));
    return out;
}

// Counts the textures of one internal format that glTexImage2D makes while it lives; the GL table is
// put back when it goes.
template <GLint Format> class TexturesOfFormat {
public:
    TexturesOfFormat() {
        Count() = 0;
        patch_.Table().TexImage2D = [](GLenum target, GLint level, GLint format, GLsizei w, GLsizei h,
                                       GLint border, GLenum f, GLenum type, const void* pixels) {
            TexturesOfFormat::Count() += format == Format;
            glaro::testing::RealGl().TexImage2D(target, level, format, w, h, border, f, type, pixels);
        };
    }
    static int& Count() {
        static int count = 0;
        return count;
    }

private:
    glaro::testing::GlApiPatch patch_;
};

class CompositionRender : public CompositionTest {
protected:
    // Renders the scene with the stop layer and reads the picture back at the composition's size.
    ImageRGBA8 Render(const CompositionLayerMaterialPtr& scene, const KtID& stop = KtID(),
                      int downsample = 3) {
        renderer->pingPong->Bind();
        scene->RenderComposition(stop, 0, *renderer, downsample);
        const Canvas& target = *renderer->pingPong->Target();
        return Crop(ReadTexture(*target.Texture()), int(target.RenderedWidth()),
                    int(target.RenderedHeight()));
    }
};

} // namespace

// --- batches -------------------------------------------------------------------------------------------

TEST_F(CompositionRender, BatchesTakeLikeListsUpToTheLimitPlusOne) {
    ScriptedCompositor compositor;
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    TriangleListVector sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back(BatchItem(material));
    EXPECT_EQ(FindBatchEnd(*renderer, 0, compositor, sixty, 0), 50);
    EXPECT_EQ(FindBatchEnd(*renderer, 0, compositor, sixty, 51), 59);
    compositor.inPlace = 0;
    EXPECT_EQ(FindBatchEnd(*renderer, 0, compositor, sixty, 3), 3);
}

TEST_F(CompositionRender, BatchesEndAtAnotherMaterialKindOrShadowKey) {
    ScriptedCompositor compositor;
    const auto a = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    const auto b = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    struct Case {
        const char* name;
        TriangleListVector group;
        std::int32_t end;
    };
    const Case cases[] = {
        {"another material object", {BatchItem(a), BatchItem(a), BatchItem(b), BatchItem(a)}, 1},
        {"another kind", {BatchItem(a), BatchItem(a, 1), BatchItem(a)}, 0},
        // The first receiver fixes the key; lists that receive nothing never end the run.
        {"first receiver fixes the key",
         {BatchItem(a, 0, 1), BatchItem(a, 0, 7, true), BatchItem(a, 0, 2), BatchItem(a, 0, 7, true),
          BatchItem(a, 0, 8, true)},
         3},
        {"receivers of one key", {BatchItem(a, 0, 5, true), BatchItem(a, 0, 5, true)}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindBatchEnd(*renderer, 0, compositor, c.group, 0), c.end) << c.name;
}

TEST_F(CompositionRender, AParticleBatchNeedsRoomForAllItsLights) {
    ScriptedCompositor compositor;
    const auto material = std::make_shared<TestMaterial>(DefaultParticleMaterialKind, 4, 4);
    const TriangleListVector group{BatchItem(material, 1), BatchItem(material, 1)};
    compositor.capacity = 2;
    EXPECT_EQ(FindBatchEnd(*renderer, 2, compositor, group, 0), 1);
    EXPECT_EQ(FindBatchEnd(*renderer, 3, compositor, group, 0), 0);
    // The capacity asked for is the light class's: up to 12 lights class 5, beyond class 6.
    compositor.capacity = 20;
    for (const auto& [lights, lightClass] :
         {std::pair{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 4}, {12, 5}, {13, 6}}) {
        FindBatchEnd(*renderer, lights, compositor, group, 0);
        EXPECT_EQ(compositor.askedClass, lightClass) << lights << " lights";
    }
    // Layer lists ignore the capacity.
    const TriangleListVector layers{BatchItem(material), BatchItem(material)};
    EXPECT_EQ(FindBatchEnd(*renderer, 3, compositor, layers, 0), 1);
}

// --- frame set-up -------------------------------------------------------------------------------------

TEST(CompositionFrameSetUp, BatchListStopsAtTheStopLayerButKeepsEveryGroup) {
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    const KtID first = KtID::Generate(), middle = KtID::Generate();
    PrimitiveGroups groups;
    groups.Append(TriangleListList{BatchItem(material, 0, 0, false, first), BatchItem(material)});
    groups.Append(
        TriangleListList{BatchItem(material), BatchItem(material, 0, 0, false, middle), BatchItem(material)});
    groups.Append(TriangleListList{BatchItem(material)});

    struct Case {
        const char* name;
        KtID stop;
        std::vector<std::size_t> counts;
    };
    const Case cases[] = {
        {"stop owns the first list", first, {0, 0, 0}},
        {"stop in the middle", middle, {2, 1, 0}},
        {"stop owns no list", KtID::Generate(), {2, 3, 1}},
        {"null identifier", KtID(), {2, 3, 1}},
    };
    for (const Case& c : cases) {
        PrimitiveGroups batchList;
        CompositionLayerMaterial::FillBatchList(c.stop, groups, batchList);
        ASSERT_EQ(batchList.Count(), 3u) << c.name;
        for (std::size_t g = 0; g < 3; ++g) {
            ASSERT_EQ(batchList[g].Count(), c.counts[g]) << c.name << " group " << g;
            for (std::size_t i = 0; i < c.counts[g]; ++i)
                EXPECT_EQ(batchList[g][i], groups[g][i]) << c.name;
        }
    }
}

TEST(CompositionFrameSetUp, FogTakesTheSettingsOnlyWhileFogIsOn) {
    CompositionRenderSettings settings;
    settings.SetFogEnabled(true);
    settings.SetFogNearDistance(10);
    settings.SetFogFarDistance(20);
    settings.SetFogDensity(0.5f);
    settings.SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
    settings.SetFogFalloff(CompositionRenderSettings::ExponentialSquared);
    Fog fog;
    fog.Update(settings);
    EXPECT_TRUE(fog.enabled);
    EXPECT_EQ(fog.falloff, 2);
    EXPECT_FLOAT_EQ(fog.colour[2], 0.3f);

    CompositionRenderSettings off;
    off.SetFogEnabled(false);
    off.SetFogNearDistance(1);
    off.SetFogColor({1, 1, 1, 1});
    fog.Update(off);
    EXPECT_FALSE(fog.enabled);
    EXPECT_FLOAT_EQ(fog.nearDistance, 10);
    EXPECT_FLOAT_EQ(fog.farDistance, 20);
    EXPECT_FLOAT_EQ(fog.density, 0.5f);
    EXPECT_FLOAT_EQ(fog.colour[0], 0.1f);
    EXPECT_EQ(fog.falloff, 2);
}

TEST_F(CompositionRender, CameraListSamplesTheShutterWhenMotionBlurRuns) {
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0));
    const auto scene = Scene();
    std::vector<GlaroCameraPtr> cameras;
    renderer->motionBlurRenderer->active = false;
    scene->BuildCameraList(*renderer, cameras);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_TRUE(cameras[0]);

    // 25 fps, 180 degrees at phase -90: centre -10 ms, end +10, samples from -20 to 0 by 1.
    renderer->motionBlurRenderer->active = true;
    cameras.clear();
    scene->camera.reset();
    scene->BuildCameraList(*renderer, cameras);
    EXPECT_EQ(cameras.size(), 2u + 21u);
    EXPECT_EQ(scene->camera, cameras.front());

    // Without an active camera layer every handle is empty.
    composition->RemoveLayer(camera);
    cameras.clear();
    scene->BuildCameraList(*renderer, cameras);
    EXPECT_EQ(cameras.size(), 23u);
    EXPECT_TRUE(std::none_of(cameras.begin(), cameras.end(), [](const auto& c) { return bool(c); }));
    renderer->motionBlurRenderer->active = false;
}

TEST_F(CompositionRender, MotionBlurFollowsTheSwitchAndTheComposition) {
    CompositionRenderSettings settings;
    settings.SetMotionBlurEnabled(true);
    for (const bool renderSwitch : {false, true}) {
        renderer->renderSettings->motionBlur = renderSwitch;
        renderer->UpdateMotionBlurAndFog(settings);
        EXPECT_EQ(renderer->motionBlurRenderer->active, renderSwitch);
    }
    settings.SetMotionBlurEnabled(false);
    renderer->UpdateMotionBlurAndFog(settings);
    EXPECT_FALSE(renderer->motionBlurRenderer->active);
    renderer->renderSettings->motionBlur = false;
}

// --- solid content -------------------------------------------------------------------------------------

TEST_F(CompositionRender, SolidContentFillsTheUsedPartOfTheTargetOpaque) {
    auto solid = SolidAsset::Create(L"Solid", {1, 0, 0, 0.25f}, 64, 32, PAR_Square);
    SolidLayerMaterial material(solid, 1.0f, 0, 0, 0, 0, 1, 0, {}, {}, 0);
    PingPong& pingPong = *renderer->pingPong;
    // Whatever the ping-pong held before.
    FillRectangle(64, 32, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
    ASSERT_EQ(material.RenderContent(nullptr, nullptr, nullptr, *renderer, 1, 1.0f, {}, nullptr), 0);
    const Canvas& source = *pingPong.Source();
    EXPECT_EQ(source.RenderedWidth(), 32u);
    EXPECT_EQ(source.RenderedHeight(), 16u);
    const ImageRGBA8 image = ReadTexture(*source.Texture());
    EXPECT_PIXEL_NEAR(image, 0, 0, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(image, 31, 15, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(image, 32, 15, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(image, 31, 16, {0, 0, 0, 0});
}

// --- whole compositions ------------------------------------------------------------------------------

TEST_F(CompositionRender, SolidLayersAreComposedInLayerOrder) {
    Solid({1, 0, 0, 1}, 40, 20);
    Solid({0, 0, 1, 1}, 8, 8, 10, 4);
    const ImageRGBA8 image = Render(Scene());
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 36);
    EXPECT_PIXEL_NEAR(image, 13, 9, {255, 0, 0, 255});  // red alone
    EXPECT_PIXEL_NEAR(image, 42, 22, {0, 0, 255, 255}); // blue over red
    EXPECT_PIXEL_NEAR(image, 2, 2, {0, 0, 0, 0});       // nothing
    EXPECT_TRUE(MatchesGolden(image, GLARO_GOLDEN_DIR, "composition-2d-solids", 2, 4));
}

TEST_F(CompositionRender, TheStopLayerAndEverythingAfterItAreLeftOut) {
    const auto red = Solid({1, 0, 0, 1}, 40, 20);
    const auto blue = Solid({0, 0, 1, 1}, 8, 8, 10, 4);
    const auto scene = Scene();
    ImageRGBA8 image = Render(scene, blue->ID());
    EXPECT_PIXEL_NEAR(image, 42, 22, {255, 0, 0, 255});
    image = Render(scene, red->ID());
    EXPECT_PIXEL_NEAR(image, 42, 22, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(image, 13, 9, {0, 0, 0, 0});
    // The size handling still ran: the target is sized to the composition.
    EXPECT_EQ(renderer->pingPong->Target()->RequestedWidth(), 64);
}

TEST_F(CompositionRender, TargetsGrowToTheCompositionWithinTheLimits) {
    const auto big = NewComposition(L"Big", 4096, 2160);
    const auto scene = Scene(big);
    renderer->pingPong->Bind();
    scene->RenderComposition(KtID(), 0, *renderer, 0);
    EXPECT_EQ(renderer->pingPong->Target()->Texture()->Width(), 1920u);
    EXPECT_EQ(renderer->pingPong->Target()->Texture()->Height(), 1088u);
    renderer->renderSettings->exportFlag = 1;
    scene->RenderComposition(KtID(), 0, *renderer, 0);
    EXPECT_GE(renderer->pingPong->Target()->Texture()->Width(), 4096u);
    EXPECT_GE(renderer->pingPong->Target()->Texture()->Height(), 2160u);
    renderer->renderSettings->exportFlag = 0;
}

TEST_F(CompositionRender, ANestedCompositionDrawsItsOwnLayers) {
    const auto inner = NewComposition(L"Inner", 32, 16);
    Solid({0, 1, 0, 1}, 16, 8, 0, 0, inner);
    auto layer = Place(AssetLayer::Create(inner));
    layer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(-10, 0, 0));
    const ImageRGBA8 image = Render(Scene());
    EXPECT_PIXEL_NEAR(image, 22, 18, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 32, 18, {0, 0, 0, 0});
}

TEST_F(CompositionRender, ThreeDimensionalLayerThroughACamera) {
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0));
    camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
    Solid({1, 1, 0, 1}, 64, 36);
    auto plane = Solid({0, 0.5f, 1, 1}, 20, 20);
    plane->SetDimensions(LayerDimensions::Plane3D);
    plane->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(8, 0, 30));
    const ImageRGBA8 image = Render(Scene());
    // The plane is nearer than the camera's focal distance, so it is drawn larger, right of centre.
    EXPECT_PIXEL_NEAR(image, 43, 18, {0, 128, 255, 255}, 2);
    EXPECT_PIXEL_NEAR(image, 4, 4, {255, 255, 0, 255});
    EXPECT_TRUE(MatchesGolden(image, GLARO_GOLDEN_DIR, "composition-3d-camera", 2, 6));
}

TEST_F(CompositionRender, GradeLayerRegradesWhatLiesBeneath) {
    Solid({1, 0, 0, 1}, 40, 20);
    const auto grade = Place(GradeLayer::Create(L"Grade", 64, 36));
    // An effect that paints half-transparent green over whatever it is given.
    const auto plugin = NewPlugin();
    plugin->colour = {0.0f, 0.5f, 0.0f, 0.5f};
    grade->AddEffect(NewEffect(plugin));
    Solid({0, 0, 1, 1}, 8, 8, 10, 4);
    const ImageRGBA8 image = Render(Scene());
    ASSERT_EQ(plugin->renders.size(), 1u);
    // The graded picture replaces what lay beneath, red included; the layer above stays.
    EXPECT_PIXEL_NEAR(image, 13, 9, {0, 128, 0, 128}, 2);
    EXPECT_PIXEL_NEAR(image, 2, 2, {0, 128, 0, 128}, 2);
    EXPECT_PIXEL_NEAR(image, 42, 22, {0, 0, 255, 255});
    EXPECT_TRUE(MatchesGolden(image, GLARO_GOLDEN_DIR, "composition-grade", 2, 4));
}

// Solids clear the ping-pong only over the area they draw, so older pictures stay beside it, and a
// content that clears its own target leaves its former source uncleared as the spare target; the
// frames must come out exactly as with whole-texture clears, at every size, whatever the canvases
// held before: zoomed and turned solids, lit planes casting shadows, a nested composition, a solid
// whose effect takes the whole-texture clears, text under a blend program and a grade.
TEST_F(CompositionRender, BoundedClearsDrawTheSameFramesAsWholeTextureClears) {
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0));
    camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
    for (const float x : {-40.0f, 30.0f}) {
        auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
        light->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(x, 10, 80));
        light->Animation().SetStaticValue(keys::kCastShadows, true);
    }
    const auto zoom = [](const auto& layer, double percent, float degrees) {
        layer->Animation().SetStaticValue(keys::kScale, Scale3D{percent, percent, 100});
        layer->Animation().SetStaticValue(keys::kRotationZ, degrees);
        return layer;
    };
    Solid({0.2f, 0.3f, 0.4f, 1}, 90, 50); // larger than the frame: its picture fills the canvases
    zoom(Solid({1, 0, 0, 1}, 5, 3, -14, -6), 700, 0);
    zoom(Solid({0, 1, 0.5f, 1}, 9, 6, 12, 8), 350, 25);
    for (const float z : {20.0f, 35.0f}) {
        auto plane = zoom(Solid({0.9f, 0.8f, 0.1f, 1}, 7, 5), 400, 10);
        plane->SetDimensions(LayerDimensions::Plane3D);
        plane->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(z - 30, 4, z));
        plane->Animation().SetStaticValue(keys::kIlluminated, true);
        plane->Animation().SetStaticValue(keys::kCastShadows, true);
        plane->Animation().SetStaticValue(keys::kReceiveShadows, true);
    }
    const auto inner = NewComposition(L"Inner", 40, 24);
    Solid({1, 1, 1, 1}, 40, 24, 0, 0, inner);
    zoom(Solid({0.5f, 0, 1, 1}, 4, 3, 5, 2, inner), 500, 40);
    Place(GradeLayer::Create(L"Grade", 40, 24), inner);
    zoom(Place(AssetLayer::Create(inner)), 130, -15);
    const auto plugin = NewPlugin();
    plugin->colour = {0.0f, 0.5f, 0.5f, 0.5f};
    zoom(Solid({1, 0, 1, 1}, 6, 4, 20, -10), 300, 0)->AddEffect(NewEffect(plugin));
    zoom(Solid({1, 0.5f, 0, 1}, 3, 2, 24, 12), 600, 70);
    // A small picture with transparent texels, drawn from its own texture.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(40, 220, 250, 160));
    picture.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("lorvex-bounded-clears-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    const auto image = ImageAsset::Create(file.wstring());
    project->Assets().AddAsset(image);
    zoom(Place(AssetLayer::Create(image)), 800, -30);
    // Text leaves its former source as the spare target: a blend program over it and a grade read
    // the canvases after it.
    texttest::StandInGlyphs glyphs;
    renderer->fontRenderer = std::make_shared<FontRenderer>(std::make_shared<FontCache>());
    renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
    zoom(Place(texttest::MakeLayer(40, 20, u"ab", texttest::Format(14, 0, 0, 2))), 120.0, 15.0f);
    zoom(Solid({0.3f, 0.9f, 0.2f, 0.7f}, 8, 6, -10, 4), 300, 20)->SetBlendMode(oxel::project::Blend::Overlay);
    Place(GradeLayer::Create(L"Grade", 64, 36));
    Solid({0.9f, 0.2f, 0.6f, 1}, 6, 4, 14, -8);

    // The rectangles of the bounded clears, whether scissored or written into the texture.
    static std::vector<std::array<GLint, 4>> clearBoxes;
    glaro::testing::GlApiPatch patch;
    patch.Table().Clear = [](GLbitfield mask) {
        GLint box[4] = {0, 0, 0, 0};
        if (glaro::testing::RealGl().IsEnabled(GL_SCISSOR_TEST)) {
            glaro::testing::RealGl().GetIntegerv(GL_SCISSOR_BOX, box);
            clearBoxes.push_back({box[0], box[1], box[2], box[3]});
        }
        glaro::testing::RealGl().Clear(mask);
    };
    patch.Table().ClearTexSubImage = [](GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei width,
                                        GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                        const void* data) {
        clearBoxes.push_back({x, y, width, height});
        glaro::testing::RealGl().ClearTexSubImage(texture, level, x, y, z, width, height, depth, format, type,
                                                  data);
    };
    const auto frame = [&](bool bounded, int downsample) {
        // A scene of its own each time: a scene drawn again shows the solids it kept, without clears.
        const auto scene = Scene();
        // Opaque leftovers in both canvases, as an earlier frame or another view would leave.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        clearBoxes.clear();
        renderer->renderSettings->boundedClears = bounded;
        const ImageRGBA8 image = Render(scene, KtID(), downsample);
        renderer->renderSettings->boundedClears = true;
        return image;
    };
    const std::array<GLint, 4> zoomedSolid{0, 0, 5 + 2, 3 + 2}; // its used area and the margin
    // The margin beside and above its colour, which covers the rest.
    const std::array<GLint, 4> rightMargin{5, 0, 2, 3 + 2}, topMargin{0, 3, 5, 2};
    const auto cleared = [&](const std::array<GLint, 4>& box) {
        return std::count(clearBoxes.begin(), clearBoxes.end(), box);
    };
    for (const int downsample : {3, 2, 1, 0}) {
        SCOPED_TRACE(downsample);
        const ImageRGBA8 whole = frame(false, downsample);
        EXPECT_EQ(cleared(zoomedSolid), 0);
        EXPECT_EQ(cleared(rightMargin) + cleared(topMargin), 0);
        const ImageRGBA8 bounded = frame(true, downsample);
        EXPECT_TRUE(glaro::testing::ImageNear(bounded, whole, 0, 0, "bounded-clears"));
        if (downsample >= 2) {
            EXPECT_EQ(cleared(zoomedSolid), 0)
                << "the solid's former source becomes the spare target uncleared";
            EXPECT_GE(cleared(rightMargin), 1) << "its target clear leaves out what its colour covers";
            EXPECT_GE(cleared(topMargin), 1);
        }
    }
    std::filesystem::remove(file);
}

// A scene drawn again (the viewer's renders of one frame) shows the solids' pictures it kept from its
// second render on, without filling them again, and every frame comes out as a fresh scene's: moved
// and filtered solids read the kept transparent margin, whatever the canvases held before; a new
// colour or another quality is drawn at once.
TEST_F(CompositionRender, ASceneDrawnAgainShowsItsKeptSolidsAsAFreshSceneDoes) {
    const auto zoom = [](const AssetLayerPtr& layer, double percent, float degrees) {
        layer->Animation().SetStaticValue(keys::kScale, Scale3D{percent, percent, 100});
        layer->Animation().SetStaticValue(keys::kRotationZ, degrees);
        return layer;
    };
    Solid({0.2f, 0.3f, 0.4f, 1}, 40, 20);
    const auto moved = zoom(Solid({1, 0, 0, 1}, 5, 3, -14, -6), 700, 0);
    zoom(Solid({0, 1, 0.5f, 0.6f}, 9, 6, 12, 8), 350, 25);
    // Another solid of the first one's fill, elsewhere and filtered: it shows the same kept picture.
    zoom(Solid({0.2f, 0.3f, 0.4f, 1}, 40, 20, 20, -10), 150, 10);
    static int draws = 0, copies = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        ++draws;
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    patch.Table().BlitFramebuffer = [](GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1,
                                       GLint v1, GLbitfield mask, GLenum filter) {
        ++copies;
        glaro::testing::RealGl().BlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
    };
    const auto frame = [&](const CompositionLayerMaterialPtr& scene, int downsample) {
        // Opaque leftovers in both canvases, as an earlier frame or another view would leave.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        draws = 0;
        copies = 0;
        return Render(scene, KtID(), downsample);
    };
    const auto scene = Scene();
    for (const int downsample : {3, 2}) {
        SCOPED_TRACE(downsample);
        const ImageRGBA8 fresh = frame(Scene(), downsample);
        const int freshDraws = draws, freshCopies = copies;
        const ImageRGBA8 first = frame(scene, downsample);
        const ImageRGBA8 second = frame(scene, downsample);
        EXPECT_EQ(copies - freshCopies, 3) << "one kept copy a fill, not one a solid";
        const ImageRGBA8 kept = frame(scene, downsample);
        EXPECT_EQ(freshDraws - draws, 4) << "one fill a solid fewer";
        EXPECT_TRUE(glaro::testing::ImageNear(first, fresh, 0, 0, "kept-solids-first"));
        EXPECT_TRUE(glaro::testing::ImageNear(second, fresh, 0, 0, "kept-solids-second"));
        EXPECT_TRUE(glaro::testing::ImageNear(kept, fresh, 0, 0, "kept-solids"));
    }
    // Drawn by turns at two qualities, a scene keeps no copy at all: each frame fills as a fresh one.
    const auto byTurns = Scene();
    for (const int downsample : {3, 2, 3, 2}) {
        frame(Scene(), downsample);
        const int freshDraws = draws, freshCopies = copies;
        frame(byTurns, downsample);
        EXPECT_EQ(draws, freshDraws);
        EXPECT_EQ(copies, freshCopies);
    }
    const auto asset =
        std::dynamic_pointer_cast<oxel::project::SolidAsset>(project->Assets().GetByID(moved->AssetID()));
    ASSERT_TRUE(asset);
    const ImageRGBA8 red = frame(scene, 2);
    asset->SetColor({0, 0, 1, 1});
    const ImageRGBA8 blue = frame(scene, 2);
    EXPECT_TRUE(glaro::testing::ImageNear(blue, frame(Scene(), 2), 0, 0, "kept-solids-recoloured"));
    EXPECT_NE(blue.data, red.data);
}

// Lists that a later opaque solid on the same whole pixels overwrites are left undrawn, and the frame
// is the one drawn in full to the last bit; a cover that is not opaque, not on pixel edges, not the
// normal blend or smaller, or a list between that reads what lies beneath, keeps every draw.
TEST_F(CompositionRender, ListsAnOpaqueSolidCoversAreSkippedAndTheFrameIsUnchanged) {
    using Self = std::remove_reference_t<decltype(*this)>;
    using Build = void (*)(Self&, const CompositionAssetPtr&);
    struct Case {
        const char* name;
        Build build;
        int skipped; // at full and at half quality (every centred size halves to whole pixels)
    };
    // Under every case a larger solid no cover holds, and a moved one beside the stack.
    const auto base = [](Self& t, const CompositionAssetPtr& c) {
        t.Solid({0.1f, 0.6f, 0.2f, 1}, 60, 32, 0, 0, c);
        t.Solid({0.9f, 0.9f, 0.1f, 0.5f}, 10, 6, 20, 11, c);
    };
    const Case cases[] = {
        {"three alike",
         [](Self& t, const CompositionAssetPtr& c) {
             for (int i = 0; i < 3; ++i)
                 t.Solid({0.5f, 0.2f, 0.1f, 1}, 40, 20, 0, 0, c);
         },
         2},
        {"smaller below, a faint one between",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 20, 12, 0, 0, c);
             t.Solid({1, 1, 1, 1}, 32, 16, 0, 0, c)->Animation().SetStaticValue(keys::kOpacity, 40.0f);
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c);
         },
         2},
        {"cover not opaque",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c)->Animation().SetStaticValue(keys::kOpacity, 60.0f);
         },
         0},
        {"cover's colour not opaque",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             t.Solid({1, 0, 0, 0.5f}, 40, 20, 0, 0, c);
         },
         0},
        {"cover off pixel edges",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             t.Solid({1, 0, 0, 1}, 41, 21, 0, 0, c);
         },
         0},
        {"cover through a blend program",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c)->SetBlendMode(oxel::project::Blend::Overlay);
         },
         0},
        {"cover with an effect",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             const auto plugin = NewPlugin();
             plugin->colour = {0.0f, 0.5f, 0.5f, 0.5f};
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c)->AddEffect(NewEffect(plugin));
         },
         0},
        {"larger below",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 44, 24, 0, 0, c);
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c);
         },
         0},
        {"a grade between",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             const auto grade = t.Place(GradeLayer::Create(L"Grade", 64, 36), c);
             const auto plugin = NewPlugin();
             plugin->colour = {0.0f, 0.5f, 0.0f, 0.5f};
             grade->AddEffect(NewEffect(plugin));
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c);
         },
         0},
        {"a blend program between",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0, 0, 1, 1}, 40, 20, 0, 0, c);
             t.Solid({0.3f, 0.9f, 0.2f, 1}, 40, 20, 0, 0, c)->SetBlendMode(oxel::project::Blend::Overlay);
             t.Solid({1, 0, 0, 1}, 40, 20, 0, 0, c);
         },
         0},
    };
    const auto frame = [&](const CompositionAssetPtr& c, bool skip, int downsample) {
        // Opaque leftovers in both canvases, so that a draw left out shows wherever it mattered.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        renderer->renderSettings->skipCoveredLists = skip;
        const std::uint64_t before = renderer->coveredBatchesSkipped;
        const ImageRGBA8 image = Render(Scene(c), KtID(), downsample);
        renderer->renderSettings->skipCoveredLists = true;
        return std::make_pair(image, int(renderer->coveredBatchesSkipped - before));
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto c = NewComposition(std::wstring(test.name, test.name + std::strlen(test.name)), 64, 36);
        base(*this, c);
        test.build(*this, c);
        for (const int downsample : {3, 2}) {
            SCOPED_TRACE(downsample);
            const auto [full, none] = frame(c, false, downsample);
            EXPECT_EQ(none, 0);
            // Twice: the second frame draws from the solids' kept pictures.
            for (int round = 0; round < 2; ++round) {
                const auto [skipping, skipped] = frame(c, true, downsample);
                EXPECT_EQ(skipped, test.skipped);
                EXPECT_TRUE(glaro::testing::ImageNear(skipping, full, 0, 0, "covered-lists"));
            }
        }
    }
}

// A picture composited whole into its target (a 3D batch's, a text's) and a grade's blend draw the
// two triangles of their rectangle instead of the mesh subdivided for the target when the rectangle
// lies on the target's pixels, and the frame is the same to the bit with the rule on and off; a
// text turned in its own canvas is composited whole all the same. The composition is large enough
// for the mesh to have pieces at half quality, and its flat layers small enough to have none.
TEST_F(CompositionRender, WholeFlatQuadsDrawTheSameCompositionsAsTheMesh) {
    using Self = std::remove_reference_t<decltype(*this)>;
    using Build = void (*)(Self&, const CompositionAssetPtr&);
    struct Case {
        const char* name;
        Build build;
        bool fewerVertices; // whether the rule leaves out any of the mesh's pieces
    };
    const auto lit = [](Self& t, const CompositionAssetPtr& c) {
        auto camera = t.Place(CameraLayer::Create(L"Camera", 0, 360, 400, 0), c);
        camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 400));
        camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
        auto light = t.Place(LightLayer::Create(L"Light", LightLayer::Point), c);
        light->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(-80, 40, 300));
    };
    const auto plane = [](Self& t, const CompositionAssetPtr& c, float z, float degrees) {
        auto layer = t.Solid({0.9f, 0.8f, 0.1f, 0.8f}, 120, 70, 0, 0, c);
        layer->SetDimensions(LayerDimensions::Plane3D);
        layer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(z - 40, 16, z));
        layer->Animation().SetStaticValue(keys::kRotationY, degrees);
        layer->Animation().SetStaticValue(keys::kIlluminated, true);
    };
    const Case cases[] = {
        {"solids only",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0.2f, 0.3f, 0.4f, 1}, 150, 90, 0, 0, c);
             t.Solid({1, 0, 0, 0.6f}, 100, 60, -50, 30, c);
         },
         false},
        {"text over a solid",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0.2f, 0.3f, 0.4f, 1}, 150, 90, 0, 0, c);
             t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40, 0, 0, 4)), c);
         },
         true},
        {"a grade over solids",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0.2f, 0.3f, 0.4f, 1}, 150, 90, 0, 0, c);
             t.Solid({1, 0.5f, 0, 1}, 60, 40, 60, -30, c);
             const auto grade = t.Place(GradeLayer::Create(L"Grade", 640, 360), c);
             const auto plugin = NewPlugin();
             plugin->colour = {0.0f, 0.5f, 0.5f, 0.5f};
             grade->AddEffect(NewEffect(plugin));
         },
         true},
        {"a turned text",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0.2f, 0.3f, 0.4f, 1}, 150, 90, 0, 0, c);
             t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40, 0, 0, 4)), c)
                 ->Animation()
                 .SetStaticValue(keys::kRotationZ, -15.0f);
         },
         true},
    };
    texttest::StandInGlyphs glyphs;
    renderer->fontRenderer = std::make_shared<FontRenderer>(std::make_shared<FontCache>());
    renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
    static std::uint64_t vertices = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        vertices += std::uint64_t(count);
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    const auto frame = [&](const CompositionAssetPtr& c, bool whole, int downsample) {
        // Opaque leftovers in both canvases, so that a piece left undrawn shows.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        renderer->renderSettings->wholeFlatQuads = whole;
        vertices = 0;
        const ImageRGBA8 image = Render(Scene(c), KtID(), downsample);
        renderer->renderSettings->wholeFlatQuads = true;
        return std::make_pair(image, vertices);
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto c = NewComposition(std::wstring(test.name, test.name + std::strlen(test.name)), 640, 360);
        test.build(*this, c);
        // Then the same with lit planes on top.
        for (const bool withPlanes : {false, true}) {
            SCOPED_TRACE(withPlanes ? "with planes" : "flat");
            if (withPlanes) {
                lit(*this, c);
                plane(*this, c, 40, 0);
                plane(*this, c, 120, 35);
            }
            for (const int downsample : {3, 2}) {
                SCOPED_TRACE(downsample);
                const auto [mesh, meshVertices] = frame(c, false, downsample);
                const auto [quads, quadVertices] = frame(c, true, downsample);
                EXPECT_TRUE(glaro::testing::ImageNear(quads, mesh, 0, 0, "whole-flat-quads"));
                // At full quality the planes are drawn multisampled and their picture composited.
                if (test.fewerVertices || (withPlanes && downsample == 3))
                    EXPECT_LT(quadVertices, meshVertices);
                else
                    EXPECT_EQ(quadVertices, meshVertices);
            }
        }
    }
}

// A flat text drawn multisampled clears and resolves only the samples of its glyphs' ink box, and
// the frame is the same to the bit as with every sample of the target cleared and resolved: over leftovers
// in every canvas, for stroked glyphs, a text turned and grown when composited, one partly outside
// its composition and two texts in one frame. The rule resolves fewer pixels.
TEST_F(CompositionRender, AMultisampledTextResolvesItsInkAloneAndTheFrameIsUnchanged) {
    using Self = std::remove_reference_t<decltype(*this)>;
    using Build = void (*)(Self&, const CompositionAssetPtr&);
    struct Case {
        const char* name;
        Build build;
    };
    const Case cases[] = {
        {"a stroked text over a solid",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Solid({0.2f, 0.3f, 0.4f, 1}, 150, 90, 0, 0, c);
             t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40, 0, 0, 4)), c);
         }},
        {"a text turned and grown",
         [](Self& t, const CompositionAssetPtr& c) {
             auto layer = t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40)), c);
             layer->Animation().SetStaticValue(keys::kRotationZ, -15.0f);
             layer->Animation().SetStaticValue(keys::kScale, Scale3D{230, 180, 100});
         }},
        {"a text partly outside",
         [](Self& t, const CompositionAssetPtr& c) {
             auto layer = t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40, 0, 0, 2)), c);
             layer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(150, 80, 0));
         }},
        {"two texts",
         [](Self& t, const CompositionAssetPtr& c) {
             t.Place(texttest::MakeLayer(120, 60, u"ab", texttest::Format(40)), c);
             t.Place(texttest::MakeLayer(120, 60, u"b", texttest::Format(30, 0, 0, 3)), c)
                 ->Animation()
                 .SetStaticValue(keys::kPosition, KtPoint3_32f(-40, 20, 0));
         }},
    };
    texttest::StandInGlyphs glyphs;
    renderer->fontRenderer = std::make_shared<FontRenderer>(std::make_shared<FontCache>());
    renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
    static std::int64_t resolved = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().BlitFramebuffer = [](GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1,
                                       GLint v1, GLbitfield mask, GLenum filter) {
        resolved += std::int64_t(x1 - x0) * std::int64_t(y1 - y0);
        glaro::testing::RealGl().BlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
    };
    const auto frame = [&](const CompositionAssetPtr& c, bool bounded) {
        // Opaque leftovers in both canvases and in the samples, so that a pixel left unwritten shows.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        const kcore::gl::KtTexturePtr& like = renderer->pingPong->Target()->Texture();
        const kcore::gl::KtRenderBufferPtr samples = renderer->MultisampleRenderBuffer(
            renderer->renderSettings->SampleCount(), like->InternalFormat(), like->Width(), like->Height());
        renderer->pingPong->AttachMultisample(samples, GL_COLOR_ATTACHMENT0_EXT);
        glClearColor(0.1f, 0.9f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        renderer->pingPong->MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        renderer->pingPong->FrameBuffer()->Bind();
        renderer->renderSettings->boundedMultisampleText = bounded;
        resolved = 0;
        const ImageRGBA8 image = Render(Scene(c), KtID(), 3);
        renderer->renderSettings->boundedMultisampleText = true;
        return std::make_pair(image, resolved);
    };
    ASSERT_GE(renderer->renderSettings->SampleCount(), 4);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto c = NewComposition(std::wstring(test.name, test.name + std::strlen(test.name)), 320, 180);
        test.build(*this, c);
        const auto [whole, wholePixels] = frame(c, false);
        const auto [ink, inkPixels] = frame(c, true);
        EXPECT_TRUE(glaro::testing::ImageNear(ink, whole, 0, 0, "multisampled-text-ink"));
        EXPECT_LT(inkPixels, wholePixels);
    }
}

// --- the loop's rules ----------------------------------------------------------------------------------

TEST_F(CompositionRender, GlFlushFollowsEveryFiftyFirstBatch) {
    const auto scene = Scene();
    static int flushes = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().Flush = [] {
        ++flushes;
        glaro::testing::RealGl().Flush();
    };
    CanvasPtr target = Canvas::Create(64, 36, 1000);
    // One material per list, so that every list is a batch of its own.
    std::vector<TriangleListPtr> lists;
    for (int i = 0; i < 52; ++i)
        lists.push_back(BatchItem(std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4)));
    const auto flushesFor = [&](int batches) {
        PrimitiveGroups batchList;
        batchList.Append(TriangleListList{});
        batchList[0].Items().assign(lists.begin(), lists.begin() + batches);
        ShotLoop::RenderTree(*scene, batchList, *renderer, 3, target, nullptr, {});
        flushes = 0;
        ShotLoop::RenderTree(*scene, batchList, *renderer, 3, target, nullptr, {});
        return flushes;
    };
    const int at49 = flushesFor(49), at50 = flushesFor(50), at51 = flushesFor(51), at52 = flushesFor(52);
    const int perBatch = at50 - at49;
    EXPECT_EQ(at51 - at50, perBatch + 1);
    EXPECT_EQ(at52 - at51, perBatch);
}

TEST_F(CompositionRender, AFailedRenderIsReplacedByTheTransparentPlaceholder) {
    const auto scene = Scene();
    const auto broken = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    broken->content = [](RenderContext&, int) { return 1; };
    PrimitiveGroups batchList;
    batchList.Append(TriangleListList{BatchItem(broken), BatchItem(broken)});
    CanvasPtr target = Canvas::Create(64, 36, 1000);
    const Canvas* record = target.get();
    ShotLoop::RenderTree(*scene, batchList, *renderer, 3, target, nullptr, {});
    EXPECT_EQ(target.get(), record);
    for (const TriangleListPtr& list : batchList[0]) {
        const TextureEnvMode& env = *list->textureEnv;
        EXPECT_EQ(env.mode, 3);
        EXPECT_EQ(env.percent, 0.0f);
        for (float c : env.color)
            EXPECT_EQ(c, 0.0f);
    }
}

TEST_F(CompositionRender, NoDepthMapWithoutACameraAndNoMultisampleOnFloatTargets) {
    static int multisampleBuffers = 0;
    TexturesOfFormat<GL_DEPTH_COMPONENT24> depthTextures;
    glaro::testing::GlApiPatch patch;
    patch.Table().RenderbufferStorageMultisample = [](GLenum target, GLsizei samples, GLenum format,
                                                      GLsizei w, GLsizei h) {
        multisampleBuffers += samples > 0;
        glaro::testing::RealGl().RenderbufferStorageMultisample(target, samples, format, w, h);
    };
    renderer->RecreatePingPong(64, 36, 1001);
    renderer->floatMultisampleSupported = false;
    renderer->renderSettings->maxSamples = 4;
    Solid({1, 0, 0, 1}, 40, 20);
    depthTextures.Count() = multisampleBuffers = 0;
    const ImageRGBA8 image = Render(Scene(), KtID(), 3);
    EXPECT_EQ(depthTextures.Count(), 0);
    EXPECT_EQ(multisampleBuffers, 0);
    EXPECT_PIXEL_NEAR(image, 13, 9, {255, 0, 0, 255});
}

TEST_F(CompositionRender, MultisampledBatchesReuseOneBufferBesideTheFloatProbe) {
    // A full-size renderer: its float probe takes 63 of the 70 MiB render-buffer budget, and an
    // 8-bit 1024 x 512 multisample buffer (8 MiB) no longer fits beside it.
    MakeRenderer(1920, 1088);
    renderer->project = project;
    ASSERT_GE(renderer->renderSettings->maxSamples, 4);
    const auto big = NewComposition(L"Big", 1024, 512);
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0), big);
    camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
    for (const float x : {-100.0f, 100.0f}) {
        auto plane = Solid({0, 0.5f, 1, 1}, 100, 100, x, 0, big);
        plane->SetDimensions(LayerDimensions::Plane3D);
    }
    static int multisampleBuffers = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().RenderbufferStorageMultisample = [](GLenum target, GLsizei samples, GLenum format,
                                                      GLsizei w, GLsizei h) {
        multisampleBuffers += samples > 0;
        glaro::testing::RealGl().RenderbufferStorageMultisample(target, samples, format, w, h);
    };
    multisampleBuffers = 0;
    const auto scene = Scene(big);
    const ImageRGBA8 first = Render(scene, KtID(), 3);
    const ImageRGBA8 second = Render(scene, KtID(), 3);
    EXPECT_EQ(multisampleBuffers, 1) << "every multisampled batch after the first reuses its buffer";
    EXPECT_FALSE(renderer->multisampleBuffer) << "the probe keeps no buffer";
    // Both planes are drawn, in both frames.
    for (const ImageRGBA8* image : {&first, &second}) {
        EXPECT_PIXEL_NEAR(*image, 512 - 100, 256, {0, 128, 255, 255}, 2);
        EXPECT_PIXEL_NEAR(*image, 512 + 100, 256, {0, 128, 255, 255}, 2);
        EXPECT_PIXEL_NEAR(*image, 512, 256, {0, 0, 0, 0});
    }
}

TEST_F(CompositionRender, AFailingBatchLeavesTheRestingStateAndTheNextFrameDraws) {
    Solid({1, 0, 0, 1}, 40, 20);
    const auto scene = Scene();
    const auto throwing = std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4);
    throwing->content = [](RenderContext& r, int) -> std::int32_t {
        kcore::gl::Gl().Enable(GL_BLEND);
        kcore::gl::Gl().ActiveTexture(GL_TEXTURE2);
        r.shaderManager->UseTableProgram(kcore::gl::KtShaderProgramTable::ColorRGBA, KtMatrix44_32f().Data(),
                                         GL_TEXTURE0, 0, 0);
        throw std::runtime_error("no room");
    };
    PrimitiveGroups batchList;
    batchList.Append(TriangleListList{BatchItem(throwing)});
    CanvasPtr target = Canvas::Create(64, 36, 1000);
    renderer->pingPong->Bind();
    EXPECT_THROW(ShotLoop::RenderTree(*scene, batchList, *renderer, 3, target, nullptr, {}),
                 std::runtime_error);
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(GLuint(state.framebuffer), renderer->pingPong->FrameBuffer()->Id());

    const ImageRGBA8 image = Render(scene);
    EXPECT_PIXEL_NEAR(image, 13, 9, {255, 0, 0, 255});
}

// --- layer search and the grade backdrop -------------------------------------------------------------

TEST_F(CompositionRender, FindLayerListLooksIntoNestedCompositionsOnlyWhenAsked) {
    const auto top = Solid({1, 0, 0, 1}, 8, 8);
    const auto middle = NewComposition(L"Middle", 32, 16);
    const auto deepest = NewComposition(L"Deepest", 16, 8);
    const auto deep = Solid({0, 1, 0, 1}, 4, 4, 0, 0, deepest);
    Place(AssetLayer::Create(deepest), middle);
    const auto middleLayer = Place(AssetLayer::Create(middle));
    middleLayer->SetVisible(false); // hidden layers are found too
    const auto scene = Scene();

    TriangleListPtr containing = BatchItem(nullptr), found;
    ASSERT_TRUE(scene->FindLayerList(top->ID(), containing, found, false));
    EXPECT_EQ(found->ownerID, top->ID());
    EXPECT_FALSE(containing);

    containing.reset();
    found.reset();
    EXPECT_FALSE(scene->FindLayerList(deep->ID(), containing, found, false));
    ASSERT_TRUE(scene->FindLayerList(deep->ID(), containing, found, true));
    EXPECT_EQ(found->ownerID, deep->ID());
    ASSERT_TRUE(containing);
    EXPECT_EQ(containing->ownerID, middleLayer->ID());

    const FindLayerListFunctor search;
    EXPECT_TRUE(search(deep->ID(), scene, containing, found));
    EXPECT_FALSE(
        search(deep->ID(), std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4), containing, found));
}

TEST_F(CompositionRender, GradeBackdropHoldsTheLayersBeneathAndLeavesThePingPongAsItWas) {
    Solid({1, 0, 0, 1}, 40, 20);
    const auto grade = Place(GradeLayer::Create(L"Grade", 64, 36));
    Solid({0, 0, 1, 1}, 8, 8, 10, 4);
    Scene();
    PingPong& pingPong = *renderer->pingPong;
    pingPong.Bind();
    const auto canvas = Canvas::Create(64, 36, 1000);
    const auto targetTexture = pingPong.Target()->Texture();
    renderer->RenderGradeBackdrop(grade->ID(), 0, nullptr, 3, canvas);
    EXPECT_EQ(pingPong.Target()->Texture(), targetTexture);
    ImageRGBA8 image = ReadTexture(*canvas->Texture());
    EXPECT_PIXEL_NEAR(image, 13, 9, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(image, 42, 22, {255, 0, 0, 255});
}

TEST_F(CompositionRender, GradeBackdropIsTransparentForAFirstLayerOrAnotherMaterial) {
    const auto grade = Place(GradeLayer::Create(L"Grade", 64, 36));
    Solid({1, 0, 0, 1}, 40, 20);
    Scene();
    renderer->pingPong->Bind();
    const auto canvas = Canvas::Create(64, 36, 1000);
    renderer->pingPong->AttachTarget(canvas);
    FillRectangle(64, 36, *renderer->shaderManager, 0, 0, 1, 1, 1, 1);
    renderer->pingPong->AttachTarget(canvas);
    renderer->RenderGradeBackdrop(grade->ID(), 0, nullptr, 3, canvas);
    EXPECT_PIXEL_NEAR(ReadTexture(*canvas->Texture()), 32, 18, {0, 0, 0, 0});

    renderer->pingPong->AttachTarget(canvas);
    FillRectangle(64, 36, *renderer->shaderManager, 0, 0, 1, 1, 1, 1);
    renderer->pingPong->AttachTarget(canvas);
    const auto notAComposition = BatchItem(std::make_shared<TestMaterial>(SolidMaterialKind, 4, 4));
    renderer->RenderGradeBackdrop(grade->ID(), 0, notAComposition, 3, canvas);
    EXPECT_PIXEL_NEAR(ReadTexture(*canvas->Texture()), 32, 18, {0, 0, 0, 0});
}

// --- grade content -----------------------------------------------------------------------------------

TEST_F(CompositionRender, GradeContentTakesTheBackdropSizeAndScale) {
    auto layer = GradeLayer::Create(L"Grade", 20, 10);
    GradeLayerMaterial material(layer, 0, 0, 0, 0, 1, 0, {}, {}, 0);
    const auto backdrop = Canvas::Create(64, 36, 1000);
    backdrop->SetDimensions(48, 30, 3);
    renderer->pingPong->AttachTarget(backdrop);
    FillRectangle(48, 30, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
    renderer->pingPong->AttachTarget(backdrop);
    const auto list = BatchItem(nullptr);
    ASSERT_EQ(material.RenderContent(backdrop, list, nullptr, *renderer, 3, 2.0f, {}, nullptr), 0);
    EXPECT_EQ(material.width, 48);
    EXPECT_EQ(material.height, 30);
    EXPECT_DOUBLE_EQ(material.pixelAspect, 2.0);
    ASSERT_EQ(material.postFilteredDimensions.size(), 1u);
    EXPECT_EQ(material.postFilteredDimensions[0]->width, 48);
    const Canvas& source = *renderer->pingPong->Source();
    EXPECT_EQ(source.RequestedWidth(), 48);
    const ImageRGBA8 image = ReadTexture(*source.Texture());
    EXPECT_PIXEL_NEAR(image, 47, 29, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 48, 29, {0, 0, 0, 0});
}

TEST_F(CompositionRender, GradeContentPlacesMasksOnlyForFlatOrSpatialLists) {
    const auto mask = Mask::Create(L"Mask");
    for (const auto& [x, y] : {std::pair{-5.0f, -5.0f}, {5.0f, -5.0f}, {5.0f, 5.0f}, {-5.0f, 5.0f}})
        mask->EditPath([&](auto& path) { path.Points().Append(PathPoint::Create(x, y, mask->Path().ID())); });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    const std::int32_t frame = 0;
    MaskDataList masks;
    masks.Append(std::make_shared<MaskData>(mask, 20, 10, frame));
    GradeLayerMaterial material(GradeLayer::Create(L"Grade", 20, 10), 0, 0, 0, 0, 1, 0, masks, {}, 0);
    const auto start = [&] {
        return std::pair{masks[0]->path->curves[0]->p0.x, masks[0]->path->curves[0]->p0.y};
    };
    const auto before = start();
    const auto camera =
        oxel::glaro::GlaroCamera::Create({0, 0, 500}, {}, {}, -32, 32, -18, 18, 0.1f, 2000, 64, 36, 1.0f);
    const auto backdrop = Canvas::Create(64, 36, 1000);
    backdrop->SetDimensions(64, 36, 3);
    const auto list = BatchItem(nullptr);

    list->mode = 2;
    ASSERT_EQ(material.RenderContent(backdrop, list, camera, *renderer, 3, 1.0f, {}, nullptr), 0);
    EXPECT_EQ(start(), before) << "no placement for another mode";

    list->mode = 0;
    ASSERT_EQ(material.RenderContent(backdrop, list, camera, *renderer, 3, 1.0f, {}, nullptr), 0);
    EXPECT_NE(start(), before) << "a flat list places its masks";
}

// Shadows are on by default; this is the one composition whose lights cast any.
TEST_F(CompositionRender, ReceivingLayersGetTheirShadowMapsBeforeTheyAreDrawn) {
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0));
    camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
    auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
    light->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(-40, 0, 80));
    light->Animation().SetStaticValue(keys::kCastShadows, true);
    light->Animation().SetStaticValue(keys::kIntensity, 30.0f);
    light->Animation().SetStaticValue(keys::kShadowOpacity, 100.0f);
    auto receiver = Solid({1, 1, 1, 1}, 64, 36);
    receiver->SetDimensions(LayerDimensions::Plane3D);
    receiver->Animation().SetStaticValue(keys::kIlluminated, true);
    receiver->Animation().SetStaticValue(keys::kReceiveShadows, true);
    // Half-way between the light and the receiver, so its shadow falls on the middle of the frame
    // while it is itself drawn at the left edge.
    auto caster = Solid({1, 0, 0, 1}, 12, 12);
    caster->SetDimensions(LayerDimensions::Plane3D);
    caster->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(-20, 0, 40));
    caster->Animation().SetStaticValue(keys::kCastShadows, true);

    const auto scene = Scene();
    ASSERT_TRUE(renderer->renderSettings->shadows);
    const ImageRGBA8 shadowed = Render(scene);
    EXPECT_FALSE(scene->shadowMaps->ByReceiver().empty());
    renderer->renderSettings->shadows = false;
    const ImageRGBA8 plain = Render(scene);
    EXPECT_LT(int(shadowed.At(32, 18)[1]) + 40, int(plain.At(32, 18)[1])) << "the middle lies in the shadow";
    EXPECT_NEAR(int(shadowed.At(60, 4)[1]), int(plain.At(60, 4)[1]), 2) << "the corner does not";
}

TEST_F(CompositionRender, MotionBlurredParticlesAccumulateInAFloatCanvasOnEightBitTargetsOnly) {
    TexturesOfFormat<GL_RGBA16F_ARB> floatTextures;
    composition->RenderSettings().SetMotionBlurEnabled(true);
    renderer->renderSettings->motionBlur = true;
    const auto scene = Scene();
    const auto particles = std::make_shared<TestMaterial>(DefaultParticleMaterialKind, 4, 4);
    particles->cachedPicture = Canvas::Create(4, 4, 1000);
    const auto run = [&] {
        PrimitiveGroups batchList;
        TriangleListList group;
        for (int i = 0; i < 3; ++i) {
            group.Append(BatchItem(particles, TriangleList::ParticleKind));
            group.Back()->perInstance = true;
        }
        batchList.Append(group);
        CanvasPtr target = Canvas::Create(64, 36, 1000);
        renderer->pingPong->Bind();
        renderer->UpdateMotionBlurAndFog(composition->RenderSettings());
        floatTextures.Count() = 0;
        ShotLoop::RenderTree(*scene, batchList, *renderer, 2, target, nullptr, {});
        return floatTextures.Count();
    };
    EXPECT_EQ(run(), 1) << "one accumulation canvas on an 8-bit ping-pong";
    EXPECT_NE(renderer->pingPong->Target()->Texture()->InternalFormat(), GL_RGBA16F_ARB)
        << "the accumulation is closed after the last group";

    renderer->RecreatePingPong(64, 36, 1001);
    run();
    EXPECT_EQ(floatTextures.Count(), 0) << "a float ping-pong accumulates nothing";
    renderer->renderSettings->motionBlur = false;
}

TEST_F(CompositionRender, ADepthOfFieldCameraGetsADepthMapAndStillDrawsItsPlanes) {
    TexturesOfFormat<GL_DEPTH_COMPONENT24> depthTextures;
    auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 100));
    camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
    camera->SetDepthOfField(true);
    auto plane = Solid({0, 0.5f, 1, 1}, 20, 20);
    plane->SetDimensions(LayerDimensions::Plane3D);
    renderer->renderSettings->depthOfField = true;
    depthTextures.Count() = 0;
    const ImageRGBA8 image = Render(Scene());
    EXPECT_GT(depthTextures.Count(), 0);
    EXPECT_GT(int(image.At(32, 18)[3]), 0) << "the plane is drawn, blurred or not";
    renderer->renderSettings->depthOfField = false;
}

// --- sampling --------------------------------------------------------------------------------------------

namespace {

// The texture fetch calls written in the fragment stage of the current program.
int FragmentFetches() {
    const kcore::gl::GlApi& gl = glaro::testing::RealGl();
    GLint program = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLuint shaders[4];
    GLsizei count = 0;
    if (program != 0)
        gl.GetAttachedShaders(GLuint(program), 4, &count, shaders);
    int fetches = 0;
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0, length = 0;
        gl.GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        gl.GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        if (type != GL_FRAGMENT_SHADER || length <= 0)
            continue;
        std::string text(std::size_t(length), '\0');
        glGetShaderSource(shaders[i], length, nullptr, text.data());
        for (const std::string call : {"texelFetch(", "texture2D("})
            for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
                ++fetches;
    }
    return fetches;
}

// The fetches of each draw of a layer program (one that samples a layer's blendMap).
std::vector<int>& LayerDrawFetches() {
    static std::vector<int> fetches;
    return fetches;
}

} // namespace

// A one-texel checkerboard (opaque black and white) drawn at its own pixels comes out exact from one
// fetch a pixel; placed a quarter of a pixel off, or centred half a pixel off the grid (an odd width
// on an even composition), it is the single bilinear mix of two neighbours from four fetches, not a
// texel picked nor a blur of more.
TEST_F(CompositionRender, AOneToOneLayerIsReadOnceAndAnOffGridOneMixedOnce) {
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        const kcore::gl::GlApi& gl = glaro::testing::RealGl();
        GLint program = 0;
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program != 0 && gl.GetUniformLocation(GLuint(program), "blendMapDim") >= 0)
            LayerDrawFetches().push_back(FragmentFetches());
        gl.DrawArrays(mode, first, count);
    };
    struct Case {
        const char* name;
        int width;   // of the picture; 8 rows
        float shift; // of the layer's position, in pixels to the right
        int fetches; // a pixel, in every layer draw
    };
    const Case cases[] = {
        {"at its own pixels", 8, 0.0f, 1},
        {"a quarter pixel to the right", 8, 0.25f, 4},
        {"centred off the grid", 7, 0.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.width, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < c.width; ++x)
                picture.setPixelColor(x, y, (x + y) % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0));
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("lorvex-checker-" + std::to_string(::getpid()) + "-" + std::to_string(c.width) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
        const auto image = ImageAsset::Create(file.wstring());
        project->Assets().AddAsset(image);
        composition = NewComposition(L"Checker", 64, 36);
        auto layer = Place(AssetLayer::Create(image));
        layer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(c.shift, 0, 0));
        LayerDrawFetches().clear();
        const ImageRGBA8 frame = Render(Scene());
        std::filesystem::remove(file);
        ASSERT_FALSE(LayerDrawFetches().empty());
        for (const int fetches : LayerDrawFetches())
            EXPECT_EQ(fetches, c.fetches);
        // The picture's inner texels, clear of its edges, where each pixel has both neighbours.
        const float left = (64.0f - float(c.width)) / 2 + c.shift;
        for (int y = 14 + 1; y < 14 + 7; ++y) {
            for (int x = int(std::ceil(left)) + 1; x < int(left) + c.width - 2; ++x) {
                const std::uint8_t* p = frame.At(x, y);
                ASSERT_EQ(p[3], 255) << x << "," << y;
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
                // The pixel's centre in the picture's texels, and its weight between the two beside it.
                const float position = float(x) - left;
                const float weight = position - std::floor(position);
                if (weight == 0.0f) {
                    EXPECT_TRUE(p[0] == 0 || p[0] == 255) << x << "," << y << ": " << int(p[0]);
                    EXPECT_NE(int(p[0]), int(frame.At(x + 1, y)[0])) << x << "," << y;
                    continue;
                }
                // A mix of black and white: weight of one, 1 - weight of the other.
                const int mixed = int(p[0]);
                const int whiteRight = int(std::lround(255.0f * weight));
                const int whiteLeft = int(std::lround(255.0f * (1.0f - weight)));
                EXPECT_TRUE(std::abs(mixed - whiteRight) <= 1 || std::abs(mixed - whiteLeft) <= 1)
                    << x << "," << y << ": " << mixed << " is not a mix at " << weight;
                // Neighbours alternate between the two mixes (or are both half), as one filter gives.
                const int next = int(frame.At(x + 1, y)[0]);
                EXPECT_LE(std::abs(mixed + next - 255), 2) << x << "," << y;
            }
        }
    }
}

namespace {

// The layer draws of a frame: the draws whose program reads a layer's picture.
int& LayerDraws() {
    static int draws = 0;
    return draws;
}

// The texels the clears of a frame wrote, scissored or as texel rectangles.
std::int64_t& ClearedTexels() {
    static std::int64_t texels = 0;
    return texels;
}

} // namespace

// Two full-frame pictures at their own pixels, adjacent with the normal blend, are drawn in one pass
// that gives the frame the two draws give, within a code value: odd colours with alpha, the upper one
// at several opacities. Drawn first, that pass writes the whole frame over what the canvases held,
// with neither of them cleared. A solid between them, or the upper picture moved off its pixels,
// keeps one draw a layer and the frame target's clear; the scratch canvas is not cleared, as the first batch,
// the lower picture alone, reads no canvas it has not drawn over.
TEST_F(CompositionRender, AdjacentFullFramePicturesAreDrawnInOnePass) {
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        const kcore::gl::GlApi& gl = glaro::testing::RealGl();
        GLint program = 0;
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program != 0 && (gl.GetUniformLocation(GLuint(program), "blendMapDim") >= 0 ||
                             gl.GetUniformLocation(GLuint(program), "upperMapDim") >= 0))
            ++LayerDraws();
        gl.DrawArrays(mode, first, count);
    };
    patch.Table().Clear = [](GLbitfield mask) {
        const kcore::gl::GlApi& gl = glaro::testing::RealGl();
        GLint box[4] = {0, 0, 0, 0};
        gl.GetIntegerv(gl.IsEnabled(GL_SCISSOR_TEST) ? GL_SCISSOR_BOX : GL_VIEWPORT, box);
        ClearedTexels() += std::int64_t(box[2]) * box[3];
        gl.Clear(mask);
    };
    patch.Table().ClearTexSubImage = [](GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei width,
                                        GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                        const void* data) {
        ClearedTexels() += std::int64_t(width) * height;
        glaro::testing::RealGl().ClearTexSubImage(texture, level, x, y, z, width, height, depth, format, type,
                                                  data);
    };
    const auto picture = [&](int seed) {
        QImage image(64, 36, QImage::Format_ARGB32);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixelColor(x, y,
                                    QColor((x * 37 + seed * 11) % 256, (y * 53 + seed) % 256,
                                           (x * y + seed * 29) % 256, (40 + x * 3 + y * 5 + seed * 7) % 256));
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("lorvex-pair-" + std::to_string(::getpid()) + "-" + std::to_string(seed) + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        const auto asset = ImageAsset::Create(file.wstring());
        project->Assets().AddAsset(asset);
        return std::make_pair(asset, file);
    };
    const auto [lowerAsset, lowerFile] = picture(1);
    const auto [upperAsset, upperFile] = picture(2);
    struct Case {
        const char* name;
        bool solidBetween;
        float upperShift;
        int pairedDraws;         // the layer draws with the one-pass pair on
        int pairedFramesCleared; // whole canvases that frame still clears at least (0: at most a margin)
    };
    const Case cases[] = {
        {"adjacent", false, 0.0f, 1, 0},
        {"a solid between", true, 0.0f, 3, 1},
        {"the upper one a quarter pixel off", false, 0.25f, 2, 1},
    };
    const std::int64_t framePixels = 64 * 36;
    const auto frame = [&](bool paired, int downsample) {
        renderer->renderSettings->oneLayerPairPass = paired;
        // Leftovers in both canvases, as an earlier frame leaves them: a pair written over a
        // target that was not cleared must not let them through.
        FillCanvas(*renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*renderer->pingPong->Target(), {30, 200, 90, 255});
        LayerDraws() = 0;
        ClearedTexels() = 0;
        const ImageRGBA8 image = Render(Scene(), KtID(), downsample);
        renderer->renderSettings->oneLayerPairPass = true;
        return std::make_tuple(image, LayerDraws(), ClearedTexels());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const float opacity : {0.0f, 37.0f, 100.0f}) {
            SCOPED_TRACE(opacity);
            composition = NewComposition(L"Pair", 64, 36);
            Place(AssetLayer::Create(lowerAsset))->Animation().SetStaticValue(keys::kOpacity, 80.0f);
            if (c.solidBetween)
                Solid({0.3f, 0.9f, 0.2f, 0.7f}, 10, 6, 4, -3);
            auto upper = Place(AssetLayer::Create(upperAsset));
            upper->Animation().SetStaticValue(keys::kOpacity, opacity);
            upper->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(c.upperShift, 0, 0));
            for (const int downsample : {3, 2}) {
                SCOPED_TRACE(downsample);
                const auto [single, singleDraws, singleCleared] = frame(false, downsample);
                const auto [paired, pairedDraws, pairedCleared] = frame(true, downsample);
                EXPECT_EQ(singleDraws, c.solidBetween ? 3 : 2);
                EXPECT_EQ(pairedDraws, c.pairedDraws);
                EXPECT_GE(singleCleared, 2 * framePixels);
                // A pair drawn first writes every pixel of the frame: at most its margin is cleared.
                if (c.pairedFramesCleared > 0)
                    EXPECT_GE(pairedCleared, c.pairedFramesCleared * framePixels);
                else
                    EXPECT_LT(pairedCleared, framePixels);
                EXPECT_TRUE(glaro::testing::ImageNear(paired, single, 1, 0, "one-pass-pair"));
            }
        }
    }
    std::filesystem::remove(lowerFile);
    std::filesystem::remove(upperFile);
}
