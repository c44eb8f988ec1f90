// Grade layers composited through the renderer's grade compositor: the layer's shape as the mask
// map, the graded picture moved back into place when its effects shifted it, the blend over the
// picture beneath into the ping-pong's target, and the multisampling rule of the mask map.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <core/Renderer.h>
#include <frame/GradeCompositor.h>
#include <frame/LayerDraws.h>
#include <glaro/GlaroCamera.h>
#include <materials/GradeLayerMaterial.h>

#include <gtest/gtest.h>

#include <array>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int Size = 16;

LayerGeometry Rect(float x0, float y0, float x1, float y1) {
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(x0, y0, 0), KtPoint3_32f(x1, y0, 0),
                                            KtPoint3_32f(x0, y1, 0), KtPoint3_32f(x1, y1, 0)};
    return BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
}

TEST(GradeShapes, MultiplyTransposedIsTheProductInUploadOrder) {
    KtMatrix44_32f a, b;
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float((i * 7) % 5 - 2);
    }
    float out[16];
    MultiplyTransposed(a.Data(), b.Data(), out);
    const KtMatrix44_32f expected = (a.Transposed() * b.Transposed()).Transposed();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    MultiplyTransposed(a.Data(), KtMatrix44_32f().Data(), a.Data());
    EXPECT_EQ(a[5], 6.0f) << "the identity leaves the matrix, also in place";
}

TEST(GradeShapes, TheStripInOneColourIn2DAnd3D) {
    const std::array<float, 16> ortho{2.0f / Size, 0, 0, 0, 0, 2.0f / Size, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    std::vector<float> out;
    EXPECT_EQ(GradeCompositor::ShapeTriangles2D(Rect(0, 0, 8, Size), ortho.data(), Size, Size, 1, 0.5f, 0.25f,
                                                0.75f, out),
              6);
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(std::vector<float>(out.begin() + 6, out.begin() + 12),
              (std::vector<float>{8, 0, 1, 0.5f, 0.25f, 0.75f}));
    LayerGeometry line = Rect(0, 0, 8, Size);
    line.corners.resize(2);
    out.clear();
    EXPECT_EQ(GradeCompositor::ShapeTriangles2D(line, ortho.data(), Size, Size, 1, 1, 1, 1, out), 0);

    // 3D: the two strip triangles as they are, 7 floats each, or subdivided through the camera.
    const auto camera = oxel::glaro::GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, -500, 500, -500,
                                                         500, 1, 1000, 1000, 1000, 1.0f);
    const float colour[4] = {0, 1, 0, 1};
    LayerGeometry large = Rect(-400, -400, 400, 400);
    large.subdivide = false;
    out.clear();
    EXPECT_EQ(GradeCompositor::ShapeTriangles3D(large, *camera, colour, out), 6);
    EXPECT_EQ(out.size(), 42u);
    EXPECT_EQ(std::vector<float>(out.begin() + 7, out.begin() + 14),
              (std::vector<float>{400, -400, 0, 0, 1, 0, 1}));
    large.subdivide = true;
    out.clear();
    const int split = GradeCompositor::ShapeTriangles3D(large, *camera, colour, out);
    EXPECT_GT(split, 6) << "an 800-pixel quad is split";
    EXPECT_EQ(out.size(), std::size_t(split) * 7);
}

