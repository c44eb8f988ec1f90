// The text material on a renderer whose font renderer lays text out with the stand-in font: the flat
// and the lit content, the light accumulation passes and the flat compositing of the picture.

#include "GlTest.h"
#include "MaterialTestSupport.h"
#include "TextTestSupport.h"

#include <compositing/Compositor.h>
#include <core/Renderer.h>
#include <frame/CompositeRecord.h>
#include <frame/LayerDraws.h>
#include <frame/TextDraws.h>
#include <glaro/GlaroCamera.h>
#include <materials/TextLayerMaterial.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <text/FontRenderer.h>

#include <project/FontCache.h>
#include <project/LightLayer.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

using namespace oxel::glaro::lib;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using oxel::glaro::GlaroCamera;
using oxel::project::TextLayer;
using texttest::Format;
using texttest::MakeLayer;
using texttest::StandInGlyphs;

namespace {

// The text box, the canvases, the camera and the crop below share this size, so a layout
// coordinate doubles as a pixel position in the checks. For example, the first baseline is 64 - 14
// = 50, and the box of 'a' covers pixels (0..8, 50..62).
constexpr int Width = 128;
constexpr int Height = 64;

// Copies the rows from (0, 0) on, four bytes a pixel, because a canvas texture may be larger than
// the part in use. The image must be at least width x height, since nothing here checks it.
ImageRGBA8 Crop(const ImageRGBA8& image, int width, int height) {
    ImageRGBA8 out(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(image.At(0, y), 4 * width, out.At(0, y));
    return out;
}

// Builds the one-quad list that the content and composite calls take. Mode 0 makes it flat and
// mode 1 spatial. The default properties are made anew for each call, so lists do not share them
// by accident.
TriangleListPtr TextList(const AbstractMaterialPtr& material, std::int32_t mode, const KtMatrix44_32f& model,
                         const MaterialPropertiesPtr& properties = std::make_shared<MaterialProperties>()) {
    // Corners go left to right and then upwards, the strip order in which the triangles (0, 1, 2)
    // and (1, 2, 3) cover the quad.
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(0, 0, 0), KtPoint3_32f(Width, 0, 0),
                                            KtPoint3_32f(0, Height, 0), KtPoint3_32f(Width, Height, 0)};
    return std::make_shared<TriangleList>(
        0, BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0), mode,
        std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), material, kcore::KtID(),
        properties, false, true, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{});
}

// A white point light. Its reach is far beyond the distance of 300 at which the tests place it,
// and equal arguments give equal lights, which the adding-up check relies on.
LightDataPtr Light(float x, float y, float z) {
    auto light = std::make_shared<LightData>(
        oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point),
        KtMatrix44_32f::Translation(x, y, z), 0);
    light->visible = true;
    light->color = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    light->intensity = 0.15f;
    light->reach = 100000.0f;
    return light;
}

// Gives each test a fresh renderer with its ping pong bound, plus a two-line text layer and its
// material. A test renders content, which ends up in the ping pong's source, and then either reads
// it with Picture() or composites it onto a canvas of its own.
class TextMaterial : public glaro::testing::GlTest {
protected:
    // One font cache serves the whole suite, while the renderers that take it are made per test.
    // It is dropped once the last test has torn its renderer down.
    static void SetUpTestSuite() { fontCache_ = std::make_shared<oxel::project::FontCache>(); }
    static void TearDownTestSuite() { fontCache_.reset(); }

    // The base set-up has to come first, because the renderer and the canvases make GL objects.
    // TearDown goes the other way round.
    void SetUp() override {
        GlTest::SetUp();
        auto project = materialtest::NewProject();
        renderer = std::make_unique<Renderer>(50, project, Width, Height, project->Settings().ColorBitDepth(),
                                              fontCache_, L"", false, 100, 70, 128, 500);
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so
        // neither the next line nor a test dereferences a null font renderer.
        ASSERT_TRUE(renderer->fontRenderer);
        renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
        renderer->pingPong->Bind();
        // A white line "ab" and a centred green line "cd" with a red stroke of 2.
        layer = MakeLayer(Width, Height, u"ab", Coloured(1, 1, 1, 1));
        // The tokens are then 0 P, 1 a, 2 b, 3 P(centre), 4 c, 5 d. Two advances of 10 centred in
        // 128 start at (128 - 20) / 2 = 54, and the second baseline is 50 - 14 = 36. So 'c' fills
        // (54..62, 36..48) and 'd' fills (64..72, 36..48), which is where the probes at (58, 42)
        // and (66, 42) fall.
        layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
        for (const char16_t c : {u'c', u'd'})
            layer->AppendToken(TextLayer::CreateCharToken(c, Coloured(0, 1, 0, 1, 2.0f), kcore::KtID()));
        material = std::make_shared<TextLayerMaterial>(layer, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                       oxel::project::EffectInstanceList{}, 0);
        // Passed to the content calls as the canvas that goes with the picture's size. The pixels
        // are read from the ping pong's source, not from here.
        sizeCanvas = Canvas::Create(Width, Height, 1000);
        sizeCanvas->SetDimensions(Width, Height, 3);
    }
    // The program and the framebuffer are let go while the renderer still exists, and the renderer
    // goes before the base tears down, because it owns GL objects.
    void TearDown() override {
        renderer->shaderManager->ReleaseProgram();
        renderer->pingPong->Unbind();
        renderer.reset();
        GlTest::TearDown();
    }

