// The content of the texture-source kinds: image files through the two caches, decoded video frames,
// the placeholder pictures and the particle sprite.

#include "MaterialTestSupport.h"

#include <materials/ImageLayerMaterial.h>
#include <materials/InvalidLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <materials/VideoLayerMaterial.h>

#include <glaro/SourceReadFailure.h>
#include <media/KtMediaResult.h>

#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <TestMedia.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace materialtest;
using glaro::testing::GlApiPatch;
using glaro::testing::ReadTexture;
using glaro::testing::RealGl;
namespace fs = std::filesystem;

namespace {

// Runs image, video, placeholder and particle materials through a renderer and checks what ends up
// as the ping-pong's source, what the caches hold and which GL calls were made. Tests write their
// files into a folder of their own, build a material and call Content, or Render where effects or
// the whole layer path matter; status 0 means there is something to show and 1 means nothing.
// Files that cannot be read depend on the renderer's exportMode: the viewer shows a substitute and
// goes on, while an export throws SourceReadFailure. FakeFrames replaces a decoder where a test
// needs chosen results.
class ContentTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // The process number and the test's name keep runs in parallel from sharing a folder and
        // deleting each other's files.
        folder =
            fs::temp_directory_path() / ("lorvex-material-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        RendererTest::TearDown();
        // The overload taking an error code does not throw, so a file that cannot be deleted does
        // not turn a passing test into a failure.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Runs the content step alone, without layer lists, so effects play no part. The draw goes to
    // whatever the renderer's ping-pong currently holds.
    std::int32_t Content(AbstractMaterial& material) {
        return material.RenderContent(nullptr, nullptr, nullptr, *renderer, 3, 1.0f, {}, nullptr);
    }
    fs::path folder;
};

// A 2 x 2 picture: the top row red and green, the bottom row blue and a half-transparent orange.
fs::path WritePng(const fs::path& folder, const std::string& name, bool alpha) {
    // Without an alpha channel the file takes the opaque route, in which colours must come out
    // unchanged.
    QImage image(2, 2, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(0, 1, QColor(0, 0, 255));
    // The one pixel in which premultiplying shows: the other three are opaque and look the same
    // either way.
    image.setPixelColor(1, 1, alpha ? QColor(200, 100, 50, 128) : QColor(200, 100, 50));
    const fs::path path = folder / name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the path.
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

// Width and height are the size the layer asks for, which may differ from the file's own; the
// defaults match WritePng's picture.
std::shared_ptr<ImageLayerMaterial> ImageMaterial(const fs::path& path, std::int32_t width = 2,
                                                  std::int32_t height = 2) {
    const auto asset = oxel::project::ImageAsset::Create(path.wstring());
    return std::make_shared<ImageLayerMaterial>(asset, width, height, 1.0f, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                oxel::project::EffectInstanceList{}, 0);
}

} // namespace

TEST_F(ContentTest, ImagesAreUprightAndPremultipliedWhenTheyCarryAlpha) {
    struct Case {
        bool alpha;
        // Premultiplied, the orange becomes 200 * 128 / 255 = 100, 100 * 128 / 255 = 50 and 50 *
        // 128 / 255 = 25, with alpha left at 128.
        glaro::testing::Rgba8 orange;
    };
    for (const Case& c : {Case{true, {100, 50, 25, 128}}, Case{false, {200, 100, 50, 255}}}) {
        SCOPED_TRACE(c.alpha);
        const auto material = ImageMaterial(WritePng(folder, c.alpha ? "alpha.png" : "plain.png", c.alpha));
        ASSERT_EQ(Content(*material), 0);
        const CanvasPtr& source = renderer->pingPong->Source();
        ASSERT_TRUE(renderer->pingPong->HasBoundSource());
        const auto image = ReadTexture(*source->Texture());
        // Row 1 of the texture is the top of the picture.
        EXPECT_PIXEL_NEAR(image, 0, 1, {255, 0, 0, 255});
        EXPECT_PIXEL_NEAR(image, 1, 1, {0, 255, 0, 255});
        EXPECT_PIXEL_NEAR(image, 0, 0, {0, 0, 255, 255});
        // Bottom right in the file and bottom right in the texture, since only the rows are
        // counted the other way round.
        EXPECT_PIXEL_NEAR(image, 1, 0, c.orange);
        EXPECT_EQ(material->imageWidth, 2);
        EXPECT_EQ(material->imageHeight, 2);
    }
    // The conversion left the resting state.
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    EXPECT_FALSE(state.blend);
    EXPECT_EQ(state.currentProgram, 0);
    // Preparing the image may use another framebuffer, but the ping-pong's own must be current
    // again for whatever draws next.
    EXPECT_EQ(GLuint(state.framebuffer), renderer->pingPong->FrameBuffer()->Id());
}

TEST_F(ContentTest, EveryPixelOfALargerPictureIsPremultiplied) {
    // Transparent white around an opaque grey square and a half-transparent band: the kind of
    // picture an icon file holds.
    QImage picture(196, 196, QImage::Format_ARGB32);
    picture.fill(QColor(255, 255, 255, 0));
    // Rows 30 to 59 get the half-transparent band and rows 60 to 169 the opaque grey; the rest
    // stays white with alpha 0, which premultiplied has to become black with alpha 0.
    for (int y = 30; y < 170; ++y)
        for (int x = 30; x < 170; ++x)
            picture.setPixelColor(x, y, y < 60 ? QColor(250, 120, 10, 100) : QColor(51, 51, 51, 255));
    const fs::path path = folder / "icon.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    const auto material = ImageMaterial(path, 196, 196);
    kcore::gl::KtTexturePtr texture;
    // Asks for the texture directly, so the result is read without a canvas in between.
    material->FetchTexture(*renderer, texture);
    const auto image = ReadTexture(*texture);
    // Qt's own premultiplication serves as the reference for every pixel.
    const QImage expected = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int bad = 0;
    for (int y = 0; y < 196; ++y)
        for (int x = 0; x < 196; ++x) {
            const uchar* e = expected.constScanLine(195 - y) + 4 * x;
            bad += glaro::testing::PixelNear(image, x, y, {e[0], e[1], e[2], e[3]}, 1) ? 0 : 1;
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(ContentTest, CachedTexturesAndPixelsSpareTheFile) {
    const fs::path path = WritePng(folder, "cached.png", true);
    const auto material = ImageMaterial(path);
    kcore::gl::KtTexturePtr first;
    material->FetchTexture(*renderer, first);
    ASSERT_TRUE(first);
    // One fetch fills both caches: the finished texture in one and the decoded pixels in the
    // other.
    EXPECT_EQ(renderer->textureCache->Count(), 1u);
    EXPECT_EQ(renderer->pixelDataCache->Count(), 1u);

    // With the file gone, reading it would fail: both later fetches must do without it.
    fs::remove(path);
    // The lambda below becomes a plain function pointer and cannot capture, so the counter is
    // static. It is set to 0 separately because a static keeps its value if the test runs again in
    // the same process.
    static int draws = 0;
    draws = 0;
    GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        ++draws;
        RealGl().DrawArrays(mode, first, count);
    };
    kcore::gl::KtTexturePtr second;
    material->FetchTexture(*renderer, second);
    EXPECT_EQ(second, first) << "the cached texture, without decoding or drawing";
    EXPECT_EQ(draws, 0);

    // The texture cache lost the file but the pixels are cached: the texture is made again.
    ASSERT_EQ(renderer->textureCache->RemoveWithPrefix(oxel::glaro::lib::ImageCacheKeyPrefix(path.wstring())),
              1u);
    kcore::gl::KtTexturePtr rebuilt;
    material->FetchTexture(*renderer, rebuilt);
    ASSERT_TRUE(rebuilt);
    // The variable first still holds the old texture, so a new one cannot share its address.
    EXPECT_NE(rebuilt, first);
    // Making the texture again includes a draw, unlike the cached fetch above, which made none.
    EXPECT_GT(draws, 0);
    EXPECT_PIXEL_NEAR(ReadTexture(*rebuilt), 1, 0, {100, 50, 25, 128});
}

// A file replaced on disk (another picture of the same size and kind, written later) is another
// entry of both caches: the engine reads it again without being told, and keeps one entry of it.
TEST_F(ContentTest, AFileReplacedOnDiskIsReadAgainThoughItsOldPictureIsCached) {
    const fs::path path = WritePng(folder, "replaced.png", false);
    const auto material = ImageMaterial(path);
    kcore::gl::KtTexturePtr first;
    material->FetchTexture(*renderer, first);
    ASSERT_TRUE(first);
    EXPECT_PIXEL_NEAR(ReadTexture(*first), 0, 1, {255, 0, 0, 255});

    // Same size and format as the first picture, so these cannot be what tells the two files
    // apart.
    QImage image(2, 2, QImage::Format_RGB888);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    // Both writes can fall within one tick of the file system's clock. Moving the time on by five
    // seconds makes the difference certain.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    kcore::gl::KtTexturePtr second;
    material->FetchTexture(*renderer, second);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_PIXEL_NEAR(ReadTexture(*second), 0, 1, {0, 0, 255, 255});
    // The entry of the old picture has been replaced; a file that is edited again and again must
    // not fill the caches with its past versions.
    EXPECT_EQ(renderer->textureCache->Count(), 1u);
    EXPECT_EQ(renderer->pixelDataCache->Count(), 1u);
}

namespace {

// Filled by the patched GL functions below; it is static behind Work() because those functions
// cannot capture.
struct TargetWork {
    int clears = 0, framebufferBinds = 0, attachments = 0;
};
TargetWork& Work() {
    static TargetWork work;
    return work;
}

} // namespace

TEST_F(ContentTest, ACachedImageRendersWithoutTouchingTheCanvases) {
    // On the software rasteriser every framebuffer change and every clear of a texture still being
    // drawn waits for the draws before it: a layer that only binds its texture must cost neither.
    const auto material = ImageMaterial(WritePng(folder, "cached.png", true));
    const TriangleListVector lists{ListOf(material)};
    PingPong& pingPong = *renderer->pingPong;
    // The first render decodes the file and fills the cache, so the renders measured below find
    // the texture ready.
    ASSERT_EQ(material->Render(nullptr, lists, 0, nullptr, *renderer, 3, 1.0f, {}, nullptr), 0);
    kcore::gl::KtTexturePtr cached;
    ASSERT_TRUE(
        renderer->textureCache->Get(oxel::glaro::lib::ImageCacheKey(material->image->Filename()), cached));

    // Stands for an attachment left by other drawing, which the layer has to notice and replace.
    const auto stranger = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA,
                                                                 GL_UNSIGNED_BYTE, GL_NEAREST);
    struct Case {
        const char* name;
        bool targetAttached;
        int attachments;
    };
    for (const Case& c : {Case{"target attached", true, 0}, Case{"another texture attached", false, 2}}) {
        SCOPED_TRACE(c.name);
        // Both cases start from the ping-pong's own canvases, not from the image bound by the
        // render before.
        pingPong.ReleaseBoundSource();
        FillCanvas(*pingPong.CanvasA(), {200, 100, 50, 255});
        // A known colour in the target: a clear that slipped past the counters would still show in
        // the last check of the loop.
        FillCanvas(*pingPong.Target(), {10, 20, 30, 40});
        pingPong.Bind();
        if (!c.targetAttached)
            pingPong.FrameBuffer()->AttachTexture(stranger, GL_COLOR_ATTACHMENT0_EXT);
        // Reset after the fills and the binding above, so their GL calls are not charged to the
        // render.
        Work() = {};
        {
            GlApiPatch patch;
            patch.Table().Clear = [](GLbitfield mask) {
                ++Work().clears;
                RealGl().Clear(mask);
            };
            // A texture can also be cleared without a framebuffer, so this entry point counts as a
            // clear as well.
            patch.Table().ClearTexSubImage = [](GLuint texture, GLint level, GLint x, GLint y, GLint z,
                                                GLsizei w, GLsizei h, GLsizei d, GLenum format, GLenum type,
                                                const void* data) {
                ++Work().clears;
                RealGl().ClearTexSubImage(texture, level, x, y, z, w, h, d, format, type, data);
            };
            patch.Table().BindFramebuffer = [](GLenum target, GLuint name) {
                ++Work().framebufferBinds;
                RealGl().BindFramebuffer(target, name);
            };
            patch.Table().FramebufferTexture2D = [](GLenum target, GLenum attachment, GLenum kind,
                                                    GLuint name, GLint level) {
                ++Work().attachments;
                RealGl().FramebufferTexture2D(target, attachment, kind, name, level);
            };
            ASSERT_EQ(material->Render(nullptr, lists, 0, nullptr, *renderer, 3, 1.0f, {}, nullptr), 0);
        }
        EXPECT_EQ(Work().clears, 0);
        EXPECT_EQ(Work().framebufferBinds, 0);
        EXPECT_EQ(Work().attachments, c.attachments) << "only a wrong attachment is replaced";
        ASSERT_TRUE(pingPong.HasBoundSource());
        // The very texture object from the cache, not a copy of it.
        EXPECT_EQ(pingPong.Source()->Texture(), cached);
        EXPECT_EQ(pingPong.Source()->RequestedWidth(), 2);
        GLint bound = 0, attached = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), cached->Id());
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
        // In both cases the target must be attached when the layer is done, since the next draw
        // goes there.
        EXPECT_EQ(GLuint(attached), pingPong.Target()->Texture()->Id());
        EXPECT_TRUE(Uniform(*pingPong.Target()->Texture(), {10, 20, 30, 40}));
    }
}

