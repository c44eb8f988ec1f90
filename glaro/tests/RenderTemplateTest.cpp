// The Render template: content, masks, effects and the kept result, in that order, and what a
// failing content leaves; result capture and canvas copy; clearing the spare canvas.

#include "MaterialTestSupport.h"

#include <materials/GradeLayerMaterial.h>
#include <materials/WorldGridMaterial.h>

#include <project/GradeLayer.h>
#include <project/Mask.h>

#include <gtest/gtest.h>

using namespace materialtest;
using glaro::testing::GlApiPatch;
using glaro::testing::ReadTexture;
using glaro::testing::RealGl;
using oxel::project::EffectInstanceList;

namespace {

class RenderTemplate : public RendererTest {
protected:
    // Fixes the arguments these cases don't vary and returns Render's code: 0 for success,
    // otherwise the code the content returned.
    std::int32_t RenderOnce(AbstractMaterial& material, const TriangleListVector& lists,
                            std::size_t index = 0, int downsample = 3) {
        return material.Render(nullptr, lists, index, nullptr, *renderer, downsample, 1.0f, {}, nullptr);
    }
};

// With a mask present, a mask pass that does not run cannot be put down to an empty list.
MaskDataList OneMask() {
    MaskDataList masks;
    const std::int32_t frame = 0;
    masks.Append(std::make_shared<MaskData>(oxel::project::Mask::Create(L"Mask 1"), 64, 32, frame));
    return masks;
}

// Reads the framebuffer bound at the time of the call. A failed query leaves -1 in place, which
// can't be confused with 0, the name for no attachment.
GLint Attached() {
    GLint name = -1;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return name;
}

// GL answers GL_TEXTURE_BINDING_2D for the active unit, so unit 0 is selected for the query and
// the earlier unit restored; otherwise the check itself would alter the state under test.
GLint BoundOnUnit0() {
    GLint active = 0, bound = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(active);
    return bound;
}

} // namespace

TEST_F(RenderTemplate, ContentThenMasksThenEffectsOnTheIndexedList) {
    const auto plugin = NewPlugin();
    plugin->colour = {0, 0, 1, 1};
    auto material =
        std::make_shared<TestMaterial>(ImageMaterialKind, 64, 32, EffectInstanceList{NewEffect(plugin)});
    // The two lists differ in their matrix, so using list 0 in place of list 1 would show in the
    // translation.
    const TriangleListVector lists{ListOf(material), ListOf(material, KtMatrix44_32f::Translation(3, 4, 0))};
    EXPECT_EQ(RenderOnce(*material, lists, 1), 0);

    EXPECT_EQ(material->contentCalls, 1);
    EXPECT_EQ(material->lastList.lock(), lists[1]);
    EXPECT_EQ(material->maskCalls, 1);
    ASSERT_EQ(plugin->renders.size(), 1u);
    // Element 12 of a column-major matrix is the x translation, 3 for the second list.
    EXPECT_EQ(plugin->renders[0].matrices[0][12], 3.0f) << "the effects get the indexed list's matrix";
    // The content's red picture was the effect's source; the effect's blue one is the result.
    EXPECT_EQ(plugin->renders[0].source.name, renderer->pingPong->Target()->Texture()->Id());
    // The canvases have swapped roles: the one the effect read is now the target, and the one it
    // drew is the source for whatever comes next.
    EXPECT_TRUE(Uniform(*renderer->pingPong->Source()->Texture(), {0, 0, 255, 255}));
    // This material was not created with MaterialCacheResult, so a successful render keeps
    // nothing.
    EXPECT_FALSE(material->cachedPicture);
}

TEST_F(RenderTemplate, AFailingContentStopsBeforeMasksAndEffectsWithBothCanvasesCleared) {
    const auto plugin = NewPlugin();
    // The material has an effect, a mask and result keeping, so each of the later steps would have
    // had work to do if the failure had not stopped it.
    auto material = std::make_shared<TestMaterial>(
        ImageMaterialKind, 64, 32, EffectInstanceList{NewEffect(plugin)}, MaterialCacheResult, OneMask());
    material->content = [](RenderContext&, int) { return 1; };
    PingPong& pingPong = *renderer->pingPong;
    // Both canvases start with visible colours; an untouched canvas would otherwise pass for a
    // cleared one.
    FillCanvas(*pingPong.CanvasA(), {200, 100, 50, 255});
    FillCanvas(*pingPong.Target(), {10, 20, 30, 40});

    // The content's own code, 1, comes back to the caller.
    EXPECT_EQ(RenderOnce(*material, {ListOf(material)}), 1);
    EXPECT_EQ(material->maskCalls, 0);
    EXPECT_TRUE(plugin->renders.empty());
    EXPECT_FALSE(material->cachedPicture);
    EXPECT_TRUE(Uniform(*pingPong.CanvasA()->Texture(), {0, 0, 0, 0}));
    EXPECT_TRUE(Uniform(*pingPong.Target()->Texture(), {0, 0, 0, 0}));
}