class GradeCompositing : public GlTest {
protected:
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        Prepare();
    }
    void TearDown() override {
        renderer->shaderManager->ReleaseProgram();
        renderer->pingPong->Unbind();
        GlTest::TearDown();
    }
    // The graded picture (green, or `graded`) as the current source, the picture beneath blue.
    void Prepare(const ImageRGBA8* graded = nullptr) {
        PingPong& pingPong = *renderer->pingPong;
        beneath = Canvas::Create(Size, Size, 1000);
        beneath->SetDimensions(Size, Size, 3);
        materialtest::FillCanvas(*beneath, {0, 0, 255, 255});
        pingPong.Bind();
        for (const CanvasPtr& canvas : {pingPong.CanvasA(), pingPong.Target()})
            canvas->SetDimensions(Size, Size, 3);
        materialtest::FillCanvas(*pingPong.Target(), {9, 9, 9, 9});
        if (graded)
            WriteTexture(*pingPong.CanvasA()->Texture(), *graded);
        else
            materialtest::FillCanvas(*pingPong.CanvasA(), {0, 255, 0, 255});
        glActiveTexture(GL_TEXTURE0);
        pingPong.Source()->BindTexture();
    }
    // A grade list over x0..x1 of the full height, in the environment's colour.
    TriangleListPtr GradeList(float x0, float x1, float alpha = 1.0f, int mode = 0) const {
        return std::make_shared<TriangleList>(
            mode, Rect(x0, 0, x1, Size), mode,
            std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, alpha, 0.0f), material, kcore::KtID(),
            std::make_shared<MaterialProperties>(), false, true, false, 0, 0, false, nullptr,
            std::vector<ClipPlanePtr>{});
    }
    ImageRGBA8 Composite(const TriangleListPtr& list, int key, int downsample = 3) {
        renderer->gradeCompositor->Composite(beneath, {}, *list, key, nullptr, *renderer, downsample, 1.0f,
                                             nullptr);
        return ReadTexture(*renderer->pingPong->Target()->Texture());
    }
    void Grow(int left, int bottom) {
        auto grown = std::make_shared<PostFilteredDimension>();
        grown->width = Size;
        grown->height = Size;
        grown->left = left;
        grown->bottom = bottom;
        material->postFilteredDimensions = {grown};
    }

    static Renderer* renderer;
    std::shared_ptr<materialtest::TestMaterial> material =
        std::make_shared<materialtest::TestMaterial>(4, Size, Size);
    CanvasPtr beneath;
};

Renderer* GradeCompositing::renderer = nullptr;

TEST_F(GradeCompositing, TheGradeCoversTheLayerShapeOnly) {
    const ImageRGBA8 image = Composite(GradeList(0, 8), 0);
    for (int x : {0, 7})
        EXPECT_PIXEL_NEAR(image, x, 5, {0, 255, 0, 255}) << x;
    for (int x : {8, 15})
        EXPECT_PIXEL_NEAR(image, x, 5, {0, 0, 255, 255}) << x;
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(state.texture2DUnit1, 0);
    EXPECT_EQ(renderer->pingPong->Source()->Texture(), renderer->pingPong->CanvasA()->Texture());
}

TEST_F(GradeCompositing, TheColourAlphaAndTheModeShapeTheBlend) {
    // Half coverage of normal: green x 0.5 + blue x 0.5.
    EXPECT_PIXEL_NEAR(Composite(GradeList(0, Size, 0.5f), 0), 3, 3, {0, 128, 128, 255}, 2);
    // Screen of green over blue: (0, 1, 1).
    Prepare();
    EXPECT_PIXEL_NEAR(Composite(GradeList(0, Size), 4), 3, 3, {0, 255, 255, 255}, 1);
    // A 3D list without a camera takes the 2D path; a key outside 0..19 blends as normal.
    Prepare();
    ::testing::internal::CaptureStdout();
    const ImageRGBA8 image = Composite(GradeList(0, 8, 1.0f, 1), 77);
    ::testing::internal::GetCapturedStdout();
    EXPECT_PIXEL_NEAR(image, 4, 4, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 12, 4, {0, 0, 255, 255});
}