// A still whose file gives no picture as it is now (gone, cut short, overwritten with what is no
// picture, a folder in its place) is the still's problem alone: its content shows the last
// picture the file gave, or the offline card where it never gave one, and the frame goes on; an
// export stops, naming the file and whether it is gone. Once the file reads again, so does the
// still.
TEST_F(ContentTest, AStillWhoseFileGivesNoPictureNowShowsItsLastPictureOrTheCardAndStopsAnExport) {
    auto offline = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 300, 300, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_LINEAR);
    FillCanvas(Canvas(offline), {255, 0, 0, 255});
    renderer->offlineTexture = offline;
    struct Case {
        const char* what;
        // Receives the path of a healthy file and spoils it in one particular way.
        std::function<void(const fs::path&)> damage;
        // Only a path with nothing at it counts as missing; a damaged file or a folder in its
        // place does not.
        bool missing;
    };
    const auto cutShort = [](const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 2); };
    const auto garbage = [](const fs::path& path) { std::ofstream(path) << "not a picture at all"; };
    const auto folderInstead = [](const fs::path& path) {
        fs::remove(path);
        fs::create_directory(path);
    };
    const Case cases[] = {
        {"gone", [](const fs::path& path) { fs::remove(path); }, true},
        {"cut short", cutShort, false},
        {"not a picture", garbage, false},
        {"a folder in its place", folderInstead, false},
    };
    for (const Case& c : cases) {
        for (const bool shownBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (shownBefore ? ", shown before" : ", never shown"));
            // Part of the loop below switches to export mode, so each round sets the viewer's mode
            // for itself.
            renderer->exportMode = false;
            renderer->textureCache->RemoveWithPrefix(L"");
            renderer->pixelDataCache->RemoveWithPrefix(L"");
            // A picture large enough that half of its file holds its header and not all its rows.
            QImage picture(64, 64, QImage::Format_RGB888);
            // Varied pixels compress badly, which keeps the rows the larger part of the file; a
            // plain colour would shrink to almost nothing.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    picture.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * y) % 256, 90));
            const fs::path path = folder / (std::string(c.what) + ".png");
            ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
            const auto material = ImageMaterial(path, 64, 64);
            kcore::gl::KtTexturePtr last;
            // The first of the two situations: the picture was shown once while the file was good,
            // and its texture is remembered for comparison.
            if (shownBefore) {
                ASSERT_EQ(Content(*material), 0);
                last = renderer->pingPong->Source()->Texture();
            }
            c.damage(path);

            if (!shownBefore) {
                // As an export meets it: its engine starts with nothing cached.
                kcore::gl::KtTexturePtr texture;
                // ADD_FAILURE is reached only if nothing was thrown. An exception of an unrelated
                // type is not caught here and fails the test by itself.
                try {
                    material->FetchTexture(*renderer, texture);
                    ADD_FAILURE() << "a picture of a file that gives none";
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "Cannot load image");
                }
                // A failed read must not leave an entry behind, or the repaired file could later
                // be answered with it.
                EXPECT_EQ(renderer->textureCache->Count(), 0u) << "nothing is cached";
                EXPECT_EQ(renderer->pixelDataCache->Count(), 0u);
                // With no earlier picture to fall back on, the export has to stop instead of
                // writing the card into its result.
                renderer->exportMode = true;
                try {
                    Content(*material);
                    ADD_FAILURE() << "the export went on without the still";
                } catch (const oxel::glaro::SourceReadFailure& failure) {
                    EXPECT_EQ(failure.Path(), path.wstring());
                    EXPECT_EQ(failure.Missing(), c.missing);
                }
                renderer->exportMode = false;
            }
            // Done twice, because the second frame could take another path once the first has
            // already put up the substitute.
            for (int again = 0; again < 2; ++again) {
                ASSERT_EQ(Content(*material), 0) << "the frame goes on";
                ASSERT_TRUE(renderer->pingPong->HasBoundSource());
                EXPECT_EQ(renderer->pingPong->Source()->Texture(), shownBefore ? last : offline);
                // The card is 300 x 300, but it is requested at the still's 64, so the layer keeps
                // its size on screen.
                EXPECT_EQ(renderer->pingPong->Source()->RequestedWidth(), 64) << "in the still's place";
                GLint bound = 0;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
                EXPECT_EQ(GLuint(bound), renderer->pingPong->FrameBuffer()->Id());
            }

            // The file written whole again: the still shows it.
            std::error_code ignored;
            // Works for a file, a folder and a path that is already gone; the error code keeps the
            // last of these quiet.
            fs::remove_all(path, ignored);
            // A colour unlike the first picture and unlike the red card, so neither can pass for
            // the new content.
            picture.fill(QColor(10, 200, 30));
            ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
            ASSERT_EQ(Content(*material), 0);
            const auto image = ReadTexture(*renderer->pingPong->Source()->Texture());
            EXPECT_PIXEL_NEAR(image, 5, 5, {10, 200, 30, 255});
        }
    }
}

