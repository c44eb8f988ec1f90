// The screen box of a draw: its placement through the draw's own matrix and viewport, the cases
// that must give the whole target, and, against the rasteriser, that no drawn pixel falls outside.

#include "GlTest.h"
#include "PassBench.h"

#include <geometry/ScreenBox.h>

#include <kcore/matl/KtMatrix.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace oxel::glaro::lib;
using glaro::testing::BenchProgram;
using glaro::testing::BenchTarget;
using glaro::testing::GlTest;

namespace {

// The fields run x, y, width, height. Both matrices used with this target fit its 64 x 48 shape:
// the orthographic one makes a unit a pixel, the perspective one takes 64 / 48 as its aspect.
constexpr PixelRect kTarget{0, 0, 64, 48};

// Column-major matrices as GL takes them.
std::array<float, 16> Ortho(float width, float height) {
    // x' = 2x / width - 1 and y' = 2y / height - 1, so with width 64 an x of 16 gives -0.5, which
    // a 64 pixel viewport puts back at 16. w stays 1.
    return {2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
}

// A perspective view looking down -z with a 90 degree vertical field, near 1, far 100.
std::array<float, 16> Perspective(float aspect) {
    const float n = 1, f = 100;
    // The -1 in the third column makes w = -z: a point at z = -10 has w = 10, one at z = 5 has w =
    // -5, and one at z = 0 cannot be divided at all.
    return {1 / aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
}

TEST(PixelRectMath, IntersectionUnionAndContainment) {
    // The far edges are exclusive: a covers 0 to 9 on both axes, so a rectangle of 8 from 2 still
    // fits in it and one of 9 does not.
    const PixelRect a{0, 0, 10, 10}, b{5, 6, 10, 10}, far{40, 40, 2, 2};
    EXPECT_EQ(a.Intersection(b), (PixelRect{5, 6, 5, 4}));
    EXPECT_TRUE(a.Intersection(far).Empty());
    EXPECT_EQ(a.Union(b), (PixelRect{0, 0, 15, 16}));
    EXPECT_EQ(a.Union(PixelRect{}), a) << "an empty rectangle adds nothing";
    EXPECT_TRUE(a.Contains(PixelRect{2, 2, 8, 8}));
    EXPECT_FALSE(a.Contains(PixelRect{2, 2, 9, 8}));
    EXPECT_EQ(b.Area(), 100);
}

TEST(ScreenBoxPlacement, FlatPointsAreRoundedOutwardsGrownAndCutToTheTarget) {
    const auto ortho = Ortho(64, 48);
    struct Row {
        const char* name;
        std::vector<float> xy;
        float radius;
        std::int32_t margin;
        PixelRect expected;
    };
    // The near edge rounds down and the far edge takes in the pixel it lands in: 10.25 to 20.75
    // gives 10 up to 21, a width of 11. This holds on whole coordinates too: a top of 30 ends at
    // 31, and the margin of 2 makes it 33. Radius is added before rounding: 30.5 less and plus 4
    // gives 26 up to 35.
    const Row rows[] = {
        {"quarters", {10.25f, 5.25f, 20.75f, 15.75f}, 0, 0, {10, 5, 11, 11}},
        {"fractions", {10.4f, 5.6f, 19.5f, 14.2f}, 0, 0, {10, 5, 10, 10}},
        {"margin", {10.25f, 5.25f, 20.75f, 15.75f}, 0, 2, {8, 3, 15, 15}},
        {"sprite radius", {30.5f, 20.5f}, 4, 0, {26, 16, 9, 9}},
        {"cut to the target", {-30, -10, 70, 30}, 0, 2, {0, 0, 64, 33}},
        {"outside", {100, 100, 120, 130}, 0, 2, {}},
    };
    for (const Row& row : rows) {
        ScreenBox box(kTarget);
        box.AddPoints(row.xy.data(), row.xy.size() / 2, 2, 2, ortho.data(), kTarget, row.radius);
        EXPECT_EQ(box.Rect(row.margin), row.expected) << row.name;
        // A box that misses the target is empty, which must stay distinct from the whole target
        // given for uncertain points.
        EXPECT_FALSE(box.Whole()) << row.name;
    }
}

TEST(ScreenBoxPlacement, TheViewportPlacesTheBoxAndAStrideSkipsOtherAttributes) {
    // x, y, s, t per vertex: the quad's corners in a 128 x 96 space shown over a 32 x 24 viewport
    // at (16, 8).
    const std::vector<float> vertices = {0, 0, 0, 0, 64, 0, 1, 0, 0, 48, 0, 1, 64, 48, 1, 1};
    const auto ortho = Ortho(128, 96);
    ScreenBox box(kTarget);
    box.AddPoints(vertices.data(), 4, 4, 2, ortho.data(), PixelRect{16, 8, 32, 24});
    // x = 64 is the middle of the 128 wide space, so it lands at 16 + 16 = 32, and y = 48 lands at
    // 8 + 12 = 20. Each far edge includes its own pixel, hence 17 x 13.
    EXPECT_EQ(box.Rect(0), (PixelRect{16, 8, 17, 13}));
}

TEST(ScreenBoxPlacement, UncertainPointsGiveTheWholeTargetAndNothingGivesNothing) {
    const auto view = Perspective(64.0f / 48.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<float> xyz;
    };
    // Each row starts with a point well in view, so it is the second one alone that must turn the
    // box into the whole target.
    const Row rows[] = {
        {"behind the eye", {0, 0, -10, 1, 1, 5}},
        {"on the eye plane", {0, 0, -10, 1, 1, 0}},
        {"not a number", {0, 0, -10, nan, 1, -5}},
    };
    for (const Row& row : rows) {
        ScreenBox box(kTarget);
        box.AddPoints(row.xyz.data(), row.xyz.size() / 3, 3, 3, view.data(), kTarget);
        EXPECT_TRUE(box.Whole()) << row.name;
        EXPECT_EQ(box.Rect(), kTarget) << row.name;
    }
    ScreenBox nothing(kTarget);
    EXPECT_TRUE(nothing.Empty());
    // The default margin must not grow an empty box into a visible one.
    EXPECT_TRUE(nothing.Rect().Empty());
    nothing.AddRect(PixelRect{3, 4, 5, 6});
    EXPECT_EQ(nothing.Rect(0), (PixelRect{3, 4, 5, 6})) << "a rectangle stands as it is";
}

class ScreenBoxRaster : public GlTest {};

// Triangles drawn through the same matrices hit no pixel outside their box (margin 0), and the
// box is not much larger than what they hit.
TEST_F(ScreenBoxRaster, NoDrawnPixelFallsOutsideTheBox) {
    const auto program = BenchProgram("uniform mat4 clipEyeMatrix;\nattribute vec4 in_Position;\n"
                                      "void main() { gl_Position = clipEyeMatrix * in_Position; }\n",
                                      "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(program->IsLinked());
    const auto ortho = Ortho(64, 48);
    const auto view = Perspective(64.0f / 48.0f);
    struct Row {
        const char* name;
        const std::array<float, 16>* matrix;
        std::vector<float> xyz;
        bool fat; // a sliver's sharp tips hit no pixel centre, so only a fat triangle fills its box
    };
    // The perspective rows give each triangle different w values, so the box must divide per
    // vertex: (-3, -2, -4) has w = 4 and lands at pixel (14, 12). The wide one has two corners off
    // the target, so its box is also cut.
    const Row rows[] = {
        {"flat thin sliver", &ortho, {3.2f, 4.7f, 0, 40.6f, 5.1f, 0, 22.9f, 6.9f, 0}, false},
        {"flat fractions", &ortho, {10.5f, 10.5f, 0, 30.49f, 12.2f, 0, 17.7f, 33.51f, 0}, true},
        {"perspective tilt", &view, {-3, -2, -4, 2, -1, -9, 0.5f, 3, -6}, true},
        {"perspective wide", &view, {-8, -6, -5, 8, -6, -5, 0, 6, -20}, true},
    };
    BenchTarget target(kTarget.width, kTarget.height);
    for (const Row& row : rows) {
        target.Bind();
        // Alpha starts at 0 and the shader writes 1, so alpha alone tells which pixels were hit.
        target.Clear(0, 0, 0, 0);
        glUseProgram(program->Id());
        glUniformMatrix4fv(glGetUniformLocation(program->Id(), "clipEyeMatrix"), 1, GL_FALSE,
                           row.matrix->data());
        // With no buffer bound, the pointer below is read as an address in client memory, not as
        // an offset into a buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, row.xyz.data());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        target.Unbind();

        const auto image = target.Read();
        PixelRect drawn;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y)[3] != 0)
                    drawn = drawn.Union(PixelRect{x, y, 1, 1});
        // A triangle that hit nothing would prove nothing about its box.
        ASSERT_FALSE(drawn.Empty()) << row.name;
        ScreenBox box(kTarget);
        box.AddPoints(row.xyz.data(), 3, 3, 3, row.matrix->data(), kTarget);
        const PixelRect rect = box.Rect(0);
        EXPECT_TRUE(rect.Contains(drawn)) << row.name;
        if (row.fat) {
            // A pixel is hit only when its centre is covered, while the box takes in pixels merely
            // touched, so it may be one pixel larger at each end.
            EXPECT_LE(rect.width, drawn.width + 2) << row.name;
            EXPECT_LE(rect.height, drawn.height + 2) << row.name;
        }
    }
}

} // namespace