    // Sets the fill colour alone; size, stroke width and the remaining fields are those that
    // Format gives.
    static TextLayer::FormatPtr Coloured(float r, float g, float b, float a, float stroke = 0.0f) {
        auto format = Format(14, 0.0f, 0.0f, stroke);
        format->FillColor = kcore::KtColorRGBA_32f{r, g, b, a};
        return format;
    }
    // Looking down -z at the box laid out around the origin, pixel for pixel.
    static oxel::glaro::GlaroCameraPtr Camera() {
        // The world spans -64..64 by -32..32 on the plane z = 0, which lies 500 away, between the
        // near and far distances. The glyph 'a' at world (-64..-56, 18..30) therefore lands on
        // pixels (0..8, 50..62), the same place as in the flat pictures.
        return GlaroCamera::Create({0, 0, 500}, {}, {}, -Width / 2.0f, Width / 2.0f, -Height / 2.0f,
                                   Height / 2.0f, 0.1f, 2000.0f, Width, Height, 1.0f);
    }
    // Reads whichever canvas is the source at the moment of the call, so it belongs after the
    // render in question and before the next one. The result is a copy and outlives later passes.
    ImageRGBA8 Picture() const {
        return Crop(ReadTexture(*renderer->pingPong->Source()->Texture()), Width, Height);
    }

    static std::shared_ptr<oxel::project::FontCache> fontCache_;
    // Declared ahead of the renderer so that it is destroyed after it: the renderer's layout is
    // built on these glyphs, and members go in reverse order.
    StandInGlyphs glyphs;
    std::unique_ptr<Renderer> renderer;
    oxel::project::TextLayerPtr layer;
    std::shared_ptr<TextLayerMaterial> material;
    CanvasPtr sizeCanvas;
};
std::shared_ptr<oxel::project::FontCache> TextMaterial::fontCache_;

} // namespace

TEST_F(TextMaterial, FlatContentIsTheFontRenderersFlatPass) {
    // Layer coordinates have their origin in the middle of the box. The shift by (64, 32) takes
    // the box from -64..64 by -32..32 to 0..128 by 0..64, which the flat path needs as it has no
    // camera to do so.
    const TriangleListPtr list =
        TextList(material, 0, KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0));
    // Dropped first so that the check below shows what this render did, not what an earlier step
    // left behind.
    renderer->multisampleBuffer.reset();
    ASSERT_EQ(material->RenderContent(sizeCanvas, list, nullptr, *renderer, 2, 1.0f, LightList(), nullptr),
              0);
    EXPECT_TRUE(glaro::testing::MatchesGolden(Picture(), GLARO_GOLDEN_DIR, "flat-text", 1, 0));
    EXPECT_FALSE(renderer->multisampleBuffer) << "preview quality draws without multisampling";
    EXPECT_EQ(material->width, Width);
    EXPECT_EQ(material->height, Height);

    // Full quality: multisampled and resolved; a 3D list without a camera is drawn flat.
    const TriangleListPtr noCamera =
        TextList(material, 1, KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0));
    ASSERT_EQ(
        material->RenderContent(sizeCanvas, noCamera, nullptr, *renderer, 3, 1.0f, LightList(), nullptr), 0);
    EXPECT_TRUE(renderer->multisampleBuffer);
    const ImageRGBA8 picture = Picture();
    // The first probe is the middle of 'c'. The second, at y = 20, lies well below the second
    // line, whose baseline is at 36, and so must stay transparent.
    EXPECT_PIXEL_NEAR(picture, 58, 42, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(picture, 30, 20, {0, 0, 0, 0});
    // The scale becomes the material's pixel aspect.
    ASSERT_EQ(material->RenderContent(sizeCanvas, list, nullptr, *renderer, 2, 0.5f, LightList(), nullptr),
              0);
    // An exact comparison is fine here, because 0.5 has an exact value in both float and double.
    EXPECT_EQ(material->pixelAspect, 0.5);
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
}

