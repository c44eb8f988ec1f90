// The material mask pass on llvmpipe: which masks take part, what the pass leaves in the ping-pong
// and the region of the source it samples.

#include "MaterialTestSupport.h"

#include <core/PingPong.h>
#include <passes/masks/MaskData.h>
#include <passes/masks/MaterialHelper.h>

#include <project/Mask.h>
#include <project/MotionPath.h>

using namespace materialtest;
using namespace glaro::testing;
using oxel::project::Mask;
using oxel::project::MaskPtr;
using oxel::project::PathPoint;

namespace {

constexpr int Size = 64;

// A closed square mask of half side `half` about the layer's centre, replace mode, no feather.
MaskDataPtr SquareMask(float half, bool visible = true) {
    MaskPtr mask = Mask::Create(L"Mask");
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (const auto& c : corners)
        mask->EditPath(
            [&](auto& path) { path.Points().Append(PathPoint::Create(c[0], c[1], mask->Path().ID())); });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->SetBlendMode(oxel::project::MaskBlendReplace);
    mask->SetFeatherMode(oxel::project::MaskFeatherBoth);
    mask->SetVisible(visible);
    return std::make_shared<MaskData>(mask, Size, Size, 0);
}

class MaterialMaskPass : public RendererTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(Size, Size);
    }
    PingPong& Pp() { return *renderer->pingPong; }
    // Puts an opaque green picture of the layer's size into the ping-pong source.
    void GreenSource() {
        Pp().Target()->SetDimensions(Size, Size, 3);
        FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
        Pp().Swap();
    }
    bool Run(const MaskDataList& masks) {
        return MaterialHelper::RenderMasks(masks, *renderer, Size, Size, 3);
    }
};

} // namespace

TEST_F(MaterialMaskPass, EmptyListLeavesThePingPongAlone) {
    GreenSource();
    const GLuint source = Pp().Source()->Texture()->Id();
    const GLuint target = Pp().Target()->Texture()->Id();
    EXPECT_FALSE(Run({}));
    EXPECT_EQ(Pp().Source()->Texture()->Id(), source);
    EXPECT_EQ(Pp().Target()->Texture()->Id(), target);
    EXPECT_TRUE(Uniform(*Pp().Source()->Texture(), {0, 255, 0, 255}));
}

TEST_F(MaterialMaskPass, SwitchedOffMaskClearsTheTargetOnly) {
    GreenSource();
    Pp().Target()->SetDimensions(8, 8, 3);
    FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 1, 0, 0, 1);
    const GLuint source = Pp().Source()->Texture()->Id();
    MaskDataList masks;
    masks.Append(SquareMask(16, false));
    EXPECT_FALSE(Run(masks));
    EXPECT_EQ(Pp().Source()->Texture()->Id(), source) << "the image stays in the source";
    EXPECT_TRUE(Uniform(*Pp().Source()->Texture(), {0, 255, 0, 255}));
    EXPECT_TRUE(Uniform(*Pp().Target()->Texture(), {0, 0, 0, 0})) << "the target is cleared";
    EXPECT_EQ(Pp().Target()->RequestedWidth(), Size);
    EXPECT_EQ(Pp().Target()->RequestedHeight(), Size);
}

TEST_F(MaterialMaskPass, OnlySwitchedOnMasksCutTheImage) {
    GreenSource();
    const GLuint target = Pp().Target()->Texture()->Id();
    MaskDataList masks;
    masks.Append(SquareMask(30, false)); // would cover nearly everything
    masks.Append(SquareMask(10));
    ASSERT_TRUE(Run(masks));
    ExpectPassEndState(GlStateSnapshot::Capture());
    ASSERT_EQ(Pp().Source()->Texture()->Id(), target) << "the masked image becomes the source";
    const ImageRGBA8 image = ReadTexture(*Pp().Source()->Texture());
    const auto inside = image.At(Size / 2, Size / 2);
    EXPECT_NEAR(inside[1], 255, 2);
    EXPECT_NEAR(inside[3], 255, 2);
    // Outside the small square (edges get a few pixels for the distance map's steps).
    for (const auto& p : {std::pair{4, 4}, std::pair{Size - 5, Size / 2}, std::pair{Size / 2, 3}}) {
        EXPECT_EQ(image.At(p.first, p.second)[3], 0) << p.first << "," << p.second;
        EXPECT_EQ(image.At(p.first, p.second)[1], 0) << p.first << "," << p.second;
    }
}

TEST_F(MaterialMaskPass, SamplesExactlyTheSourcesValidRegion) {
    // Source texture: the lower-left half-size corner green, the rest red; its valid region is that
    // corner, (0, 0) to (0.5, 0.5).
    const int texture = static_cast<int>(Pp().Target()->Texture()->Width());
    ASSERT_EQ(texture, static_cast<int>(Pp().Target()->Texture()->Height()));
    Pp().Target()->SetDimensions(texture, texture, 3);
    FillRectangle(texture, texture, *renderer->shaderManager, 0, 0, 1, 0, 0, 1);
    FillRectangle(texture / 2, texture / 2, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
    Pp().Target()->SetDimensions(texture / 2, texture / 2, 3);
    ASSERT_FLOAT_EQ(Pp().Target()->MaxS(), 0.5f);
    Pp().Swap();

    MaskDataList masks;
    masks.Append(SquareMask(Size)); // covers the whole picture
    ASSERT_TRUE(MaterialHelper::RenderMasks(masks, *renderer, texture, texture, 3));
    const ImageRGBA8 image = ReadTexture(*Pp().Source()->Texture());
    for (int y = 2; y < texture - 2; y += 5)
        for (int x = 2; x < texture - 2; x += 5) {
            ASSERT_LE(image.At(x, y)[0], 1) << x << "," << y << ": red sampled beyond the valid region";
            ASSERT_GE(image.At(x, y)[1], 250) << x << "," << y;
        }
}

TEST_F(MaterialMaskPass, TheImageIsMultipliedByTheCoverageAndTheBlendRestsAtOneOne) {
    // An opaque white picture under a mask of half opacity that covers it all: every channel halves.
    Pp().Target()->SetDimensions(Size, Size, 3);
    FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 1, 1, 1, 1);
    Pp().Swap();
    const GLuint target = Pp().Target()->Texture()->Id();
    MaskDataList masks;
    masks.Append(SquareMask(Size));
    masks[0]->opacity = 0.5f;
    ASSERT_TRUE(Run(masks));
    EXPECT_EQ(Pp().Source()->Texture()->Id(), target) << "the masked image becomes the source";
    EXPECT_PIXEL_NEAR(ReadTexture(*Pp().Source()->Texture()), Size / 2, Size / 2, {128, 128, 128, 128}, 1);
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(state.currentProgram, 0);
}