TEST_F(GradeCompositing, APictureShiftedByItsEffectsIsPutBackInPlace) {
    // Red where x < 4, green elsewhere.
    ImageRGBA8 graded(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const std::uint8_t texel[4] = {std::uint8_t(x < 4 ? 255 : 0), std::uint8_t(x < 4 ? 0 : 255), 0,
                                           255};
            std::copy_n(texel, 4, graded.At(x, y));
        }
    // Grown by 4 on the left: no realignment, the blend quad moves 4 to the left.
    Grow(4, 0);
    Prepare(&graded);
    ImageRGBA8 image = Composite(GradeList(0, Size), 0);
    EXPECT_PIXEL_NEAR(image, 0, 5, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 11, 5, {0, 255, 0, 255});
    // Shrunk by 2 on the left: the picture is redrawn 2 to the right first, the quad stays. An array
    // buffer left bound by someone else changes nothing.
    Grow(-2, 0);
    Prepare(&graded);
    {
        StrayArrayBuffer stray;
        image = Composite(GradeList(0, Size), 0);
        EXPECT_EQ(stray.Misses(), 0);
    }
    EXPECT_PIXEL_NEAR(image, 3, 5, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(image, 8, 5, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 0, 5, {0, 0, 0, 0}) << "nothing was drawn there: the graded picture is clear";
}

TEST_F(GradeCompositing, AnyNegativeOffsetOfTheFourCallsForTheRealignment) {
    struct Row {
        int left, bottom, right, top;
        bool realigned;
    };
    const Row rows[] = {{10, 10, 0, 0, false}, {0, 0, 0, 0, false}, {-1, 3, 3, 3, true},
                        {3, -1, 3, 3, true},   {3, 3, -1, 3, true}, {3, 3, 3, -1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.left << ", " << row.bottom << ", " << row.right << ", " << row.top);
        auto grown = std::make_shared<PostFilteredDimension>();
        grown->width = Size;
        grown->height = Size;
        grown->left = row.left;
        grown->bottom = row.bottom;
        grown->right = row.right;
        grown->top = row.top;
        material->postFilteredDimensions = {grown};
        Prepare();
        const GLuint source = renderer->pingPong->Source()->Texture()->Id();
        EXPECT_EQ(renderer->gradeCompositor->AlignPicture(beneath, *GradeList(0, Size), *renderer, 3),
                  row.realigned);
        EXPECT_EQ(renderer->pingPong->Source()->Texture()->Id() != source, row.realigned)
            << "a realignment makes its redraw the source";
    }
}

int& Blits() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountBlit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h,
                          GLbitfield mask, GLenum filter) {
    ++Blits();
    RealGl().BlitFramebuffer(a, b, c, d, e, f, g, h, mask, filter);
}

TEST_F(GradeCompositing, TheMaskMapIsMultisampledAtFullQualityOnly) {
    struct Row {
        int downsample, bpc;
        bool floatMultisample;
        int blits;
    };
    const Row rows[] = {{3, 1000, false, 1},
                        {2, 1000, false, 0},
                        {0, 1000, true, 0},
                        {3, 1001, false, 0},
                        {3, 1001, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "downsample " << row.downsample << ", bpc " << row.bpc);
        renderer->pingPong->Unbind();
        renderer->RecreatePingPong(Size, Size, row.bpc);
        renderer->floatMultisampleSupported = row.floatMultisample;
        Prepare();
        GlApiPatch patch;
        patch.Table().BlitFramebuffer = CountBlit;
        Blits() = 0;
        renderer->gradeCompositor->Composite(beneath, {}, *GradeList(0, 8), 0, nullptr, *renderer,
                                             row.downsample, 1.0f, nullptr);
        EXPECT_EQ(Blits(), row.blits);
        // Downsampled maps hold fewer texels; at full size the shape's edge is where it was.
        if (row.downsample == 3) {
            const ImageRGBA8 image = ReadTexture(*renderer->pingPong->Target()->Texture());
            EXPECT_PIXEL_NEAR(image, 7, 5, {0, 255, 0, 255});
            EXPECT_PIXEL_NEAR(image, 8, 5, {0, 0, 255, 255});
        }
    }
    renderer->pingPong->Unbind();
    renderer->RecreatePingPong(Size, Size, 1000);
    renderer->floatMultisampleSupported = false;
    Prepare();
}

