// The numeric helpers of the render passes: the 2D projection, directions and angles, downsampled
// sizes, the bit-depth formats, the small 2D helpers, and the canvas's size rule.

#include "GlTest.h"

#include <core/Canvas.h>
#include <core/RenderHelpers.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

using namespace oxel::glaro::lib;
using glaro::testing::GlTest;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Applies a column-major matrix (as handed to GL) to (x, y, z, 1).
std::array<float, 4> Apply(const float m[16], float x, float y, float z) {
    std::array<float, 4> out{};
    // Row r of a column-major matrix is m[r], m[4 + r], m[8 + r], m[12 + r]; with an input w of 1
    // the translation is added as it stands.
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    return out;
}

// A GL fixture, because the function under test sets GL's viewport as well as filling the matrix.
class OrthographicViewport : public GlTest {};

TEST_F(OrthographicViewport, MapsThePixelSpaceOntoClipSpaceAndSetsTheViewport) {
    float m[16];
    SetOrthographicViewport(1920, 1080, 960, 540, 1.0f, m);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 960, 540}));
    struct Row {
        float x, y, z, cx, cy, cz;
    };
    // The matrix depends on the 1920 x 1080 pixel space, not on the 960 x 540 viewport: the
    // space's corners land on -1 and 1, its middle on 0. Depth changes sign, so 0.5 becomes -0.5.
    for (const Row& r :
         {Row{0, 0, 0, -1, -1, 0}, Row{1920, 1080, 0, 1, 1, 0}, Row{960, 540, 0.5f, 0, 0, -0.5f}}) {
        const auto p = Apply(m, r.x, r.y, r.z);
        EXPECT_NEAR(p[0], r.cx, 1e-6f);
        EXPECT_NEAR(p[1], r.cy, 1e-6f);
        EXPECT_NEAR(p[2], r.cz, 1e-6f);
        EXPECT_FLOAT_EQ(p[3], 1.0f);
    }
}

TEST_F(OrthographicViewport, AScaleSqueezesAboutTheMiddleOnlyWhenItReallyDiffers) {
    float plain[16], squeezed[16], almost[16];
    SetOrthographicViewport(100, 50, 100, 50, 1.0f, plain);
    SetOrthographicViewport(100, 50, 100, 50, 2.0f, squeezed);
    SetOrthographicViewport(100, 50, 100, 50, 1.000001f, almost);
    EXPECT_NEAR(Apply(squeezed, 50, 0, 0)[0], 0.0f, 1e-6f);
    // With a scale of 2, x = 100 lies 50 from the middle and is drawn 25 from it, where the plain
    // matrix puts x = 75.
    EXPECT_NEAR(Apply(squeezed, 100, 0, 0)[0], Apply(plain, 75, 0, 0)[0], 1e-6f);
    EXPECT_NEAR(Apply(squeezed, 0, 50, 0)[1], 1.0f, 1e-6f) << "y is not squeezed";
    // Compared exactly, not nearly: a scale of 1.000001 must take the same path as 1 and give
    // identical floats.
    EXPECT_TRUE(std::equal(plain, plain + 16, almost));
}

TEST_F(OrthographicViewport, AZeroSpaceGivesTheIdentity) {
    float m[16];
    // One zero side is enough for the fallback; dividing by a width of 0 would put infinities in
    // the matrix.
    SetOrthographicViewport(0, 1080, 10, 10, 1.0f, m);
    const KtMatrix44_32f identity;
    EXPECT_TRUE(std::equal(m, m + 16, identity.Data()));
}

TEST(RenderHelpers, TransformDirectionTurnsWithoutScaling) {
    KtMatrix44_32f m = KtMatrix44_32f::Scaling(3, 3, 3);
    m.Rotate(0, 0, 1, std::numbers::pi_v<float> / 2);
    m.Translate(5, 6, 7);
    KtVector3_32f d(1, 0, 0);
    // The quarter turn about z takes (1, 0, 0) to (0, 1, 0). The scaling by 3 and the translation
    // must leave no trace in the result.
    const KtVector3_32f r = TransformDirection(m, d);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f) << "the direction is written back";

    // A matrix that collapses everything leaves no length to normalise by; the direction becomes
    // zero, not NaN.
    KtVector3_32f z(1, 2, 3);
    TransformDirection(KtMatrix44_32f::Scaling(0, 0, 0), z);
    EXPECT_TRUE(z.IsZero());
}