// A flat draw into the texture clears the whole target itself, so Render leaves the target's clear
// to it, and the source's too: the former source becomes the spare target, which nothing reads
// before clearing or overwriting it. A multisampled or spatial draw does not, and Render clears both
// first. Either way the picture comes out as with every clear, whatever the canvases held before.
TEST_F(TextMaterial, RenderLeavesTheTargetClearOnlyToAFlatDrawIntoTheTexture) {
    // Static because the replacement below becomes a plain function pointer and so cannot capture.
    // It keeps its value between renders and is set back to 0 before each one.
    static int clears = 0;
    glaro::testing::GlApiPatch patch;
    // Counts the call and passes it on, so the pictures are still produced by real clears.
    patch.Table().Clear = [](GLbitfield mask) {
        ++clears;
        glaro::testing::RealGl().Clear(mask);
    };
    // One way of drawing, with the number of clears it is expected to save when bounded clears are
    // on.
    struct Row {
        const char* name;
        std::int32_t mode;
        bool camera;
        int downsample;
        int clearsSaved;
    };
    // Only the first row saves anything: the target's clear and the source's, two in all. The
    // multisampled row differs from it just in the quality, 3 instead of 2.
    const Row rows[] = {
        {"flat", 0, false, 2, 2}, {"multisampled", 0, false, 3, 0}, {"through the camera", 1, true, 2, 0}};
    PingPong& pingPong = *renderer->pingPong;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TriangleListPtr list = TextList(
            material, row.mode,
            row.camera ? KtMatrix44_32f() : KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0));
        // Renders once with bounded clears on or off and returns the picture (index 0) and the
        // spare canvas (index 1). Both canvases are first filled with different opaque colours, so
        // a clear that was needed but left out shows up as leftover colour.
        const auto render = [&](bool bounded, int& count) {
            materialtest::FillCanvas(*pingPong.CanvasA(), {200, 30, 90, 255});
            materialtest::FillCanvas(*pingPong.Target(), {30, 200, 90, 255});
            // Comes after the fills, so the render starts with the ping pong's framebuffer bound
            // whatever the fills left bound.
            pingPong.Bind();
            renderer->renderSettings->boundedClears = bounded;
            clears = 0;
            const std::int32_t status =
                material->Render(sizeCanvas, {list}, 0, row.camera ? Camera() : nullptr, *renderer,
                                 row.downsample, 1.0f, LightList(), nullptr);
            count = clears;
            // Puts the setting back to on, so one run's choice does not leak into the next.
            renderer->renderSettings->boundedClears = true;
            EXPECT_EQ(status, 0);
            return std::array<ImageRGBA8, 2>{ReadTexture(*pingPong.Source()->Texture()),
                                             ReadTexture(*pingPong.Target()->Texture())};
        };
        int wholeClears = 0, fewerClears = 0;
        const auto whole = render(false, wholeClears);
        const auto skipped = render(true, fewerClears);
        // The tolerance is zero: saving clears may not change the picture by a single step in any
        // channel.
        EXPECT_TRUE(glaro::testing::ImageNear(skipped[0], whole[0], 0, 0, "text-picture"));
        // With nothing saved, the spare canvas must match as well. With clears saved, it must
        // still hold the fill that CanvasA was given, which proves both that the canvases swapped
        // and that nothing wrote to the old source.
        if (row.clearsSaved == 0)
            EXPECT_TRUE(glaro::testing::ImageNear(skipped[1], whole[1], 0, 0, "text-spare"));
        else
            EXPECT_TRUE(materialtest::Uniform(*pingPong.Target()->Texture(), {200, 30, 90, 255}))
                << "the former source is left as it was";
        // Comparing the difference leaves out the clears that both runs make, so the test does not
        // depend on how many there are.
        EXPECT_EQ(wholeClears - fewerClears, row.clearsSaved);
    }
}