// An unmasked opaque grade over the whole picture blends with one opaque texel for its mask map:
// no map is filled, and the picture is the one the filled map gives.
TEST_F(GradeCompositing, AWholePictureOpaqueGradeNeedsNoMaskMap) {
    static int draws = 0;
    GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        ++draws;
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    struct Row {
        const char* name;
        float x0, x1, alpha;
        int listMode;
        bool whole;
    };
    const Row rows[] = {
        {"the picture's own size", 0, Size, 1.0f, 0, true},
        {"beyond the picture", -3, Size + 5, 1.0f, 0, true},
        {"a spatial list without a camera", 0, Size, 1.0f, 1, true},
        {"part of the picture", 0, 8, 1.0f, 0, false},
        {"half coverage", 0, Size, 0.5f, 0, false},
    };
    for (const Row& row : rows)
        for (const int key : {0, 4, 9})
            for (const int downsample : {3, 2}) {
                SCOPED_TRACE(::testing::Message()
                             << row.name << ", key " << key << ", downsample " << downsample);
                const TriangleListPtr list = GradeList(row.x0, row.x1, row.alpha, row.listMode);
                EXPECT_EQ(GradeCompositor::CoversWholePicture(beneath, {}, *list, nullptr, 1.0f), row.whole);
                Prepare();
                draws = 0;
                const ImageRGBA8 image = Composite(list, key, downsample);
                EXPECT_EQ(draws, row.whole ? 1 : 2) << "the blend, and the shape when it has a map";
                // The map made and read as for any grade.
                Prepare();
                GradeCompositor& grades = *renderer->gradeCompositor;
                CanvasPtr map;
                grades.CreateMaskMap(beneath, {}, *list, nullptr, *renderer, downsample, 1.0f, nullptr, map);
                grades.Blend(map, grades.AlignPicture(beneath, *list, *renderer, downsample), beneath, *list,
                             key, *renderer, downsample, nullptr);
                EXPECT_TRUE(glaro::testing::ImageNear(
                    image, ReadTexture(*renderer->pingPong->Target()->Texture()), 0, 0, "grade-opaque-mask"));
            }
    // A scale other than 1 squeezes the shape.
    EXPECT_FALSE(GradeCompositor::CoversWholePicture(beneath, {}, *GradeList(0, Size), nullptr, 0.5f));
    Prepare();
}

// A grade without effects blends the picture beneath as it lies, without copying it: the composite is
// the one a copy of it as the graded picture gives.
TEST_F(GradeCompositing, AGradeWithoutEffectsBlendsThePictureBeneathWithoutACopy) {
    ImageRGBA8 pattern(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            std::uint8_t* p = pattern.At(x, y);
            p[3] = std::uint8_t(120 + 8 * x);
            p[0] = std::uint8_t(std::min<int>(p[3], 17 * y));
            p[1] = std::uint8_t(std::min<int>(p[3], 40 + 5 * (x ^ y)));
            p[2] = std::uint8_t(std::min<int>(p[3], 200 - 9 * x));
        }
    auto layer = oxel::project::GradeLayer::Create(L"grade", Size, Size);
    std::shared_ptr<DepthMap> unused;
    for (const int key : {0, 4, 9})
        for (const float x1 : {float(Size), 8.0f})
            for (const int downsample : {3, 2}) {
                SCOPED_TRACE(::testing::Message()
                             << "key " << key << ", to " << x1 << ", downsample " << downsample);
                GradeLayerMaterial grade(layer, 0, 0, 0, 0, 0, key, {}, {}, 0);
                const TriangleListPtr list = GradeList(0, x1);
                list->surface = nullptr;
                Prepare();
                WriteTexture(*beneath->Texture(), pattern);
                static int draws = 0;
                GlApiPatch patch;
                patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
                    ++draws;
                    glaro::testing::RealGl().DrawArrays(mode, first, count);
                };
                draws = 0;
                const kcore::gl::KtTexturePtr a = renderer->pingPong->CanvasA()->Texture();
                const kcore::gl::KtTexturePtr b = renderer->pingPong->Target()->Texture();
                ASSERT_EQ(
                    grade.RenderContent(beneath, list, nullptr, *renderer, downsample, 1.0f, {}, nullptr), 0);
                EXPECT_EQ(draws, 0) << "no copy";
                EXPECT_EQ(renderer->pingPong->Source(), beneath);
                // The canvases swap as after a copy, so what they hold from frame to frame stays the same.
                EXPECT_EQ(renderer->pingPong->CanvasA()->Texture(), b);
                EXPECT_EQ(renderer->pingPong->Target()->Texture(), a);
                ASSERT_EQ(DrawsFor(grade)->Composite(beneath, unused, {list}, {0, 0}, nullptr, *renderer,
                                                     downsample, 1.0f, {}, nullptr, nullptr, 0),
                          0);
                const ImageRGBA8 uncopied = ReadTexture(*renderer->pingPong->Target()->Texture());
                renderer->pingPong->ReleaseBoundSource();
                // The copy as the graded picture.
                Prepare(&pattern);
                WriteTexture(*beneath->Texture(), pattern);
                renderer->gradeCompositor->Composite(beneath, {}, *list, key, nullptr, *renderer, downsample,
                                                     1.0f, nullptr);
                EXPECT_TRUE(glaro::testing::ImageNear(
                    uncopied, ReadTexture(*renderer->pingPong->Target()->Texture()), 0, 0, "grade-uncopied"));
            }
    Prepare();
}

