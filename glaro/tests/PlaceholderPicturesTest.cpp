// The two placeholder pictures: built once from their small compositions, the transparent square
// and the red offline card (its text checked by colour only, never by glyph shapes), a failed build
// that leaves nothing behind and is tried again, and the invalid-layer material showing them.

#include "MaterialTestSupport.h"

#include <materials/InvalidLayerMaterial.h>

#include <project/FontCache.h>
#include <project/ImageAsset.h>

#include <stdexcept>

using namespace materialtest;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;

namespace {

// Has the signature and calling convention of glBlitFramebuffer, so it can take that entry's place
// in the GL table. Throwing from it cuts a picture's build short partway.
void GLAPIENTRY FailingBlit(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) {
    throw std::runtime_error("blit failed");
}

// The font cache is made once and shared by the whole suite, while each test gets a new renderer,
// so no test starts with a placeholder picture that another one built.
class PlaceholderPictures : public RendererTest {
protected:
    static void SetUpTestSuite() { fontCache_ = std::make_shared<oxel::project::FontCache>(); }
    static void TearDownTestSuite() { fontCache_.reset(); }

    void SetUp() override {
        RendererTest::SetUp();
        auto project = NewProject();
        renderer = std::make_unique<Renderer>(50, project, 64, 36, project->Settings().ColorBitDepth(),
                                              fontCache_, L"Software\\Lorvex", false, 100, 70, 128, 500);
        // The tests start with the ping-pong frame buffer bound; the last test checks that it is
        // bound again after a render that had to build a picture.
        renderer->pingPong->Bind();
    }

    static std::shared_ptr<oxel::project::FontCache> fontCache_;
};

std::shared_ptr<oxel::project::FontCache> PlaceholderPictures::fontCache_;

} // namespace

TEST_F(PlaceholderPictures, TheEmptySquareIsTransparentAndBuiltOnce) {
    const kcore::gl::KtTexturePtr square = renderer->PlaceholderPicture(1);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->Width(), oxel::project::ImageAsset::OfflineWidth());
    EXPECT_EQ(square->Height(), 300);
    EXPECT_EQ(square->InternalFormat(), GL_RGBA);
    EXPECT_TRUE(Uniform(*square, {0, 0, 0, 0}));
    EXPECT_EQ(renderer->emptyTexture, square);
    EXPECT_FALSE(renderer->offlineTexture);
    // Compares shared pointers, so a second texture with equal pixels would fail here.
    EXPECT_EQ(renderer->PlaceholderPicture(1), square) << "the second draw does not build again";
    // Any number but 0 means the square.
    EXPECT_EQ(renderer->PlaceholderPicture(5), square);
    EXPECT_EQ(renderer->renderSettings->background[3], 0.0f);
}

TEST_F(PlaceholderPictures, TheOfflineCardIsOpaqueRedWithLightTextInItsMiddle) {
    // A value set only to be recognised afterwards. 0.25 is exact in binary, so the equality check
    // below needs no tolerance.
    renderer->renderSettings->background[0] = 0.25f;
    const kcore::gl::KtTexturePtr card = renderer->PlaceholderPicture(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Width(), 300);
    EXPECT_EQ(card->Height(), 300);
    EXPECT_EQ(renderer->PlaceholderPicture(0), card);
    EXPECT_EQ(renderer->renderSettings->background[0], 0.25f) << "the viewer's background is kept";

    const ImageRGBA8 picture = ReadTexture(*card);
    int light = 0, lightOutsideMiddle = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            ASSERT_EQ(p[3], 255) << "opaque at " << x << ", " << y;
            ASSERT_GE(p[0], 250) << "red everywhere at " << x << ", " << y;
            // Red is high in both the ground and the white text, so green tells them apart: near 0
            // on the ground, near 255 in a letter. Blended edge pixels count once they pass 128.
            if (p[1] > 128) {
                ++light;
                // The text lies in a layer half as high as the card, around its centre.
                if (y < 75 || y >= 225)
                    ++lightOutsideMiddle;
            }
        }
    EXPECT_GT(light, 100) << "the white text shows";
    // The allowed rows are 75 to 224, the middle 150 of 300. The band is symmetric, so the check
    // holds whichever row the texture stores first.
    EXPECT_EQ(lightOutsideMiddle, 0);
}

TEST_F(PlaceholderPictures, AFailedBuildLeavesNothingAndTheNextDrawTriesAgain) {
    {
        // The patch lives only in this block, because the retry below needs the real blit.
        glaro::testing::GlApiPatch patch;
        patch.Table().BlitFramebuffer = FailingBlit;
        EXPECT_THROW(renderer->PlaceholderPicture(1), std::runtime_error);
        EXPECT_FALSE(renderer->emptyTexture);
    }
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    const kcore::gl::KtTexturePtr square = renderer->PlaceholderPicture(1);
    ASSERT_TRUE(square);
    EXPECT_TRUE(Uniform(*square, {0, 0, 0, 0}));
}

TEST_F(PlaceholderPictures, TheInvalidLayerMaterialShowsItsPlaceholder) {
    const auto material = std::make_shared<InvalidLayerMaterial>(0, 300, 300);
    ASSERT_EQ(
        material->Render(nullptr, {ListOf(material)}, 0, nullptr, *renderer, 2, 1.0f, LightList(), nullptr),
        0);
    // Nothing asked for the card before this render, so the render itself must have had it built,
    // and the source holds the cached texture, not a copy.
    EXPECT_EQ(renderer->pingPong->Source()->Texture(), renderer->offlineTexture);
    EXPECT_EQ(renderer->pingPong->Source()->RenderedWidth(), 300u);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(GLuint(framebuffer), renderer->pingPong->FrameBuffer()->Id());
}