TEST_F(ContentTest, LargeImagesAreDecodedAtThePreviewSize) {
    QImage large(3840, 2160, QImage::Format_RGB888);
    large.fill(QColor(10, 20, 30));
    const fs::path path = folder / "large.png";
    ASSERT_TRUE(large.save(QString::fromStdString(path.string()), "PNG"));
    // The layer asks for the full 3840 x 2160, yet decoding stops at half of that in both
    // directions.
    const auto material = ImageMaterial(path, 3840, 2160);
    ASSERT_EQ(Content(*material), 0);
    EXPECT_EQ(material->imageWidth, 1920);
    EXPECT_EQ(material->imageHeight, 1080);
    const CanvasPtr& canvas = renderer->pingPong->Source();
    EXPECT_EQ(canvas->RenderedWidth(), 1920u);
    EXPECT_EQ(canvas->RenderedHeight(), 1080u);
    EXPECT_EQ(canvas->RequestedWidth(), 3840) << "requested at the material's size";
    EXPECT_EQ(canvas->RequestedHeight(), 2160);

    // At its own size the picture fills its texture.
    const auto exact = ImageMaterial(path, 1920, 1080);
    // The second material differs only in its requested size and comes from the same file.
    ASSERT_EQ(Content(*exact), 0);
    const CanvasPtr& full = renderer->pingPong->Source();
    EXPECT_EQ(full->RenderedWidth(), 1920u);
    EXPECT_EQ(full->RenderedHeight(), 1080u);
    // 1920 used columns of a texture 1920 wide: no unused margin that sampling would have to leave
    // out.
    EXPECT_EQ(full->MaxS(), 1.0f);
    EXPECT_EQ(full->MaxT(), 1.0f);
    // 1920 * 1080 * 3 = 6,220,800 bytes is 5.93 MiB, counted as 5. Two separate entries would come
    // to nearly 12 MiB, so this also shows that both materials share one set of pixels.
    EXPECT_EQ(renderer->pixelDataCache->Size(), 5) << "1920 x 1080 x 3 decoded bytes, in whole MiB";
}