// Through the material's whole render, the plain grade clears only the canvas its blend writes and
// leaves the one it swaps aside: the blended picture, its margin beyond a smaller picture included,
// comes out as with every clear, whatever the canvases held before.
TEST_F(GradeCompositing, APlainGradeClearsOnlyTheCanvasItsBlendWrites) {
    constexpr int W = Size - 5, H = Size - 3;
    auto layer = oxel::project::GradeLayer::Create(L"grade", W, H);
    std::shared_ptr<DepthMap> unused;
    static int clears = 0;
    GlApiPatch patch;
    patch.Table().Clear = [](GLbitfield mask) {
        ++clears;
        glaro::testing::RealGl().Clear(mask);
    };
    PingPong& pingPong = *renderer->pingPong;
    for (const int key : {0, 9})
        for (const int downsample : {3, 2}) {
            SCOPED_TRACE(::testing::Message() << "key " << key << ", downsample " << downsample);
            const auto render = [&](bool bounded, int& count) {
                GradeLayerMaterial grade(layer, 0, 0, 0, 0, 0, key, {}, {}, 0);
                const TriangleListPtr list = GradeList(0, float(W));
                list->surface = nullptr;
                Prepare();
                beneath->SetDimensions(W, H, downsample);
                materialtest::FillCanvas(*pingPong.CanvasA(), {200, 30, 90, 255});
                materialtest::FillCanvas(*pingPong.Target(), {30, 200, 90, 255});
                renderer->renderSettings->boundedClears = bounded;
                clears = 0;
                EXPECT_EQ(grade.Render(beneath, {list}, 0, nullptr, *renderer, downsample, 1.0f, {}, nullptr),
                          0);
                EXPECT_EQ(DrawsFor(grade)->Composite(beneath, unused, {list}, {0, 0}, nullptr, *renderer,
                                                     downsample, 1.0f, {}, nullptr, nullptr, 0),
                          0);
                count = clears;
                renderer->renderSettings->boundedClears = true;
                return ReadTexture(*pingPong.Target()->Texture());
            };
            int wholeClears = 0, fewerClears = 0;
            const ImageRGBA8 whole = render(false, wholeClears);
            const ImageRGBA8 fewer = render(true, fewerClears);
            EXPECT_TRUE(glaro::testing::ImageNear(fewer, whole, 0, 0, "grade-fewer-clears"));
            EXPECT_EQ(wholeClears - fewerClears, 1) << "the canvas swapped aside is not cleared";
        }
    Prepare();
}

TEST_F(GradeCompositing, TheGradeMaterialCompositesItsListAtTheRangeStart) {
    auto layer = oxel::project::GradeLayer::Create(L"grade", Size, Size);
    GradeLayerMaterial grade(layer, 0, 0, 0, 0, 0, 4, {}, {}, 0);
    const TriangleListVector lists{GradeList(0, Size), GradeList(0, 8)};
    std::shared_ptr<DepthMap> unused;
    EXPECT_EQ(DrawsFor(grade)->Composite(beneath, unused, lists, {2, 2}, nullptr, *renderer, 3, 1.0f, {},
                                         nullptr, nullptr, 0),
              1);
    EXPECT_EQ(DrawsFor(grade)->Composite(nullptr, unused, lists, {0, 0}, nullptr, *renderer, 3, 1.0f, {},
                                         nullptr, nullptr, 0),
              1);
    EXPECT_EQ(DrawsFor(grade)->Composite(beneath, unused, lists, {1, 1}, nullptr, *renderer, 3, 1.0f, {},
                                         nullptr, nullptr, 0),
              0);
    // Screen (the material's blend) inside the second list's half only.
    const ImageRGBA8 image = ReadTexture(*renderer->pingPong->Target()->Texture());
    EXPECT_PIXEL_NEAR(image, 4, 4, {0, 255, 255, 255});
    EXPECT_PIXEL_NEAR(image, 12, 4, {0, 0, 255, 255});
}

} // namespace
