// Multisampled batches that fill, copy and resolve only the part of the target they can draw into:
// the screen box of a batch's corners, and whole frames rendered with the bounds and without them,
// which must agree to the last bit.

#include "MaterialTestSupport.h"
#include "SceneTestSupport.h"
#include "TextTestSupport.h"

#include <compositing/BatchScreenBox.h>

#include <core/RenderHelpers.h>
#include <frame/BatchRender.h>
#include <text/FontRenderer.h>
#include <text/TextLayout.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/FontCache.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/PropertyKeys.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace materialtest;
using namespace oxel::project;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using glaro::testing::RealGl;
using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

TriangleListPtr Quad(const std::vector<KtPoint3_32f>& corners) {
    auto list = ListOf(nullptr);
    list->geometry.corners = corners;
    return list;
}

TEST(ProjectedCornersBox, BoundsTheCornersOutwardsWithTheMarginInsideTheViewport) {
    const KtMatrix44_32f flat = OrthographicProjection(100, 50, 1.0f);
    // A perspective that divides by the distance in front of the eye (w = -z).
    KtMatrix44_32f perspective;
    perspective(3, 2) = -1.0f;
    perspective(3, 3) = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        KtMatrix44_32f clip;
        std::vector<std::vector<KtPoint3_32f>> lists;
        std::optional<PixelRect> box;
    };
    const Case cases[] = {
        {"inside", flat, {{{10.5f, 5.5f, 0}, {30.5f, 5.5f, 0}, {10.5f, 20.2f, 0}}}, PixelRect{8, 3, 25, 20}},
        {"two lists", flat, {{{10.5f, 10.5f, 0}}, {{60.5f, 40.5f, 0}}}, PixelRect{8, 8, 55, 35}},
        {"cut to the viewport", flat, {{{-20, -5, 0}, {99, 49.5f, 0}}}, PixelRect{0, 0, 100, 50}},
        {"wholly outside", flat, {{{200.5f, 10.5f, 0}, {300.5f, 20.5f, 0}}}, PixelRect{}},
        {"no corners", flat, {{}}, PixelRect{}},
        {"in front of the eye",
         perspective,
         {{{-0.5f, -0.5f, -2}, {0.5f, 0.5f, -1}}},
         PixelRect{35, 16, 43, 24}},
        {"on the eye plane", perspective, {{{0, 0, -1}, {0, 0, 0}}}, std::nullopt},
        {"behind the eye", perspective, {{{0, 0, -1}, {0, 0, 1}}}, std::nullopt},
        {"not a number", flat, {{{nan, 0, 0}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleListVector lists{nullptr};
        for (const auto& corners : c.lists)
            lists.push_back(Quad(corners));
        const ListRange range{0, std::int32_t(lists.size()) - 1};
        EXPECT_EQ(ProjectedCornersBox(lists, range, c.clip, 100, 50), c.box);
    }
}

// The resolves of a multisample render buffer, by destination rectangle.
GLuint& MultisampleFrameBufferId() {
    static GLuint id = 0;
    return id;
}
std::vector<std::array<GLint, 4>>& Blits() {
    static std::vector<std::array<GLint, 4>> blits;
    return blits;
}
void GLAPIENTRY LogBlit(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                        GLbitfield mask, GLenum filter) {
    GLint read = 0, type = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // The same framebuffer also reads canvases (a texture attached) for plain copies.
    if (GLuint(read) == MultisampleFrameBufferId() && type == GL_RENDERBUFFER)
        Blits().push_back({dx0, dy0, dx1, dy1});
    RealGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

class MultisampleBounds : public CompositionTest {
protected:
    static constexpr int Width = 96, Height = 64;

    void SetUp() override {
        CompositionTest::SetUp();
        MakeRenderer(Width, Height);
        renderer->project = project;
        ASSERT_GE(renderer->renderSettings->maxSamples, 4);
        composition = NewComposition(L"Bounds", Width, Height);
        folder = std::filesystem::temp_directory_path() /
                 ("lorvex-bounds-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        CompositionTest::TearDown();
    }

    // A camera looking at the composition's centre from its focal distance.
    std::shared_ptr<CameraLayer> Camera() {
        auto camera = Place(CameraLayer::Create(L"Camera", 0, 100, 100, 0));
        camera->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(0, 0, 100));
        camera->Animation().SetStaticValue(keys::kTarget, KtPoint3_32f(0, 0, 0));
        return camera;
    }
    // Half-transparent textured particles with alternating blends at the given positions, of one
    // picture or, with `twoPictures`, of two files by turns.
    void Particles(const std::vector<KtPoint3_32f>& positions, std::array<std::int32_t, 2> blends = {0, 4},
                   bool twoPictures = false) {
        std::array<std::filesystem::path, 2> textures;
        for (int i = 0; i < 2; ++i) {
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(i == 0 ? QColor(255, 200, 100, 160) : QColor(60, 90, 255, 200));
            textures[std::size_t(i)] = folder / (i == 0 ? "spark.png" : "flake.png");
            image.save(QString::fromStdString(textures[std::size_t(i)].string()), "PNG");
        }
        auto effect = std::make_shared<scenetest::FakeEffect>();
        std::uint64_t serial = 0;
        for (const KtPoint3_32f& position : positions) {
            auto p = scenetest::Particle(1 + serial % 2, serial / 2 + 1, 2);
            p->TexturePath = textures[twoPictures ? serial % 2 : 0].wstring();
            p->Blend = blends[serial % 2];
            p->Position = position;
            effect->records.push_back(p);
            ++serial;
        }
        Place(Effect3DLayer::Create(effect, L"Particles"));
    }
    // The frame at render index 3 with the bounds on or off, and the blits it made. The frame's work
    // canvases come from the texture cache holding an opaque colour, as a canvas that an earlier
    // frame used would, so that a work canvas the draw does not wholly write shows.
    ImageRGBA8 Render(bool bounded) {
        {
            const std::vector<std::uint8_t> stale(std::size_t(4 * Width * Height), 0x9f);
            std::vector<kcore::gl::KtTexturePtr> held;
            for (int i = 0; i < 8; ++i)
                held.push_back(renderer->resourceCaches->CreateTexture(Width, Height, GL_RGBA, 1, GL_RGBA,
                                                                       GL_UNSIGNED_BYTE, stale.data(), 1));
        }
        renderer->renderSettings->boundedMultisampleBatches = bounded;
        renderer->renderSettings->wholePixelGrades = wholePixelGrades;
        const auto scene = Scene();
        glaro::testing::GlApiPatch patch;
        patch.Table().BlitFramebuffer = LogBlit;
        MultisampleFrameBufferId() = renderer->pingPong->MultisampleFrameBuffer()->Id();
        Blits().clear();
        renderer->pingPong->Bind();
        scene->RenderComposition(KtID(), 0, *renderer, 3);
        const Canvas& target = *renderer->pingPong->Target();
        EXPECT_EQ(target.RenderedWidth(), std::uint32_t(Width));
        EXPECT_EQ(target.RenderedHeight(), std::uint32_t(Height));
        const ImageRGBA8 texture = ReadTexture(*target.Texture());
        ImageRGBA8 picture(Width, Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                std::copy_n(texture.At(x, y), 4, picture.At(x, y));
        return picture;
    }
    static bool WholeFrame(const std::array<GLint, 4>& b) {
        return b[0] <= 0 && b[1] <= 0 && b[2] >= Width && b[3] >= Height;
    }
    void ExpectSamePicture(const ImageRGBA8& bounded, const ImageRGBA8& full) {
        int differing = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (!std::equal(bounded.At(x, y), bounded.At(x, y) + 4, full.At(x, y)) && differing++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        EXPECT_EQ(differing, 0);
    }

    std::filesystem::path folder;
    bool wholePixelGrades = true;
};

// Flat layers (one hanging off the frame, one larger than it, one through a blend program), planes
// through a camera and particles of two blends, some crossing the frame's edges: the bounded frame
// is the full frame, and the flat layers' and particles' resolves cover less than the frame.
TEST_F(MultisampleBounds, ABoundedFrameEqualsTheFullFrame) {
    Camera();
    Solid({0.2f, 0.4f, 0.9f, 1}, 30, 20, -20, 10);
    Solid({0.9f, 0.3f, 0.1f, 0.7f}, 40, 24, 40, -25);
    Solid({0.1f, 0.8f, 0.2f, 0.5f}, 120, 80)->Animation().SetStaticValue(keys::kOpacity, 40.0f);
    Solid({0.6f, 0.6f, 0.1f, 1}, 24, 24, 5, 5)->SetBlendMode(oxel::project::Blend::Overlay);
    auto plane = Solid({0, 0.5f, 1, 1}, 20, 20);
    plane->SetDimensions(LayerDimensions::Plane3D);
    plane->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(8, 0, 30));
    Particles({{-40, -20, 0}, {0, 0, 20}, {44, 30, -10}, {-50, 33, 0}, {10, -12, 40}, {30, 5, 0}});

    const ImageRGBA8 full = Render(false);
    ASSERT_FALSE(Blits().empty());
    for (const auto& b : Blits())
        EXPECT_TRUE(WholeFrame(b)) << "without the bounds every resolve covers the frame";
    const std::size_t fullBlits = Blits().size();

    const ImageRGBA8 bounded = Render(true);
    // A particle batch's second resolve repeats the one its draw ended with, and so does a run's: the
    // run of the first four particles and the last particle, after the plane.
    EXPECT_EQ(Blits().size() + 2, fullBlits);
    int smaller = 0;
    for (const auto& b : Blits())
        smaller += !WholeFrame(b);
    // The plane, the particles' run and the last particle.
    EXPECT_GE(smaller, 1 + 2);
    ExpectSamePicture(bounded, full);
}

// Consecutive batches that draw in place, each in a box of the frame (overlapping particles of
// alternating blends, one batch each; flat layers of their own materials) draw into one multisample
// buffer, resolved once over all of them, and the bounded frame is still the full frame.
TEST_F(MultisampleBounds, ConsecutiveBatchesResolveOnce) {
    struct Case {
        const char* name;
        bool particles;
        // The resolves before the run's.
        std::size_t before;
    };
    const Case cases[] = {{"particles", true, 1}, {"flat layers", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composition = NewComposition(L"Run", Width, Height);
        if (c.particles) {
            Camera();
            // Between pixels, so that it is multisampled in both frames.
            Solid({0.2f, 0.3f, 0.4f, 1}, 120, 80, 0.5f, 0.5f);
            Particles({{-10, -6, 0}, {-4, -2, 5}, {2, 1, 10}, {8, 4, 15}, {14, 8, 20}});
        } else {
            // Between pixels, so that each needs the buffer.
            Solid({0.9f, 0.6f, 0.1f, 1}, 20, 14, -12.25f, -8.5f);
            Solid({0.8f, 0.9f, 0.2f, 0.6f}, 16, 10, 0.5f, 0.75f);
            Solid({0.95f, 0.5f, 0.5f, 1}, 12, 12, 14.4f, 9.1f);
        }
        for (const bool bounded : {true, false}) {
            SCOPED_TRACE(bounded ? "bounded" : "full");
            const ImageRGBA8 picture = Render(bounded);
            // Without the bounds the batch path repeats a particle run's resolve.
            ASSERT_EQ(Blits().size(), c.before + (bounded || !c.particles ? 1u : 2u));
            const std::array<GLint, 4> run = Blits()[c.before];
            EXPECT_EQ(WholeFrame(run), !bounded);
            // The run is drawn, and only inside its resolve: outside it the frame is the background.
            int drawn = 0, strayed = 0;
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) {
                    const bool inside = x >= run[0] && x < run[2] && y >= run[1] && y < run[3];
                    const bool lit = picture.At(x, y)[0] > 120;
                    drawn += inside && lit;
                    strayed += !inside && lit;
                }
            EXPECT_GT(drawn, 20);
            EXPECT_EQ(strayed, 0);
        }
        const ImageRGBA8 full = Render(false);
        const ImageRGBA8 bounded = Render(true);
        ExpectSamePicture(bounded, full);
    }
}

// Overlapping particles of one layer and one picture whose blends the compositor draws alike (the
// normal one, and one it has no program for and draws as normal) are drawn as one batch in their
// order, and the frame is the same to the bit as with a batch for each material's run; particles of
// two blends drawn differently (normal and add), or of two pictures, keep a batch each.
TEST_F(MultisampleBounds, ParticlesDrawnAlikeShareABatch) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 2> blends;
        bool twoPictures;
        bool fewerDraws;
    };
    const Case cases[] = {
        {"one picture, normal and drawn as normal", {0, 4}, false, true},
        {"one picture, normal and add", {0, 2}, false, false},
        {"two pictures", {0, 4}, true, false},
    };
    static int draws = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        ++draws;
        RealGl().DrawArrays(mode, first, count);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composition = NewComposition(L"Particles", Width, Height);
        Camera();
        Solid({0.2f, 0.3f, 0.4f, 1}, 120, 80, 0.5f, 0.5f);
        Particles(
            {{-10, -6, 0}, {-6, -3, 5}, {-2, -1, 10}, {2, 1, 15}, {6, 3, 20}, {10, 5, 25}, {-30, 20, 3}},
            c.blends, c.twoPictures);
        const auto frame = [&](bool runs) {
            renderer->renderSettings->particleStateRuns = runs;
            draws = 0;
            const ImageRGBA8 picture = Render(true);
            renderer->renderSettings->particleStateRuns = true;
            return std::make_pair(picture, draws);
        };
        // The first frame makes the pictures' textures: it is not counted.
        frame(false);
        const auto [apart, apartDraws] = frame(false);
        const auto [joined, joinedDraws] = frame(true);
        ExpectSamePicture(joined, apart);
        if (c.fewerDraws)
            EXPECT_LT(joinedDraws, apartDraws);
        else
            EXPECT_EQ(joinedDraws, apartDraws);
    }
}

// The flush that follows every few batches waits while the next batch draws into the same target:
// the batches of an open multisample run (render index 3), particle batches with cached pictures
// compositing straight into the target (index 2). With one flush due after every batch, their draws
// reach the target in as few stretches as with the usual limit (but for the group's end), the
// flushes still come, and the picture is the same.
TEST_F(MultisampleBounds, TheCountedFlushWaitsWhileTheTargetStaysTheSame) {
    Camera();
    Solid({0.2f, 0.3f, 0.4f, 1}, 120, 80, 0.5f, 0.5f);
    Particles({{-10, -6, 0}, {-4, -2, 5}, {2, 1, 10}, {8, 4, 15}, {14, 8, 20}});
    struct Frame {
        ImageRGBA8 picture;
        int stretches = 0, flushes = 0;
    };
    for (const int index : {3, 2}) {
        SCOPED_TRACE(index);
        const GLuint drawnInto = index == 3 ? renderer->pingPong->MultisampleFrameBuffer()->Id()
                                            : renderer->pingPong->FrameBuffer()->Id();
        const auto frame = [&](int batchLimit) {
            renderer->renderSettings->batchLimit = batchLimit;
            const auto scene = Scene();
            renderer->pingPong->Bind();
            // The first frame makes the particles' pictures and the programs.
            scene->RenderComposition(KtID(), 0, *renderer, index);
            Frame f;
            const DrawTargetLog log;
            scene->RenderComposition(KtID(), 0, *renderer, index);
            f.picture = ReadTexture(*renderer->pingPong->Target()->Texture());
            f.stretches = log.StretchesInto(drawnInto);
            for (const DrawTargetLog::Entry& entry : log.Entries())
                f.flushes += entry.kind == DrawTargetLog::Entry::Kind::Flush;
            return f;
        };
        const Frame usual = frame(50), eager = frame(0);
        EXPECT_GE(usual.stretches, 1);
        // The flush after the group's last batch may part it from the work after the group.
        EXPECT_LE(eager.stretches, usual.stretches + 1);
        EXPECT_GT(eager.flushes, usual.flushes);
        ExpectSamePicture(eager.picture, usual.picture);
    }
}

// A picture layer drawn at its own pixels on whole pixels (centred, of even size) needs no
// multisample buffer: no resolve, and the frame is the full multisampled one, whether it is drawn in
// place (normal) or by a blend program over a copy of the frame (screen, overlay, difference). Any
// other placement (moved, scaled, between pixels, turned, centred at an odd size, or in a
// composition of narrow pixels, where its edges cover pixels in part) is multisampled still, and the
// frames agree too.
TEST_F(MultisampleBounds, LayersOnWholePixelsAreTheMultisampledFrame) {
    // A picture of different texels everywhere, with transparent and half-transparent ones.
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                QColor((x * 37 + y * 11) % 256, (x * 13 + y * 71) % 256, (x * y * 5) % 256,
                                       (x + y) % 5 == 0 ? 0 : 96 + (x * 7 + y * 3) % 160));
    const std::filesystem::path file = folder / "picture.png";
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    const auto picture = oxel::project::ImageAsset::Create(file.wstring());
    project->Assets().AddAsset(picture);
    QImage odd = image.copy(0, 0, 23, 16);
    const std::filesystem::path oddFile = folder / "odd.png";
    ASSERT_TRUE(odd.save(QString::fromStdString(oddFile.string()), "PNG"));
    const auto oddPicture = oxel::project::ImageAsset::Create(oddFile.wstring());
    project->Assets().AddAsset(oddPicture);
    const auto place = [&](float x, float y, float scale, float turn, bool oddSize) {
        auto layer = Place(oxel::project::AssetLayer::Create(oddSize ? oddPicture : picture));
        layer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(x, y, 0));
        layer->Animation().SetStaticValue(keys::kScale, oxel::project::Scale3D{scale, scale, 100});
        layer->Animation().SetStaticValue(keys::kRotationZ, turn);
        return layer;
    };
    // What else the shot has.
    enum class Also { Nothing, NarrowPixels, LensWithDepthOfField, MotionBlur, FeatheredMask };
    struct Case {
        const char* name;
        float x, y, scale, turn;
        bool oddSize;
        Also also;
        // The frame's resolves with the layer drawn in place, and with it drawn by a blend program.
        std::size_t inPlaceResolves, programResolves;
    };
    // On narrow pixels, through a lens with depth of field or with motion blur the background is
    // multisampled too: an in-place layer's batch may share its run, and so its resolve; a blend
    // program's batch resolves on its own.
    const Case cases[] = {
        {"centred", 0, 0, 100, 0, false, Also::Nothing, 0, 0},
        {"moved by whole pixels", -31, 17, 100, 0, false, Also::Nothing, 1, 1},
        {"doubled", 6, -4, 200, 0, false, Also::Nothing, 1, 1},
        {"doubled, centred", 0, 0, 200, 0, false, Also::Nothing, 1, 1},
        {"between pixels", 10.3f, -6.6f, 100, 0, false, Also::Nothing, 1, 1},
        {"half a pixel off", 0.5f, 0, 100, 0, false, Also::Nothing, 1, 1},
        {"turned", -8, 4, 100, 20, false, Also::Nothing, 1, 1},
        {"odd size, centred", 0, 0, 100, 0, true, Also::Nothing, 1, 1},
        {"centred on narrow pixels", 0, 0, 100, 0, false, Also::NarrowPixels, 1, 2},
        {"centred, through a lens", 0, 0, 100, 0, false, Also::LensWithDepthOfField, 2, 2},
        {"centred, motion-blurred", 0, 0, 100, 0, false, Also::MotionBlur, 1, 1},
        // A feathered mask is in the layer's picture: its composite reads it texel for texel all the same.
        {"centred, masked", 0, 0, 100, 0, false, Also::FeatheredMask, 0, 0},
    };
    using oxel::project::Blend;
    const struct {
        const char* name;
        Blend blend;
        bool byProgram;
    } blends[] = {
        {"normal", Blend::Normal, false},
        {"screen", Blend::Screen, true},
        {"overlay", Blend::Overlay, true},
        {"difference", Blend::Difference, true},
    };
    for (const Case& c : cases)
        for (const auto& b : blends) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            composition = NewComposition(L"Pictures", Width, Height);
            if (c.also == Also::NarrowPixels)
                composition->Settings().SetPixelAspectRatio(oxel::project::PAR_NTSC);
            renderer->renderSettings->depthOfField = c.also == Also::LensWithDepthOfField;
            renderer->renderSettings->motionBlur = c.also == Also::MotionBlur;
            if (c.also == Also::LensWithDepthOfField)
                Camera()->SetDepthOfField(true);
            // A background at its own pixels on whole pixels.
            Solid({0.2f, 0.3f, 0.4f, 1}, Width, Height);
            auto layer = place(c.x, c.y, c.scale, c.turn, c.oddSize);
            layer->SetBlendMode(b.blend);
            if (c.also == Also::FeatheredMask) {
                const auto mask = oxel::project::Mask::Create(L"Mask");
                mask->EditPath([&](auto& p) { p.SetParentID(mask->ID()); });
                for (const auto& [mx, my] :
                     {std::pair{-10.0f, -6.0f}, {9.0f, -7.0f}, {11.0f, 5.0f}, {-8.0f, 6.0f}})
                    mask->EditPath([&](auto& p) {
                        p.Points().Append(oxel::project::PathPoint::Create(mx, my, mask->Path().ID()));
                    });
                mask->EditPath([&](auto& p) { p.SetClosed(true); });
                mask->Animation().SetStaticValue(keys::kFeather, 3.0f);
                layer->AddMask(mask);
            }
            if (c.also == Also::MotionBlur) {
                composition->RenderSettings().SetMotionBlurEnabled(true);
                layer->SetMotionBlur(true);
            }
            const ImageRGBA8 full = Render(false);
            const std::uint64_t before = renderer->blendsDrawnSingleSampled;
            const ImageRGBA8 bounded = Render(true);
            const std::size_t resolves = b.byProgram ? c.programResolves : c.inPlaceResolves;
            EXPECT_EQ(Blits().size(), resolves);
            EXPECT_EQ(renderer->blendsDrawnSingleSampled - before, b.byProgram && resolves == 0 ? 1u : 0u);
            ExpectSamePicture(bounded, full);
        }
}