namespace {

// A stream of scripted frames: the top row red, the rest a half-transparent blue-ish colour, as the
// decoder delivers them (B, G, R, A, top row first).
class FakeFrames : public VideoFrameSource {
public:
    std::int32_t Width() const override { return width; }
    std::int32_t Height() const override { return height; }
    // The count does not depend on the rate, so frame numbers in the tests can be compared with it
    // directly.
    std::int32_t FrameCount(double) const override { return frames; }
    std::int32_t PixelBitCount() const override { return bits; }
    // Notes the request, then either returns the scripted failure with the destination untouched
    // or writes packed rows of four bytes per pixel. The bytes are the same whatever PixelBitCount
    // reports, so tests can change how the material treats them without changing the data.
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight, boost::shared_array<std::uint8_t>&,
                 unsigned&, const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize,
                 int* w, int* h, int) const override {
        // Recorded before the result is looked at, so requests that fail are counted too.
        calls.push_back({rate, frame, maxWidth, maxHeight, destinationSize});
        if (result != 0)
            return result;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = destination.get() + 4 * (y * width + x);
                const std::uint8_t bgra[4] = {200, 0, 0, 128};
                const std::uint8_t red[4] = {0, 0, 255, 255};
                // Row 0 is red and unlike the rest, which lets a test see whether the picture was
                // turned the right way up.
                std::memcpy(p, y == 0 ? red : bgra, 4);
            }
        *w = width;
        *h = height;
        return 0;
    }

    struct Call {
        double rate;
        int frame, maxWidth, maxHeight;
        unsigned size;
    };
    std::wstring SourcePath() const override { return path; }
    // By default ten frames of 8 x 4 pixels that carry alpha and are delivered successfully; tests
    // change single values.
    int width = 8, height = 4, frames = 10, bits = 32, result = 0;
    std::wstring path;
    // Mutable because GetFrame is const in the interface and still has to record its calls.
    mutable std::vector<Call> calls;
};