TEST_F(TextMaterial, SpatialContentDrawsThroughTheCamera) {
    // Unlit (neither lit nor shadowed): the same glyphs through the camera.
    const TriangleListPtr list = TextList(material, 1, KtMatrix44_32f());
    LightList lights;
    // The light is passed in although the list's properties do not ask for lighting. The glyphs
    // must keep their plain fill colours all the same.
    lights.Append(Light(0, 0, 300));
    ASSERT_EQ(material->RenderContent(sizeCanvas, list, Camera(), *renderer, 2, 1.0f, lights, nullptr), 0);
    ImageRGBA8 picture = Picture();
    EXPECT_PIXEL_NEAR(picture, 4, 56, {255, 255, 255, 255}, 2);
    EXPECT_PIXEL_NEAR(picture, 58, 42, {0, 255, 0, 255}, 2);
    EXPECT_PIXEL_NEAR(picture, 30, 20, {0, 0, 0, 0});

    // Lit by three lights: the first two go into the light map, the last into the final draw.
    auto lit = std::make_shared<MaterialProperties>();
    // Turning this on sends the same glyphs through the lit path; the list must be built anew with
    // these properties.
    lit->illuminated = true;
    lit->diffuse = 1.0f;
    lights.Append(Light(0, 0, 300));
    lights.Append(Light(0, 0, 300));
    const TriangleListPtr litList = TextList(material, 1, KtMatrix44_32f(), lit);
    ASSERT_EQ(material->RenderContent(sizeCanvas, litList, Camera(), *renderer, 2, 1.0f, lights, nullptr), 0);
    picture = Picture();
    EXPECT_TRUE(glaro::testing::MatchesGolden(picture, GLARO_GOLDEN_DIR, "lit-text", 2, 16));
    // Lighting changes the colour and not the coverage: the middle of 'a' stays opaque and gets
    // some light, while the empty spot keeps alpha 0.
    EXPECT_EQ(picture.At(4, 56)[3], 255);
    EXPECT_GT(picture.At(4, 56)[0], 0);
    EXPECT_EQ(picture.At(30, 20)[3], 0);
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    EXPECT_EQ(state.texture2DUnit1, 0) << "the light map is unbound again";
}

// The accumulation draws all lights but the last into a light map and reports, in its last
// argument, the index of the light left for the final draw. It borrows the ping pong's target to
// do so and has to give it back, which the texture comparisons check.
TEST_F(TextMaterial, LightPassesAddUpInALightMapOfThePicturesUsedSize) {
    auto lit = std::make_shared<MaterialProperties>();
    lit->illuminated = true;
    lit->diffuse = 1.0f;
    const TriangleListPtr list = TextList(material, 1, KtMatrix44_32f(), lit);
    const TriangleListVector lists{list};
    PingPong& pingPong = *renderer->pingPong;
    const kcore::gl::KtTexturePtr targetTexture = pingPong.Target()->Texture();
    // Asked for at 256 x 128 but used at 128 x 64, so the checks can tell the used size from the
    // size the canvas was made with.
    const CanvasPtr picture = Canvas::Create(256, 128, 1000);
    picture->SetDimensions(Width, Height, 3);

    // One light: it fits the final draw; no light map, nothing touched.
    LightList one;
    one.Append(Light(0, 0, 300));
    // The output arguments start with values that the call would not produce itself. An untouched
    // light map can then be told from one that was set, and the -7 has to be overwritten with 0.
    const CanvasPtr sentinel = Canvas::Create(4, 4, 1000);
    CanvasPtr lightMap = sentinel;
    std::int32_t first = -7;
    AccumulateTextLightPasses(*material, 1, picture, lists, ListRange{0, 0}, Camera(), *renderer, 3, one,
                              nullptr, lightMap, first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(lightMap, sentinel);
    EXPECT_EQ(pingPong.Target()->Texture(), targetTexture);
    // Where stream buffers are usable the buffer is made even when no pass is needed.
    renderer->streamVertexBuffer.reset();
    // Set for this one call and put back right after it, so that the three-light case below runs
    // with the flag off.
    renderer->intelGraphics = true;
    AccumulateTextLightPasses(*material, 1, picture, lists, ListRange{0, 0}, Camera(), *renderer, 3, one,
                              nullptr, lightMap, first);
    renderer->intelGraphics = false;
    EXPECT_TRUE(renderer->streamVertexBuffer);
    EXPECT_EQ(lightMap, sentinel);

    // Three equal lights: two passes add up, the third is the final draw's.
    LightList three;
    for (int i = 0; i < 3; ++i)
        three.Append(Light(0, 0, 300));
    AccumulateTextLightPasses(*material, 1, picture, lists, ListRange{0, 0}, Camera(), *renderer, 3, three,
                              nullptr, lightMap, first);
    // Lights 0 and 1 are in the map, which leaves index 2 for the final draw.
    EXPECT_EQ(first, 2);
    ASSERT_TRUE(lightMap);
    ASSERT_NE(lightMap, sentinel);
    EXPECT_EQ(lightMap->Texture()->Width(), std::int32_t(picture->RenderedWidth()));
    EXPECT_EQ(lightMap->Texture()->Height(), std::int32_t(picture->RenderedHeight()));
    EXPECT_EQ(lightMap->RequestedWidth(), Width);
    EXPECT_EQ(pingPong.Target()->Texture(), targetTexture);
    // The target canvas and the framebuffer's attachment are checked separately, because the
    // canvas could be back in place while the framebuffer still drew into the light map.
    EXPECT_EQ(pingPong.FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT), targetTexture);

    // One pass alone, drawn the same way into a cleared canvas: the light map holds twice that.
    const CanvasPtr single =
        Canvas::Create(std::int32_t(picture->RenderedWidth()), std::int32_t(picture->RenderedHeight()), 1000);
    single->SetDimensions(Width, Height, 3);
    // Repeats by hand what one pass needs: the canvas as target, a clear, and a viewport of the
    // target's used size. Without the clear, old contents would count towards the reference value.
    pingPong.AttachTarget(single);
    pingPong.Clear(*renderer->shaderManager);
    glViewport(0, 0, GLsizei(pingPong.Target()->RenderedWidth()),
               GLsizei(pingPong.Target()->RenderedHeight()));
    const float size[2] = {float(pingPong.Target()->RenderedWidth()),
                           float(pingPong.Target()->RenderedHeight())};
    // The range {0, 0} includes both its ends and so stands for the first light alone, although
    // three are passed. As the lights are equal, any one of them would give the same reference.
    renderer->fontRenderer->DrawLitGlyphs(nullptr, *renderer->shaderManager, 2, size, Camera()->ClipMatrix(),
                                          Camera()->EyeMatrixView(), KtMatrix44_32f(), layer, three,
                                          LightRange{0, 0}, nullptr, *lit, nullptr, GL_TEXTURE1,
                                          *renderer->fog, true, true);
    pingPong.AttachTarget(single);
    const ImageRGBA8 once = ReadTexture(*single->Texture());
    const ImageRGBA8 summed = ReadTexture(*lightMap->Texture());
    // The glyph 'a' lies at (0..8, 50..62).
    const std::uint8_t* a = once.At(4, 56);
    // A black reference would make the comparison below pass for an empty light map, since twice 0
    // is 0.
    ASSERT_GT(a[0], 0);
    // The tolerance of 2 allows for rounding in the separate 8-bit passes. A single pass of 60
    // calls for 118..122, while one of 140 would give 280 and is held to 255. Alpha is left out of
    // the comparison.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(summed.At(4, 56)[channel], std::min(255, 2 * a[channel]), 2) << channel;
    EXPECT_EQ(summed.At(30, 20)[3], 0);
}