// A run closed after its target stopped being the ping-pong's target resolves into the target it
// drew for, over its box only, and leaves the ping-pong's framebuffer on the ping-pong's target.
TEST_F(MultisampleBounds, AClosedRunResolvesIntoItsOwnTarget) {
    PingPong& pingPong = *renderer->pingPong;
    ShaderManager& shaders = *renderer->shaderManager;
    const std::vector<std::uint8_t> grey(std::size_t(4 * Width * Height), 0x40);
    MultisampleRun run;
    run.end = 3;
    run.box = PixelRect{10, 6, 20, 12};
    run.buffer = renderer->resourceCaches->CreateRenderBuffer(4, GL_RGBA8, Width, Height);
    run.texture = renderer->resourceCaches->CreateTexture(Width, Height, GL_RGBA, 1, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, grey.data(), 1);
    pingPong.Bind();
    FillRectangle(Width, Height, shaders, 0, 0, 0, 0, 1, 1);
    pingPong.AttachMultisample(run.buffer, GL_COLOR_ATTACHMENT0_EXT);
    FillRectangle(Width, Height, shaders, 0, 0, 1, 0, 0, 1);
    kcore::gl::Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    pingPong.FrameBuffer()->Bind();

    const kcore::gl::KtTexturePtr drawnFor = run.texture;
    CloseMultisampleRun(pingPong, run);
    EXPECT_EQ(run.end, -1);
    EXPECT_FALSE(run.buffer);
    // The ping-pong's framebuffer draws into its own target again.
    FillRectangle(Width, Height, shaders, 0, 0, 0, 1, 0, 1);
    const ImageRGBA8 own = ReadTexture(*pingPong.Target()->Texture());
    const ImageRGBA8 other = ReadTexture(*drawnFor);
    pingPong.Unbind();
    int wrong = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 6 && y < 18;
            const std::array<std::uint8_t, 4> expected = inside ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                                : std::array<std::uint8_t, 4>{64, 64, 64, 64};
            wrong += !std::equal(expected.begin(), expected.end(), other.At(x, y));
            wrong += own.At(x, y)[1] != 255 || own.At(x, y)[0] != 0;
        }
    EXPECT_EQ(wrong, 0);
}