// Builds a clip at 25 frames per second with no masks and no effects. Each call generates a new
// ID, so two materials made here do not pass for the same one.
std::shared_ptr<VideoLayerMaterial> VideoMaterial(const std::shared_ptr<FakeFrames>& frames, int frame) {
    return std::make_shared<VideoLayerMaterial>(kcore::KtID::Generate(), frames, 1.0f, 25.0, frame, frame, 0,
                                                0, 0, 0, 0, 0, MaskDataList{},
                                                oxel::project::EffectInstanceList{}, 0);
}

} // namespace

TEST_F(ContentTest, VideoFramesPastTheStreamShowNothing) {
    auto frames = std::make_shared<FakeFrames>();
    // Ten frames are numbered 0 to 9, so 10 is the first one past the end.
    EXPECT_EQ(Content(*VideoMaterial(frames, 10)), 1);
    EXPECT_TRUE(frames->calls.empty()) << "a frame at the frame count is not asked for";
    // Now the frame number is within the count but the reader itself reports the end; the outcome
    // has to be the same status 1.
    frames->result = kstw::media::kMediaOutOfRange;
    EXPECT_EQ(Content(*VideoMaterial(frames, 3)), 1) << "the reader's own end of the media";
    ASSERT_EQ(frames->calls.size(), 1u);
    EXPECT_EQ(frames->calls[0].frame, 3);
    EXPECT_EQ(frames->calls[0].rate, 25.0);
    EXPECT_EQ(frames->calls[0].maxWidth, 1920);
    EXPECT_EQ(frames->calls[0].maxHeight, 1088);
    // Room for the largest frame asked for: 1920 * 1088 * 4 bytes.
    EXPECT_EQ(frames->calls[0].size, 8355840u);
}

// A frame inside the clip that its file does not give (the file was moved away, its data ends
// early, it cannot be decoded) is never shown as an empty picture, nor as the last one that came:
// the viewer shows the offline card, and an export stops, naming the file and whether it is gone.
TEST_F(ContentTest, AFrameTheFileDoesNotGiveShowsTheOfflineCardOrStopsAnExport) {
    auto offline = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 300, 300, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_LINEAR);
    FillCanvas(Canvas(offline), {255, 0, 0, 255});
    renderer->offlineTexture = offline;
    // This file exists but holds no video, while the path below is never created. What separates
    // them is the file's presence on disk.
    const fs::path there = folder / "there.mp4";
    std::ofstream(there) << "a file whose frames cannot be read";
    const fs::path gone = folder / "gone.mp4";
    struct Case {
        const char* what;
        int result;
        fs::path path;
        bool missing;
    };
    // The same reader result occurs with missing true and with missing false, so the flag must
    // come from the path and not from the result code.
    const Case cases[] = {
        {"the file was moved away", kstw::media::kMediaFrameUnreadable, gone, true},
        {"the data ends early", kstw::media::kMediaFrameUnreadable, there, false},
        {"the frame does not decode", kstw::media::kMediaFrameUndecodable, there, false},
        {"the reader was closed", kstw::media::kMediaClosed, gone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frames = std::make_shared<FakeFrames>();
        frames->result = c.result;
        frames->path = c.path.wstring();

        renderer->exportMode = false;
        // Status 0 although the read failed: the card counts as content, unlike a frame past the
        // stream.
        ASSERT_EQ(Content(*VideoMaterial(frames, 3)), 0);
        ASSERT_TRUE(renderer->pingPong->HasBoundSource());
        EXPECT_EQ(renderer->pingPong->Source()->Texture(), offline);

        renderer->exportMode = true;
        try {
            // A new material and the same failing stream; only the mode has changed since the call
            // above.
            Content(*VideoMaterial(frames, 3));
            ADD_FAILURE() << "the export went on without the clip's frame";
        } catch (const oxel::glaro::SourceReadFailure& failure) {
            EXPECT_EQ(failure.Path(), c.path.wstring());
            EXPECT_EQ(failure.Missing(), c.missing);
        }
        renderer->exportMode = false;
    }
}