// Of the kinds tried, 1 alone picks the particle compositor. The others, the negative one
// included, fall back to the planar compositor.
TEST_F(TextMaterial, CompositorsByListKind) {
    for (const std::int32_t kind : {0, 2, -1})
        EXPECT_EQ(renderer->CompositorForKind(kind), renderer->planarCompositor.get());
    EXPECT_EQ(renderer->CompositorForKind(1), renderer->particleCompositor.get());
}

TEST_F(TextMaterial, TheFlatCompositeIsTheLayerQuadOfThePicture) {
    const TriangleListPtr list =
        TextList(material, 0, KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0));
    ASSERT_EQ(material->RenderContent(sizeCanvas, list, nullptr, *renderer, 3, 1.0f, LightList(), nullptr),
              0);
    const CanvasPtr destination = Canvas::Create(Width, Height, 1000);
    destination->SetDimensions(Width, Height, 3);
    materialtest::FillCanvas(*destination, {0, 0, 255, 255});
    // A blend done by GL blending draws into the destination's texture in place.
    const kcore::gl::KtTexturePtr destinationTexture = destination->Texture();
    // The composite samples the picture from unit 0. It is bound only after the destination
    // exists, because making a texture unbinds that unit.
    glActiveTexture(GL_TEXTURE0);
    renderer->pingPong->Source()->BindTexture();

    // Index 1 in a list of one is not an error: the call returns 0 like a successful draw.
    EXPECT_EQ(DrawsFor(*material)->Draw2D(destination, {list}, 1, 0, *renderer, 3, 7.0f, nullptr), 0)
        << "no such list";
    // Unlike the content list, this one has no shift. Its corners already run from (0, 0) to (128,
    // 64), and moving them by (64, 32) would push most of the quad off the destination.
    const TriangleListPtr quad = TextList(material, 0, KtMatrix44_32f());
    EXPECT_EQ(DrawsFor(*material)->Draw2D(destination, {quad}, 0, 0, *renderer, 3, 7.0f, nullptr), 0);
    const ImageRGBA8 composite = ReadTexture(*destinationTexture);
    EXPECT_PIXEL_NEAR(composite, 4, 56, {255, 255, 255, 255}, 2);
    // Under the picture's transparent texels the blue of the destination has to show unchanged.
    EXPECT_PIXEL_NEAR(composite, 30, 20, {0, 0, 255, 255}, 2);
}