// Planes through a camera whose sample canvases are composited in place (a plain blend) and through
// a blend program that reads the whole canvas (overlay): the bounded frame is the full frame, with
// the work canvases holding an earlier frame's colour.
TEST_F(MultisampleBounds, BoundedPlanesEqualTheFullFrameWhateverTheirBlend) {
    Camera();
    Solid({0.3f, 0.3f, 0.3f, 1}, 120, 80);
    for (const auto blend : {oxel::project::Blend::Overlay, oxel::project::Blend::Normal}) {
        auto plane = Solid({0.9f, 0.5f, 0.1f, 0.8f}, 24, 16);
        plane->SetDimensions(LayerDimensions::Plane3D);
        plane->SetBlendMode(blend);
        const float x = blend == oxel::project::Blend::Normal ? 12.0f : -12.0f;
        plane->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(x, 4, 20));
    }
    const ImageRGBA8 full = Render(false);
    const ImageRGBA8 bounded = Render(true);
    ExpectSamePicture(bounded, full);
}

// Grade layers, one over part of the frame and one over all of it, between solids: whether their
// blend program's draw takes the place of the batch's copy of the target or not, the bounded frame
// is the full frame.
TEST_F(MultisampleBounds, GradeLayersEqualTheFullFrame) {
    Solid({0.3f, 0.5f, 0.7f, 1}, 120, 80);
    Solid({0.9f, 0.2f, 0.1f, 0.6f}, 30, 20, -15, 8);
    Place(GradeLayer::Create(L"Part", 40, 30));
    Solid({0.1f, 0.9f, 0.2f, 0.8f}, 20, 20, 25, -10);
    Place(GradeLayer::Create(L"Whole", Width, Height));
    Solid({0.8f, 0.8f, 0.1f, 0.5f}, 16, 12, -30, -20);
    const ImageRGBA8 full = Render(false);
    const ImageRGBA8 bounded = Render(true);
    ExpectSamePicture(bounded, full);
}