TEST_F(ContentTest, VideoFramesAreDrawnUprightIntoTheSourcePremultipliedWhenTheyCarryAlpha) {
    struct Case {
        int bits;
        // The decoded body is B 200, G 0, R 0, A 128. At 32 bits it is premultiplied, so blue
        // becomes 200 * 128 / 255 = 100; at 24 bits the bytes pass through unchanged, alpha
        // included.
        glaro::testing::Rgba8 body;
        bool exporting;
    };
    // An export's frames are new each time: its frame texture is not kept. The export comes last, so
    // that the viewer's kept textures cannot pass for a free one.
    for (const Case& c : {Case{32, {0, 0, 100, 128}, false}, Case{24, {0, 0, 200, 128}, false},
                          Case{24, {0, 0, 200, 128}, true}}) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.exporting ? " in an export" : ""));
        renderer->exportMode = c.exporting;
        auto frames = std::make_shared<FakeFrames>();
        frames->bits = c.bits;
        const auto material = VideoMaterial(frames, 2);
        PingPong& pingPong = *renderer->pingPong;
        // A copy of the pointer, not a reference, so the comparison after the call notices if the
        // source was exchanged.
        const CanvasPtr source = pingPong.Source();
        ASSERT_EQ(Content(*material), 0);
        EXPECT_EQ(pingPong.Source(), source) << "drawn into the current source";
        EXPECT_EQ(material->frameWidth, 8);
        EXPECT_EQ(source->RenderedWidth(), 8u);
        EXPECT_EQ(source->RenderedHeight(), 4u);
        const auto image = ReadTexture(*source->Texture());
        EXPECT_PIXEL_NEAR(image, 3, 3, {255, 0, 0, 255}) << "the first decoded row is the top";
        // Texture row 0 is the last decoded row, which belongs to the blue body.
        EXPECT_PIXEL_NEAR(image, 3, 0, c.body);

        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(GLuint(bound), pingPong.FrameBuffer()->Id());
        // In an export the frame's texture is free again in the texture cache; in the viewer it is
        // kept for the layer's next render of the same picture.
        bool freeFrameTexture = false;
        // A use count of 1 means that the cache's own entry is the sole owner. The material is
        // still alive here, so a texture it keeps has a higher count; the source canvas's texture
        // is left out by comparison.
        for (const auto& entry : renderer->resourceCaches->Textures().Entries())
            if (entry.resource && entry.resource->Width() >= 8 && entry.resource->Height() >= 4 &&
                entry.resource.use_count() == 1 && entry.resource != source->Texture())
                freeFrameTexture = true;
        EXPECT_EQ(freeFrameTexture, c.exporting);
    }
    renderer->exportMode = false;
}

TEST_F(ContentTest, AFrameOfAMovieFileIsDrawnUpright) {
    mediatest::MovieFixture movie;
    movie.container = "avi";
    movie.video = mediatest::VideoFixture{};
    const fs::path path = folder / "clip.avi";
    mediatest::WriteMovie(path, movie);
    const auto project = std::make_shared<oxel::project::Project>();
    const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
    ASSERT_EQ(media->MediaFileStatus(), 0);
    const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
    // Frame 1 exists and frame 3 lies past the end of this short clip, so the second must report
    // that there is nothing to show.
    for (const auto& [frame, result] : {std::pair{1, 0}, std::pair{3, 1}}) {
        VideoLayerMaterial material(kcore::KtID(), stream, 1.0f, 25.0, frame, frame, 0, 0, 0, 0, 0, 0, {}, {},
                                    0);
        ASSERT_EQ(Content(material), result) << frame;
    }
    // Read after the frame that gave nothing, so this also shows that such a frame leaves the
    // picture of frame 1 in the source.
    const auto image = ReadTexture(*renderer->pingPong->Source()->Texture());
    // Two corners and a point on the opposite edge of a picture 16 rows high; the row is turned
    // round as 15 - y. The tolerance of 2 covers the colour conversion.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{7, 15}}) {
        const mediatest::Rgb c = mediatest::PatternPixel(x, y, 1);
        EXPECT_PIXEL_NEAR(image, x, 15 - y, {c.r, c.g, c.b, 255}, 2) << x << ", " << y;
    }
}