// The composite of a flat picture touches only the pixels its glyphs (fill and stroke) reach, where
// the blend leaves the destination as it is under transparent texels; everything comes out as the
// composite of the whole picture.
TEST_F(TextMaterial, TheFlatCompositeStopsAtTheGlyphsWhereTheBlendAllows) {
    // The scissor box in force at each draw, or none.
    static std::vector<std::optional<std::array<GLint, 4>>> draws;
    glaro::testing::GlApiPatch patch;
    // Notes the scissor box in force and then draws for real. The queries go straight to the real
    // table, and the list is static since a plain function pointer cannot capture it.
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        std::optional<std::array<GLint, 4>> box;
        if (glaro::testing::RealGl().IsEnabled(GL_SCISSOR_TEST)) {
            GLint at[4] = {0, 0, 0, 0};
            glaro::testing::RealGl().GetIntegerv(GL_SCISSOR_BOX, at);
            box = std::array<GLint, 4>{at[0], at[1], at[2], at[3]};
        }
        draws.push_back(box);
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    // A blend key and texture function with the kind of content, and whether the composite is
    // expected to be held to the glyphs' box.
    struct Row {
        const char* name;
        std::int32_t key;
        std::int32_t function;
        bool spatial;
        bool bounded;
    };
    const Row rows[] = {
        {"normal", 0, 0, false, true},
        {"add", 2, 0, false, true},
        {"multiply", 9, 0, false, true},
        {"tinted", 0, 1, false, true},
        {"a blend program writes its whole result", 1, 0, false, false},
        {"a constant colour covers transparent texels", 0, 4, false, false},
        {"a picture drawn through the camera", 0, 0, true, false},
    };
    // A stroke reaching well beyond the fill of "cd".
    layer->EditText([](TextLayer::TextWriter& text) {
        // Paragraph tokens may have no format, hence the null test first. In this layer the stroke
        // test then picks 'c' and 'd', as "ab" has a stroke of 0.
        for (TextLayer::TokenPtr t = text.First(); t; t = t->Next())
            if (t->Format() && t->Format()->StrokeWidth != 0.0f) {
                // The change is made to a copy that is then set on the token, so an object that
                // others may hold is not altered behind their backs.
                auto wide = std::make_shared<TextLayer::Format>(*t->Format());
                wide->StrokeWidth = 16.0f;
                text.SetFormat(t, wide);
            }
    });
    const KtMatrix44_32f centred = KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Spatial content goes through the camera and stays where it is, while flat content needs
        // the shift into the picture.
        const TriangleListPtr content =
            row.spatial ? TextList(material, 1, KtMatrix44_32f()) : TextList(material, 0, centred);
        ASSERT_EQ(material->RenderContent(sizeCanvas, content, row.spatial ? Camera() : nullptr, *renderer, 2,
                                          1.0f, LightList(), nullptr),
                  0);
        const TriangleListPtr quad = TextList(material, 0, KtMatrix44_32f());
        quad->textureEnv = std::make_shared<TextureEnvMode>(row.function, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f);
        // Composites the current picture onto a new destination and returns the result. The fill
        // is partly transparent and has four different channels, so a wrongly touched pixel shows
        // in colour or alpha. The recorded draws are emptied just before the call, leaving only
        // those of the composite.
        const auto composite = [&] {
            const CanvasPtr destination = Canvas::Create(Width, Height, 1000);
            destination->SetDimensions(Width, Height, 2);
            materialtest::FillCanvas(*destination, {40, 90, 200, 180});
            // The composite stays in this texture whichever canvas holds it afterwards.
            const kcore::gl::KtTexturePtr texture = destination->Texture();
            glActiveTexture(GL_TEXTURE0);
            renderer->pingPong->Source()->BindTexture();
            draws.clear();
            EXPECT_EQ(
                DrawsFor(*material)->Draw2D(destination, {quad}, 0, row.key, *renderer, 2, 1.0f, nullptr), 0);
            // A scissor test left on would cut off later draws and clears as well.
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
            return ReadTexture(*texture);
        };
        const ImageRGBA8 cut = composite();
        // Copied now, because the second composite empties the shared list.
        const auto cutDraws = draws;
        // The ink tells the composite how far the glyphs reach. With it taken away, the second run
        // has no box to go by and covers the whole picture, which makes it the reference for the
        // first. It is put back at the end of the row.
        const auto kept = material->ink;
        material->ink.reset();
        const ImageRGBA8 whole = composite();
        EXPECT_TRUE(glaro::testing::ImageNear(cut, whole, 0, 0, "text-composite-cut"));
        ASSERT_FALSE(cutDraws.empty());
        // The last draw recorded is the one judged; earlier ones may be preparation.
        const std::optional<std::array<GLint, 4>> box = cutDraws.back();
        EXPECT_EQ(box.has_value(), row.bounded);
        if (box) {
            // Both lines' glyphs with their margin, well inside the picture.
            EXPECT_GT((*box)[2] * (*box)[3], 0);
            // The limit is 128 * 64 / 2 = 4096 pixels, so a box that merely repeats the picture's
            // size fails.
            EXPECT_LT((*box)[2] * (*box)[3], Width * Height / 2);
        }
        material->ink = kept;
    }

    // Text without glyphs composites nothing at all.
    const auto empty =
        std::make_shared<TextLayerMaterial>(MakeLayer(Width, Height, u"", Coloured(1, 1, 1, 1)), 0, 0, 0, 0,
                                            0, 0, MaskDataList{}, oxel::project::EffectInstanceList{}, 0);
    ASSERT_EQ(empty->RenderContent(sizeCanvas, TextList(empty, 0, centred), nullptr, *renderer, 2, 1.0f,
                                   LightList(), nullptr),
              0);
    // Ink that is present with an empty box says that there is nothing to draw. That is different
    // from absent ink, where the extent is unknown and the whole picture is composited.
    ASSERT_TRUE(empty->ink);
    EXPECT_TRUE(empty->ink->box.Empty());
}