TEST_F(RenderTemplate, AKeptResultIsShownAgainWithoutDrawing) {
    const auto plugin = NewPlugin();
    plugin->readTarget = false;
    auto material = std::make_shared<TestMaterial>(
        ImageMaterialKind, 40, 20, EffectInstanceList{NewEffect(plugin)}, MaterialCacheResult);
    const TriangleListVector lists{ListOf(material)};
    PingPong& pingPong = *renderer->pingPong;
    ASSERT_EQ(RenderOnce(*material, lists), 0);
    ASSERT_TRUE(material->cachedPicture);
    // Holding the pointer lets the end of the case check that the same canvas is still kept, not
    // an equal copy.
    const CanvasPtr kept = material->cachedPicture;
    // The kept texture has the material's 40 x 20 size.
    EXPECT_EQ(kept->Texture()->Width(), 40);
    EXPECT_EQ(kept->Texture()->Height(), 20);
    EXPECT_TRUE(Uniform(*kept->Texture(), {0, 255, 0, 255})) << "the finished picture: the effect's";

    // Later calls draw nothing and run no plug-in: the kept copy becomes the bound source...
    RenderOnce(*material, lists);
    EXPECT_EQ(material->contentCalls, 1);
    EXPECT_EQ(plugin->renders.size(), 1u);
    // The source uses the kept texture itself, so showing the result again costs no copy.
    EXPECT_EQ(pingPong.Source()->Texture(), kept->Texture());
    EXPECT_EQ(BoundOnUnit0(), GLint(kept->Texture()->Id()));

    // ...replacing another bound source...
    const auto other = std::make_shared<Canvas>(pingPong.CanvasA()->Texture());
    // This is a separate Canvas over canvas A's texture, so the kept picture is no longer the
    // bound source and the next Render has to bind it again.
    pingPong.BindTexture(other);
    RenderOnce(*material, lists);
    EXPECT_EQ(pingPong.Source()->Texture(), kept->Texture());
    EXPECT_EQ(BoundOnUnit0(), GLint(kept->Texture()->Id()));

    // ...and when it already is the bound source, no binding changes at all.
    static int bindings = 0;
    // The counter is static because a lambda stored as a plain function pointer can't capture;
    // being static, it must be reset for a repeated run.
    bindings = 0;
    GlApiPatch patch;
    // The replacement counts and then forwards to the real function, so GL's state stays correct
    // while it is being watched.
    patch.Table().BindTexture = [](GLenum target, GLuint name) {
        ++bindings;
        RealGl().BindTexture(target, name);
    };
    patch.Table().ActiveTexture = [](GLenum unit) {
        ++bindings;
        RealGl().ActiveTexture(unit);
    };
    // The previous Render left the kept texture bound, so this one must return 0 without touching
    // a binding or the active unit.
    EXPECT_EQ(RenderOnce(*material, lists), 0);
    EXPECT_EQ(bindings, 0);
    EXPECT_EQ(material->cachedPicture, kept);
}

TEST_F(RenderTemplate, GradeAndWorldGridMaterialsNeverRunTheMaskPass) {
    GradeLayerMaterial grade(oxel::project::GradeLayer::Create(L"Grade", 64, 32), 0, 0, 0, 0, 0, 0, OneMask(),
                             {}, 0);
    // False although the material was given a mask.
    EXPECT_FALSE(grade.RenderMasks(*renderer, 3));
    // Fractional sizes are cut off, not rounded: 64.9 becomes 64.
    WorldGridMaterial grid(64.9f, 32.2f);
    EXPECT_EQ(grid.width, 64);
    EXPECT_EQ(grid.height, 32);
    EXPECT_FALSE(grid.RenderMasks(*renderer, 3));
    EXPECT_EQ(grid.RenderContent(nullptr, nullptr, nullptr, *renderer, 3, 1.0f, {}, nullptr), 0);
}

class ResultCapture : public RendererTest {};