// An MP4 whose index is whole but whose data stops early (a copy that broke off) opens with the
// length its index gives; the frames past its data are neither a frozen picture nor an empty one:
// the viewer shows the offline card and an export stops, the file being there.
TEST_F(ContentTest, FramesPastTheDataOfATruncatedMovieShowTheOfflineCardOrStopAnExport) {
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    // Puts the index in front of the data, without which cutting the end would take the index away
    // and the file would not open at all.
    movie.options = "movflags=faststart";
    mediatest::VideoFixture video;
    video.codec = "libx264";
    video.width = 64;
    video.height = 36;
    // 15 seconds at 25 frames per second, 375 frames in all.
    video.frames = 15 * 25;
    // A key frame at least once a second, so a frame within the remaining data can be decoded
    // without anything from the part cut off.
    video.options = "keyint=25";
    movie.video = video;
    const fs::path path = folder / "broken off.mp4";
    mediatest::WriteMovie(path, movie);
    // The index lies at the front: cutting the file leaves it whole and the data of the first
    // seconds only.
    fs::resize_file(path, fs::file_size(path) * 4 / 15);
    auto offline = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 300, 300, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_LINEAR);
    FillCanvas(Canvas(offline), {255, 0, 0, 255});
    renderer->offlineTexture = offline;

    const auto project = std::make_shared<oxel::project::Project>();
    const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
    ASSERT_EQ(media->MediaFileStatus(), 0) << "the index is whole";
    const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
    // The length comes from the index, so the material cannot tell from the frame count that data
    // is missing.
    ASSERT_EQ(stream->FrameCount(25.0), 15 * 25);
    const auto material = [&](int frame) {
        return std::make_shared<VideoLayerMaterial>(kcore::KtID(), stream, 1.0f, 25.0, frame, frame, 0, 0, 0,
                                                    0, 0, 0, MaskDataList{},
                                                    oxel::project::EffectInstanceList{}, 0);
    };
    // Frame 10 lies in the first half second, well within the part of the file that is kept.
    ASSERT_EQ(Content(*material(10)), 0);
    EXPECT_NE(renderer->pingPong->Source()->Texture(), offline) << "a frame with data is the clip's";
    // Frame 300, at 12 seconds, and frame 374, the very last; both are below the frame count and
    // far behind the cut.
    for (const int frame : {12 * 25, 15 * 25 - 1}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(Content(*material(frame)), 0);
        ASSERT_TRUE(renderer->pingPong->HasBoundSource());
        EXPECT_EQ(renderer->pingPong->Source()->Texture(), offline);
        renderer->exportMode = true;
        try {
            Content(*material(frame));
            ADD_FAILURE() << "the export went on past the file's data";
        } catch (const oxel::glaro::SourceReadFailure& failure) {
            EXPECT_EQ(failure.Path(), path.wstring());
            // The file is there, only shorter than its index says, so the failure must not call it
            // missing.
            EXPECT_FALSE(failure.Missing());
        }
        renderer->exportMode = false;
    }
}

TEST_F(ContentTest, PlaceholdersAreBoundAtTheirOwnSize) {
    // Each placeholder gets its own shade of red, although the checks compare the texture objects
    // themselves.
    const auto placeholder = [](std::uint8_t value) {
        auto texture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 300, 300, GL_RGBA,
                                                              GL_UNSIGNED_BYTE, GL_LINEAR);
        FillCanvas(Canvas(texture), {value, 0, 0, 255});
        return texture;
    };
    renderer->offlineTexture = placeholder(255);
    renderer->emptyTexture = placeholder(0);
    // Mode 0 picks the offline card; 1 and the otherwise unused 7 both give the empty picture, so
    // an unknown mode does not show the card.
    const std::pair<int, kcore::gl::KtTexturePtr> cases[] = {
        {0, renderer->offlineTexture}, {1, renderer->emptyTexture}, {7, renderer->emptyTexture}};
    for (const auto& [mode, expected] : cases) {
        InvalidLayerMaterial material(mode, 300, 300);
        EXPECT_EQ(material.kind, 6);
        EXPECT_EQ(material.cacheResult, 1);
        ASSERT_EQ(Content(material), 0);
        const CanvasPtr& source = renderer->pingPong->Source();
        ASSERT_TRUE(renderer->pingPong->HasBoundSource());
        EXPECT_EQ(source->Texture(), expected) << mode;
        EXPECT_EQ(source->RenderedWidth(), 300u);
        EXPECT_EQ(source->RequestedWidth(), 300);
        EXPECT_EQ(source->RequestedHeight(), 300);
    }
}

// The sprite is an existing texture, so binding it as the source should cost no framebuffer
// change.
TEST_F(ContentTest, ParticlesBindTheSpriteWithoutAFramebufferCall) {
    // Static because the replacement function cannot capture, and set to 0 below for repeated
    // runs.
    static int framebufferCalls = 0;
    framebufferCalls = 0;
    GlApiPatch patch;
    patch.Table().BindFramebuffer = [](GLenum target, GLuint name) {
        ++framebufferCalls;
        RealGl().BindFramebuffer(target, name);
    };
    DefaultParticleLayerMaterial dot(0);
    PreviewParticleLayerMaterial preview(3);
    struct Case {
        AbstractMaterial* material;
        std::int32_t kind;
        unsigned used;
        float extent;
    };
    // Both materials use the same texture but different amounts of it: 32 of 32 texels give an
    // extent of 1, and 4 of 32 give 0.125.
    for (const Case& c : {Case{&dot, 1, 32, 1.0f}, Case{&preview, 2, 4, 0.125f}}) {
        EXPECT_EQ(c.material->kind, c.kind);
        EXPECT_EQ(c.material->cacheResult, 1);
        ASSERT_EQ(Content(*c.material), 0);
        const CanvasPtr& source = renderer->pingPong->Source();
        EXPECT_EQ(source->Texture(), renderer->dotTexture);
        EXPECT_EQ(source->RenderedWidth(), c.used);
        EXPECT_EQ(source->RenderedHeight(), c.used);
        EXPECT_EQ(source->MaxS(), c.extent);
        EXPECT_EQ(source->MaxT(), c.extent);
    }
    EXPECT_EQ(preview.geometryWord, 3);
    // Checked after both materials have run, so the count covers the two of them.
    EXPECT_EQ(framebufferCalls, 0);
}