TEST(RenderHelpers, AngleBetweenVectors) {
    const float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(AngleBetween({1, 0, 0}, {0, 3, 0}), pi / 2, 1e-6f);
    // Close to a cosine of 1 the angle is very sensitive: a cosine off by 1e-7 is already about
    // 4.5e-4 radians, so this row needs the wider tolerance.
    EXPECT_NEAR(AngleBetween({1, 1, 0}, {2, 2, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(AngleBetween({1, 0, 0}, {-1, 0, 0}), pi, 1e-6f);
    // A zero vector has no direction, and the agreed answer is exactly 0.
    EXPECT_EQ(AngleBetween({0, 0, 0}, {1, 2, 3}), 0.0f);
}

TEST(RenderHelpers, DownsampledSizes) {
    struct Row {
        unsigned w, h, aw, ah;
        int downsample;
        float ow, oh;
    };
    // Setting 2 fits the size into the available area with its aspect kept: 1920 x 1080 in 960 x
    // 1080 gives 960 x 540. Setting 0 gives a quarter of that, 240 x 135. Setting 1 halves 1919 x
    // 1079, and 959.5 x 539.5 becomes 960 x 540.
    const Row rows[] = {
        {1920, 1080, 960, 1080, 2, 960, 540},  {1920, 1080, 960, 1080, 0, 240, 135},
        {1919, 1079, 4000, 4000, 1, 960, 540}, {1920, 1080, 1920, 1080, 3, 1920, 1080},
        {100, 100, 10, 50, 2, 10, 10},
    };
    for (const Row& r : rows) {
        // Starting from -1 shows that both elements are written; the return value is the caller's
        // own array.
        float out[2] = {-1, -1};
        EXPECT_EQ(ComputeDownsampledSize(out, r.w, r.h, r.aw, r.ah, r.downsample), out);
        EXPECT_EQ(out[0], r.ow) << r.w << " x " << r.h << " in " << r.aw << " x " << r.ah;
        EXPECT_EQ(out[1], r.oh) << r.w << " x " << r.h << " in " << r.aw << " x " << r.ah;
    }
    float out[2];
    // Settings run from 0 to 3, so 4 is the first one refused.
    EXPECT_THROW(ComputeDownsampledSize(out, 10, 10, 10, 10, 4), std::out_of_range);
}

TEST(RenderHelpers, BitDepthFormats) {
    EXPECT_EQ(GlInternalFormatForBPC(1000), 0x1908);
    EXPECT_EQ(GlInternalFormatForBPC(1001), 0x881A);
    for (const int bad : {1002, 0, -1}) {
        // The message is checked as well as the type, and a call that returns normally is reported
        // by ADD_FAILURE.
        try {
            GlInternalFormatForBPC(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unsupported BPC");
        }
    }
}

TEST(RenderHelpers, TwoDimensionalHelpers) {
    // The limit is inclusive: a component of exactly 1e-5, of either sign, still counts as zero.
    EXPECT_TRUE(IsNearZero2D({1e-5f, -1e-5f}));
    EXPECT_FALSE(IsNearZero2D({2e-5f, 0}));
    EXPECT_EQ(MinInt(3, 3), 3);
    EXPECT_EQ(MinInt(-4, 3), -4);
    // A quarter turn counterclockwise: (x, y) becomes (-y, x).
    const KtVector2_32f p = Perpendicular2D({1, 2});
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, 1.0f);
    KtVector2_32f d;
    // The result is the last argument minus the middle one: (4, 5) - (1, 1) = (3, 4).
    Difference2D(d, {1, 1}, {4, 5});
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.y, 4.0f);
    KtVector2_32f n(3, 4);
    Normalize2D(n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
}

class CanvasDimensions : public GlTest {};

TEST_F(CanvasDimensions, UsedSizeFollowsTheTextureTheRequestAndTheDownsample) {
    struct Row {
        int tw, th, w, h, downsample;
        float scale;
        unsigned uw, uh;
    };
    // For setting 2 the scale is the smaller of the two side ratios: 1920 / 3200 = 0.6 against
    // 1088 / 1800 = 0.604. As a float 0.6 is slightly too large, which is how rounding up could
    // reach 1921.
    const Row rows[] = {
        {1920, 1088, 3840, 2176, 2, 0.5f, 1920, 1088}, // too large: aspect kept
        {1001, 64, 1001, 64, 0, 0.25f, 251, 16},       // rounded up
        {1920, 1088, 1920, 1080, 0, 0.25f, 480, 270},  // a quarter preview
        {1920, 1088, 3200, 1800, 2, 0.6f, 1920, 1080}, // rounding would give 1921: clamped
        {64, 64, 0, 64, 2, 1.0f, 0, 0},                // nothing requested: nothing used
        {64, 64, 32, -5, 1, 0.5f, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.w << " x " << r.h << " on " << r.tw << " x " << r.th);
        Canvas canvas(std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, r.tw, r.th, GL_RGBA,
                                                             GL_UNSIGNED_BYTE, GL_LINEAR));
        canvas.SetDimensions(r.w, r.h, r.downsample);
        // The request is reported back unchanged, even -5; just the used size drops to 0, on both
        // sides at once.
        EXPECT_EQ(canvas.RequestedWidth(), r.w);
        EXPECT_EQ(canvas.RequestedHeight(), r.h);
        EXPECT_FLOAT_EQ(canvas.Scale(), r.scale);
        EXPECT_EQ(canvas.RenderedWidth(), r.uw);
        EXPECT_EQ(canvas.RenderedHeight(), r.uh);
        // The used part as a fraction of the texture: 480 of 1920 texels gives 0.25. Without the
        // clamp, 1921 / 1920 would sample past the edge.
        EXPECT_FLOAT_EQ(canvas.MaxS(), float(r.uw) / float(r.tw));
        EXPECT_FLOAT_EQ(canvas.MaxT(), float(r.uh) / float(r.th));
        EXPECT_EQ(canvas.TexCoordMin()[0], 0.0f);
        EXPECT_LE(canvas.MaxS(), 1.0f);
    }
}

} // namespace