TEST_F(ResultCapture, CapturesTheBoundSourcePixelForPixelAtItsUsedSize) {
    PingPong& pingPong = *renderer->pingPong;
    // A 16 x 16 override canvas whose picture fills its lower-left 8 x 8, requested at 32 x 32 with
    // the half-size factor: used 8 x 8.
    auto texture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 16, 16, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_NEAREST);
    glaro::testing::ImageRGBA8 picture(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Red encodes the column and green the row, so a shifted, flipped or scaled copy gives
            // wrong values. The largest, 15 * 16 = 240, still fits a byte.
            std::uint8_t* p = picture.At(x, y);
            p[0] = std::uint8_t(x * 16);
            p[1] = std::uint8_t(y * 16);
            p[2] = 7;
            p[3] = 255;
        }
    glaro::testing::WriteTexture(*texture, picture);
    const auto source = std::make_shared<Canvas>(texture);
    // Fitting 32 into 16 texels gives 0.5, and setting 1 halves that again: 32 * 0.25 = 8.
    source->SetDimensions(32, 32, 1);
    ASSERT_EQ(source->RenderedWidth(), 8u);
    pingPong.BindTexture(source);
    // Canvas A gets a different colour, so capturing it in place of the bound source would be
    // noticed.
    FillCanvas(*pingPong.CanvasA(), {1, 2, 3, 4});

    TestMaterial material(ImageMaterialKind, 32, 32);
    material.CaptureResult(renderer->pingPong);
    const CanvasPtr first = material.cachedPicture;
    ASSERT_TRUE(first);
    // The copy's texture is just as large as the used part, while the request of 32 x 32 is
    // carried over. The whole kept texture is therefore picture.
    EXPECT_EQ(first->Texture()->Width(), 8);
    EXPECT_EQ(first->Texture()->Height(), 8);
    EXPECT_EQ(first->RequestedWidth(), 32);
    EXPECT_EQ(first->RequestedHeight(), 32);
    EXPECT_EQ(first->RenderedWidth(), 8u);
    EXPECT_EQ(first->RenderedHeight(), 8u);
    // The tolerance is 0: the pixel at (7, 3), for instance, must be exactly {112, 48, 7, 255}.
    const auto copy = ReadTexture(*first->Texture());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(glaro::testing::PixelNear(copy, x, y, {x * 16, y * 16, 7, 255}, 0)) << x << ", " << y;

    // Drawing continues where it was: the framebuffer bound, the target attached, the source bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), pingPong.FrameBuffer()->Id());
    EXPECT_EQ(GLuint(Attached()), pingPong.Target()->Texture()->Id());
    EXPECT_EQ(BoundOnUnit0(), GLint(texture->Id()));
    EXPECT_FALSE(pingPong.MultisampleFrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT));

    // A second capture replaces the first result.
    material.CaptureResult(renderer->pingPong);
    // A new canvas is made for the second capture, so a holder of the first keeps its picture
    // intact. The use count of 1 shows that the material has let go of it.
    EXPECT_NE(material.cachedPicture, first);
    EXPECT_EQ(first.use_count(), 1);
}

TEST_F(ResultCapture, WithoutABoundSourceCanvasAIsCaptured) {
    PingPong& pingPong = *renderer->pingPong;
    // No source is bound in this case, so the capture has to fall back on canvas A, and its colour
    // identifies it.
    FillCanvas(*pingPong.CanvasA(), {90, 80, 70, 255});
    TestMaterial material(ImageMaterialKind, 64, 32);
    material.CaptureResult(renderer->pingPong);
    EXPECT_EQ(material.cachedPicture->Texture()->Width(), 64);
    EXPECT_TRUE(Uniform(*material.cachedPicture->Texture(), {90, 80, 70, 255}));
}

TEST_F(ResultCapture, CanvasCopyKeepsOrReversesTheRowsAndLeavesNoAttachment) {
    auto texture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_NEAREST);
    glaro::testing::ImageRGBA8 rows(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = rows.At(x, y);
            // Each row has its own red value, 0, 60, 120 or 180, which makes the order of the rows
            // readable from a single column.
            p[0] = std::uint8_t(60 * y);
            p[3] = 255;
        }
    glaro::testing::WriteTexture(*texture, rows);
    const auto source = std::make_shared<Canvas>(texture);
    source->SetDimensions(4, 4, 3);
    const auto draw = std::make_shared<kcore::gl::KtFrameBuffer>();
    const auto read = std::make_shared<kcore::gl::KtFrameBuffer>();
    // Both passes share the two framebuffers, so the first copy must leave them fit for reuse.
    for (bool flip : {false, true}) {
        Canvas copy(std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA,
                                                           GL_UNSIGNED_BYTE, GL_NEAREST));
        copy.CopyFrom(source, draw, read, 3, flip);
        EXPECT_EQ(copy.RequestedWidth(), 4);
        const auto image = ReadTexture(*copy.Texture());
        // When flipped, row 0 holds what was row 3, so its red is 60 * 3 = 180.
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(int(image.At(1, y)[0]), 60 * (flip ? 3 - y : y)) << flip << " row " << y;
        // The copy detaches its textures from both framebuffers and ends with framebuffer 0 bound.
        EXPECT_FALSE(draw->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
        EXPECT_FALSE(read->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0);
    }
    // Since CopyFrom leaves framebuffer 0 bound, the renderer's own is bound again before the
    // fixture ends.
    renderer->pingPong->Bind();
}