namespace {

// The texture attached as colour attachment 0 of each whole-target clear since the counts were set.
std::vector<GLint>& ClearedTextures() {
    static std::vector<GLint> cleared;
    return cleared;
}

// Returns 0 when the default framebuffer is bound, because the attachment query is not valid for
// it with this attachment point.
GLint AttachedTexture() {
    GLint framebuffer = 0, name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    if (framebuffer != 0)
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return name;
}

} // namespace

// A video clip with effects fills only the source, and the effect loop clears the whole target
// before each effect: the target is cleared once on its way to the effect, which finds it
// transparent over what it held before, whether the frame is drawn into the source (with alpha) or
// bound from its own upload (opaque). A clip whose effects do not run, and one with nothing to show,
// leave both canvases cleared as before.
TEST_F(ContentTest, AVideoClipsTargetIsClearedOnceOnItsWayToTheEffect) {
    struct Case {
        const char* name;
        int bits;
        int frame;
        bool enabled;
    };
    const Case cases[] = {
        {"a frame with alpha, drawn into the source", 32, 2, true},
        {"an opaque frame, bound as the source", 24, 2, true},
        {"a disabled effect", 24, 2, false},
        {"a frame past the stream", 24, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frames = std::make_shared<FakeFrames>();
        frames->bits = c.bits;
        const auto plugin = NewPlugin();
        // Built by hand instead of through VideoMaterial, since that helper passes an empty effect
        // list.
        const auto material = std::make_shared<VideoLayerMaterial>(
            kcore::KtID::Generate(), frames, 1.0f, 25.0, c.frame, c.frame, 0, 0, 0, 0, 0, 0, MaskDataList{},
            oxel::project::EffectInstanceList{NewEffect(plugin, c.enabled)}, 0);
        PingPong& pingPong = *renderer->pingPong;
        // Neither canvas starts out transparent, so a clear that did not happen shows in the
        // pixels.
        FillCanvas(*pingPong.CanvasA(), {200, 100, 50, 255});
        FillCanvas(*pingPong.Target(), {10, 20, 30, 40});
        // Noted before rendering, because an effect that runs makes this texture the source and
        // another one the target.
        const GLint target = GLint(pingPong.Target()->Texture()->Id());
        ClearedTextures().clear();
        // Called on the spot so that the patch ends with the lambda; the pixel checks below then
        // run on the real GL functions and add nothing to the list.
        const std::int32_t status = [&] {
            GlApiPatch patch;
            patch.Table().Clear = [](GLbitfield mask) {
                // Looked up before the clear is passed on, while the attachment is the one being
                // cleared.
                ClearedTextures().push_back(AttachedTexture());
                RealGl().Clear(mask);
            };
            return material->Render(nullptr, {ListOf(material)}, 0, nullptr, *renderer, 3, 1.0f, {}, nullptr);
        }();
        // The effect runs only if it is enabled and the clip has a picture: frame 10 of 10 has
        // none.
        const bool runs = c.enabled && c.frame < frames->frames;
        // A disabled effect does not change the status; the clip still has its picture to show.
        EXPECT_EQ(status, c.frame < frames->frames ? 0 : 1);
        ASSERT_EQ(plugin->renders.size(), runs ? 1u : 0u);
        if (runs) {
            // Counts clears of this one texture; clears of other textures are allowed.
            EXPECT_EQ(std::count(ClearedTextures().begin(), ClearedTextures().end(), target), 1);
            // The plugin's copy of the target from the moment it was called; afterwards the target
            // holds the effect's result.
            const glaro::testing::ImageRGBA8& atCall = plugin->renders[0].targetAtCall;
            ASSERT_GT(atCall.data.size(), 0u);
            EXPECT_EQ(std::count(atCall.data.begin(), atCall.data.end(), std::uint8_t(0)),
                      std::ptrdiff_t(atCall.data.size()))
                << "the target the effect is given is transparent throughout";
            EXPECT_EQ(GLint(pingPong.Source()->Texture()->Id()), target)
                << "the effect's picture is the source";
        } else {
            EXPECT_TRUE(Uniform(*pingPong.Target()->Texture(), {0, 0, 0, 0}));
            // With nothing to show the source must be empty as well; with a disabled effect it
            // holds the clip's frame and is not checked here.
            if (status != 0) {
                EXPECT_TRUE(Uniform(*pingPong.CanvasA()->Texture(), {0, 0, 0, 0}));
            }
        }
    }
}