// Grade layers whose blend quad lies on the frame's whole pixels are blended single-sampled: over all
// of the frame or part of it, moved between pixels, turned, half-transparent, through a blend
// program, between partly transparent solids and over work canvases holding an earlier frame's
// colour, the frame is the multisampled one and the grade's resolve is gone.
TEST_F(MultisampleBounds, GradesOnWholePixelsAreTheMultisampledFrame) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        float x, y, turn, opacity;
        oxel::project::Blend blend;
    };
    const Case cases[] = {
        {"whole frame", Width, Height, 0, 0, 0, 100, oxel::project::Blend::Normal},
        {"part, between pixels", 40, 30, 13.4f, -7.7f, 0, 100, oxel::project::Blend::Screen},
        {"turned", 40, 30, -5, 6, 30, 100, oxel::project::Blend::Multiply},
        {"half transparent", Width, Height, 0, 0, 0, 50, oxel::project::Blend::Overlay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composition = NewComposition(L"Grades", Width, Height);
        Solid({0.3f, 0.5f, 0.7f, 1}, 120, 80);
        Solid({0.9f, 0.2f, 0.1f, 0.6f}, 30, 20, -15, 8);
        auto grade = Place(GradeLayer::Create(L"Grade", c.width, c.height));
        grade->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(c.x, c.y, 0));
        grade->Animation().SetStaticValue(keys::kRotationZ, c.turn);
        grade->Animation().SetStaticValue(keys::kOpacity, c.opacity);
        grade->SetBlendMode(c.blend);
        Solid({0.1f, 0.9f, 0.2f, 0.8f}, 20, 20, 25, -10);
        // A turned solid is multisampled whatever the grades are.
        Solid({0.7f, 0.1f, 0.8f, 0.9f}, 18, 14, -20, -12)
            ->Animation()
            .SetStaticValue(keys::kRotationZ, 25.0f);

        wholePixelGrades = false;
        const ImageRGBA8 multisampled = Render(true);
        const std::size_t multisampledBlits = Blits().size();
        wholePixelGrades = true;
        const ImageRGBA8 single = Render(true);
        EXPECT_EQ(Blits().size() + 1, multisampledBlits);
        ExpectSamePicture(single, multisampled);
    }
}