TEST_F(TextMaterial, ASampleIsThePictureStretchedToTheSampleCanvas) {
    const TriangleListPtr list =
        TextList(material, 0, KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0));
    ASSERT_EQ(material->RenderContent(sizeCanvas, list, nullptr, *renderer, 3, 1.0f, LightList(), nullptr),
              0);
    PingPong& pingPong = *renderer->pingPong;
    // Textures and used size are noted before the call, because drawing a sample may borrow the
    // ping pong's canvases but must leave them as they were.
    const kcore::gl::KtTexturePtr a = pingPong.CanvasA()->Texture();
    const kcore::gl::KtTexturePtr b = pingPong.Target()->Texture();
    const float maxS = pingPong.Source()->MaxS();

    // Half the picture's size: the glyph 'a' at (0..8, 50..62) lands at (0..4, 25..31).
    const CanvasPtr sample = Canvas::Create(Width, Height, 1000);
    sample->SetDimensions(Width / 2, Height / 2, 3);
    const kcore::gl::KtTexturePtr sampleTexture = sample->Texture();
    // Making a texture unbinds unit 0: the picture goes back on it, as during a render.
    glActiveTexture(GL_TEXTURE0);
    pingPong.Source()->BindTexture();
    const TriangleListVector lists{list};
    // Just the lists, the context and the target are set; the other fields keep their defaults.
    CompositeRecord record;
    record.lists = &lists;
    record.context = &renderer->context;
    record.target = sample;
    // The second round would fail if the first had left a canvas exchanged or the picture's used
    // size changed.
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(DrawsFor(*material)->DrawSample(record), 0);
        EXPECT_EQ(pingPong.CanvasA()->Texture(), a);
        EXPECT_EQ(pingPong.Target()->Texture(), b);
        EXPECT_EQ(sample->Texture(), sampleTexture);
        EXPECT_EQ(pingPong.Source()->MaxS(), maxS) << "the picture keeps its used size";
    }
    const ImageRGBA8 image = ReadTexture(*sampleTexture);
    // The full-size probe (4, 56) halves to (2, 28). At x = 12 the spot is past 'b', which ends at
    // 18 / 2 = 9. At (2, 56) an unscaled copy would show 'a', but the sample's used part is just
    // 32 high.
    EXPECT_PIXEL_NEAR(image, 2, 28, {255, 255, 255, 255}, 2);
    EXPECT_PIXEL_NEAR(image, 12, 28, {0, 0, 0, 0}, 2);
    EXPECT_PIXEL_NEAR(image, 2, 56, {0, 0, 0, 0}, 2);
}

TEST_F(TextMaterial, SpatialCompositesCutThePictureAlongOtherLayersPlanes) {
    const oxel::glaro::GlaroCameraPtr camera = Camera();
    // The quad's corners span (0, 0)-(128, 64) in the world: their centroid lies right of x = -10.
    auto cutAt = [](float x, bool upwards) {
        // Makes a new plane per call. The line is vertical and runs from -100 to 100 in y, beyond
        // the text's -32..32; the flag merely swaps its two ends.
        auto plane = std::make_shared<ClipPlane>();
        plane->start = KtPoint3_32f(x, upwards ? -100.0f : 100.0f, 0);
        plane->end = KtPoint3_32f(x, upwards ? 100.0f : -100.0f, 0);
        return plane;
    };
    // The glyph 'a' lies at world x = -64..-56, left of the cut at -10, and 'd' at 0..8, right of
    // it. The quad's centroid is (64, 32), so the right side is the one to keep, whichever way the
    // line points.
    struct Case {
        const char* name;
        std::int32_t mode;
        bool withCamera;
        std::vector<ClipPlanePtr> cuts;
        bool aKept;
    } cases[] = {
        {"flat lists are not cut", 0, true, {cutAt(-10, true)}, true},
        {"no camera, no cut", 1, false, {cutAt(-10, true)}, true},
        {"a line cuts away the side without the centroid", 1, true, {cutAt(-10, true)}, false},
        {"either direction of the line", 1, true, {cutAt(-10, false)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is spatial and drawn with the camera in each row. The row's mode and camera
        // apply to the composite alone, so a difference in the result comes from the cutting.
        const TriangleListPtr content = TextList(material, 1, KtMatrix44_32f());
        ASSERT_EQ(
            material->RenderContent(sizeCanvas, content, camera, *renderer, 3, 1.0f, LightList(), nullptr),
            0);
        const CanvasPtr destination = Canvas::Create(Width, Height, 1000);
        destination->SetDimensions(Width, Height, 3);
        materialtest::FillCanvas(*destination, {0, 0, 255, 255});
        const kcore::gl::KtTexturePtr destinationTexture = destination->Texture();
        glActiveTexture(GL_TEXTURE0);
        renderer->pingPong->Source()->BindTexture();
        const TriangleListPtr list = TextList(material, c.mode, KtMatrix44_32f());
        list->attachments = c.cuts;
        ASSERT_EQ(DrawsFor(*material)->Draw3D(destination, {list}, ListRange{0, 0},
                                              c.withCamera ? camera : nullptr, 0, *renderer, 3, nullptr,
                                              LightList(), nullptr),
                  0);
        const ImageRGBA8 composite = ReadTexture(*destinationTexture);
        if (c.aKept)
            EXPECT_PIXEL_NEAR(composite, 4, 56, {255, 255, 255, 255}, 2);
        else
            EXPECT_PIXEL_NEAR(composite, 4, 56, {0, 0, 255, 255}, 2);
        // 'd' stays in all rows, which shows that a cut removes one side and not the whole
        // picture.
        EXPECT_PIXEL_NEAR(composite, 66, 42, {0, 255, 0, 255}, 2);
        glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
    }

    // A line through the centroid counts as positive: its record is turned round.
    const TriangleListPtr content = TextList(material, 1, KtMatrix44_32f());
    ASSERT_EQ(material->RenderContent(sizeCanvas, content, camera, *renderer, 3, 1.0f, LightList(), nullptr),
              0);
    const CanvasPtr destination = Canvas::Create(Width, Height, 1000);
    destination->SetDimensions(Width, Height, 3);
    const TriangleListPtr list = TextList(material, 1, KtMatrix44_32f());
    const ClipPlanePtr through = cutAt(64, true);
    list->attachments = {through};
    DrawsFor(*material)->Draw3D(destination, {list}, ListRange{0, 0}, camera, 0, *renderer, 3, nullptr,
                                LightList(), nullptr);
    // The line x = 64 runs exactly through the centroid (64, 32), giving a distance of zero. The
    // ends are exchanged in the plane object itself, so a caller that shares a plane sees it
    // change.
    EXPECT_EQ(through->start.y, 100.0f);
    EXPECT_EQ(through->end.y, -100.0f);
}

TEST_F(TextMaterial, TheCutOutTakesAtMostItsArraysLines) {
    DepthOfFieldRenderer& dof = *renderer->depthOfFieldRenderer;
    ASSERT_TRUE(dof.CutOut2DProgram());
    std::vector<ClipPlanePtr> planes;
    // More planes than the 60 that the largest case expects, so the count is held down by the
    // arrays and not by the number of planes. Default planes will do, as only their number is
    // checked.
    for (int i = 0; i < 70; ++i)
        planes.push_back(std::make_shared<ClipPlane>());
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLuint program = dof.CutOut2DProgram()->Id();
    struct Case {
        // The uniform budget to assume and the number of lines that should then be set. The middle
        // case uses the driver's own budget and works out its expectation, while 20 is too small
        // for a single line.
        std::int32_t budget;
        GLint lines;
    } cases[] = {{1024, 60},
                 {dof.FragmentUniformBudget(),
                  std::min(60, DepthOfFieldRenderer::ClipArraySize(dof.FragmentUniformBudget()))},
                 {20, 0}};
    for (const Case& c : cases) {
        // Uniforms go to the program in use, so it has to be current before they are set.
        renderer->shaderManager->UseProgram(dof.CutOut2DProgram());
        dof.SetCutOut2DUniforms(c.budget, dof.CutOut2DLocations(), projection, Camera(), planes);
        // If the query fails, GL leaves the variable alone, and -1 matches none of the expected
        // counts.
        GLint lines = -1;
        glGetUniformiv(program, dof.CutOut2DLocations().numOfClipLines, &lines);
        EXPECT_EQ(lines, c.lines) << c.budget;
    }
    renderer->shaderManager->ReleaseProgram();
}