// A flat text layer says where its composite can change the frame (its glyphs and their margin):
// its multisampled batch fills, copies, draws and resolves only there, and nothing at all for a text
// without glyphs; the bounded frame is the full frame.
TEST_F(MultisampleBounds, ATextBatchResolvesOnlyWhereItsGlyphsAre) {
    texttest::StandInGlyphs glyphs;
    renderer = std::make_unique<Renderer>(50, project, Width, Height, project->Settings().ColorBitDepth(),
                                          std::make_shared<oxel::project::FontCache>(), L"", false, 100, 70,
                                          128, 500);
    ASSERT_TRUE(renderer->fontRenderer);
    renderer->fontRenderer->layout = std::make_shared<TextLayout>(glyphs);
    renderer->pingPong->Bind();
    struct Case {
        const char* name;
        std::u16string text;
        int textResolves;
    };
    const Case cases[] = {{"glyphs", u"ab", 1}, {"no glyphs", u"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composition = NewComposition(L"Text", Width, Height);
        Solid({0.3f, 0.5f, 0.7f, 1}, 70, 50, 8, -4);
        Place(texttest::MakeLayer(Width, Height, c.text));
        const ImageRGBA8 full = Render(false);
        const auto fullBlits = Blits();
        const ImageRGBA8 bounded = Render(true);
        ExpectSamePicture(bounded, full);
        // The text's own multisampled picture resolves over the frame either way; the batch's resolve
        // into the frame is the last one.
        ASSERT_FALSE(fullBlits.empty());
        EXPECT_TRUE(WholeFrame(fullBlits.back()));
        ASSERT_EQ(Blits().size() + 1 - c.textResolves, fullBlits.size());
        if (c.textResolves == 1) {
            const auto& box = Blits().back();
            EXPECT_GT(box[2] - box[0], 0);
            EXPECT_LT((box[2] - box[0]) * (box[3] - box[1]), Width * Height / 4) << "two glyphs and a margin";
        }
    }
}

// Transparent fills of a multisample buffer holding several colours (a box, a box crossing the
// buffer's edge, one over the caller's scissor, the caller's scissor alone, none): inside the area
// the samples are the quad fill's, outside it the buffer keeps what it held (a scissored quad here
// also writes some samples of the pixels just below and left of its scissor, which the resolves of
// that area never read); a fill that blends is the quad fill everywhere; the state left is the fill's.
TEST_F(MultisampleBounds, TransparentFillsWriteWhatTheQuadFillWrites) {
    PingPong& pingPong = *renderer->pingPong;
    ShaderManager& shaders = *renderer->shaderManager;
    const auto buffer = renderer->resourceCaches->CreateRenderBuffer(4, GL_RGBA8, Width, Height);
    const PixelRect whole{0, 0, Width, Height};
    struct Case {
        const char* name;
        std::optional<PixelRect> box;
        std::optional<PixelRect> callerScissor;
        bool blend;
        PixelRect area;
    };
    const PixelRect box{10, 7, 30, 20};
    const Case cases[] = {
        {"whole", std::nullopt, std::nullopt, false, whole},
        {"box", box, std::nullopt, false, box},
        {"box over the edge", PixelRect{80, 50, 40, 40}, std::nullopt, false, PixelRect{80, 50, 16, 14}},
        {"box over a caller's scissor", box, PixelRect{0, 0, 12, 12}, false, box},
        {"caller's scissor", std::nullopt, PixelRect{5, 40, 50, 30}, false, PixelRect{5, 40, 50, 24}},
        {"blending", box, std::nullopt, true, whole},
    };
    struct Outcome {
        ImageRGBA8 picture{Width, Height};
        glaro::testing::GlStateSnapshot state;
        GLboolean scissorOn = GL_FALSE;
    };
    enum class Fill { None, Quad, Transparent };
    const auto fillOnce = [&](const Case& c, Fill fill) {
        pingPong.Bind();
        pingPong.AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
        // Opaque red everywhere, a half-transparent green block and a blue one over part of it.
        FillRectangle(Width, Height, shaders, 0, 0, 1, 0, 0, 1);
        {
            const ScissorScope green(PixelRect{0, 20, 60, 30});
            FillRectangle(Width, Height, shaders, 0, 0, 0, 1, 0, 0.5f);
        }
        {
            const ScissorScope blue(PixelRect{30, 0, 50, 40});
            FillRectangle(Width, Height, shaders, 0, 0, 0, 0, 1, 1);
        }
        const kcore::gl::GlApi& gl = kcore::gl::Gl();
        gl.Viewport(3, 4, 5, 6);
        if (c.blend) {
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        {
            const ScissorScope caller(c.callerScissor);
            if (fill == Fill::Quad) {
                const ScissorScope scissor(c.box);
                FillRectangle(Width, Height, shaders, 0, 0, 0, 0, 0, 0);
            } else if (fill == Fill::Transparent) {
                FillTransparent(Width, Height, shaders, c.box);
            }
        }
        Outcome out;
        out.state = glaro::testing::GlStateSnapshot::Capture();
        out.scissorOn = gl.IsEnabled(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
        out.picture = ReadTexture(*pingPong.Target()->Texture());
        pingPong.Unbind();
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome held = fillOnce(c, Fill::None);
        const Outcome quad = fillOnce(c, Fill::Quad);
        const Outcome cleared = fillOnce(c, Fill::Transparent);
        EXPECT_EQ(cleared.state, quad.state);
        EXPECT_EQ(cleared.scissorOn, quad.scissorOn);
        int differing = 0, transparent = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const bool inside = c.area.Contains(PixelRect{x, y, 1, 1});
                const ImageRGBA8& expected = inside ? quad.picture : held.picture;
                transparent += inside && cleared.picture.At(x, y)[3] == 0;
                if (!std::equal(cleared.picture.At(x, y), cleared.picture.At(x, y) + 4, expected.At(x, y)) &&
                    differing++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(transparent == c.area.Area(), !c.blend);
    }
}

} // namespace
