// The controls' drawing kit and hit tests: the palette and styles, the plane geometry, and the two
// batches drawn into a real 64 x 64 pane on llvmpipe, read back with a tolerance on the interior
// of fills and on line centres, and the GL state each draw leaves behind. GLEW only here; the
// widget side is PaneHarness.

#include <GL/glew.h>

#include <viewer/CompositionViewModel.h>
#include <viewer/ControlDrawing.h>
#include <viewer/HitTests.h>

#include "CompositionTestKit.h"
#include "PaneHarness.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtTexture.h>
#include <kcore/matl/MatrixLibrary.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using apptest::PaneHarness;
using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint2_32f;

// Reduces the comparison to a bool for EXPECT_TRUE, so a failure names the expression and not the
// colour values.
bool SameColour(const KtColorRGBA_32f& a, const KtColorRGBA_32f& b) {
    return a == b;
}

TEST(ControlStyles, PaletteAndPresets) {
    // Highlight and AxisZLight hold the same value, so a change to one that should keep them alike
    // has to be made to both.
    const struct {
        KtColorRGBA_32f colour;
        KtColorRGBA_32f expected;
    } palette[] = {{ControlPalette::White, {1, 1, 1, 1}},
                   {ControlPalette::AxisX, {1, 0, 0, 1}},
                   {ControlPalette::AxisY, {0, 1, 0, 1}},
                   {ControlPalette::AxisZ, {0, 0, 1, 1}},
                   {ControlPalette::Highlight, {0.25f, 0.5f, 1, 1}},
                   {ControlPalette::TranslucentWhite, {1, 1, 1, 0.75f}},
                   {ControlPalette::AxisXLight, {1, 0.5f, 0.5f, 1}},
                   {ControlPalette::AxisYLight, {0.5f, 1, 0.5f, 1}},
                   {ControlPalette::AxisZLight, {0.25f, 0.5f, 1, 1}}};
    for (const auto& c : palette)
        EXPECT_TRUE(SameColour(c.colour, c.expected));

    // The defaults: width 1.5, fully transparent black, and primitive 2, which is GL_LINE_LOOP.
    // The colour has to be set before such a line shows.
    const LineStyle plain;
    EXPECT_EQ(plain.width, 1.5f);
    EXPECT_TRUE(SameColour(plain.colour, {0, 0, 0, 0}));
    EXPECT_EQ(plain.primitive, 2);
    EXPECT_TRUE(plain.smoothing);
    const LineStyle spelled(2.0f, 0.1f, 0.2f, 0.3f, 0.4f, 3, false);
    EXPECT_TRUE(SameColour(spelled.colour, {0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(spelled.primitive, 3);
    EXPECT_FALSE(spelled.smoothing);

    // The presets fix colour and width and take the rest from the caller. The arguments 1
    // (GL_LINES) and false differ from the defaults 2 and true, so a preset that ignored them
    // would fail.
    const struct {
        LineStyle style;
        KtColorRGBA_32f colour;
    } lines[] = {{HighlightLine(1, false), ControlPalette::Highlight},
                 {TranslucentWhiteLine(1, false), ControlPalette::TranslucentWhite},
                 {WhiteLine(1, false), ControlPalette::White},
                 {AxisZLightLine(1, false), ControlPalette::AxisZLight},
                 {AxisYLightLine(1, false), ControlPalette::AxisYLight},
                 {AxisXLightLine(1, false), ControlPalette::AxisXLight},
                 {SearchAreaLineStyle(1, false), {0.5f, 1, 0.5f, 1}},
                 {FeatureAreaLineStyle(1, false), {1, 0.5f, 0.5f, 1}}};
    for (const auto& c : lines) {
        EXPECT_EQ(c.style.width, 1.5f);
        EXPECT_TRUE(SameColour(c.style.colour, c.colour));
        EXPECT_EQ(c.style.primitive, 1);
        EXPECT_FALSE(c.style.smoothing);
    }
    // A fill style has no width or smoothing. The 9 is GL_POLYGON, passed through unchanged.
    const struct {
        FillStyle style;
        KtColorRGBA_32f colour;
    } fills[] = {{WhiteFill(9), ControlPalette::White},
                 {AxisZFill(9), ControlPalette::AxisZ},
                 {AxisXFill(9), ControlPalette::AxisX},
                 {AxisYFill(9), ControlPalette::AxisY},
                 {HighlightFill(9), ControlPalette::Highlight},
                 {TranslucentWhiteFill(9), ControlPalette::TranslucentWhite},
                 {AxisZLightFill(9), ControlPalette::AxisZLight},
                 {AxisXLightFill(9), ControlPalette::AxisXLight},
                 {AxisYLightFill(9), ControlPalette::AxisYLight}};
    for (const auto& c : fills) {
        EXPECT_TRUE(SameColour(c.style.colour, c.colour));
        EXPECT_EQ(c.style.primitive, 9);
    }
}

TEST(ControlHitTests, SidesQuadsAndCircles) {
    const KtPoint2_32f a(0, 0), b(10, 0);
    // Going from a to b along x, 1 is the side of greater y and 2 the other. A point within a
    // small tolerance, such as y = 0.00005, counts as on the line, and the line is endless: (20,
    // 0) lies beyond b and still gives 0.
    const struct {
        KtPoint2_32f p;
        int side;
    } sides[] = {{{5, 1}, 1}, {{5, -1}, 2}, {{5, 0}, 0}, {{5, 0.00005f}, 0}, {{20, 0}, 0}};
    for (const auto& c : sides)
        EXPECT_EQ(SideOfLine(c.p, a, b), c.side) << c.p.x << ", " << c.p.y;

    // The same square in both windings: the test must not depend on the direction in which the
    // corners run. Edges and corners count as inside, as (10, 5) and (0, 0) show.
    const KtPoint2_32f counter[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const KtPoint2_32f clockwise[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // A repeated corner makes the quad degenerate, and it then holds no point: (8, 2) lies within
    // the triangle's outline and is refused all the same. Callers need four distinct corners.
    const KtPoint2_32f triangle[4] = {{0, 0}, {10, 0}, {10, 10}, {10, 10}};
    const KtPoint2_32f collapsed[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    const struct {
        const KtPoint2_32f* quad;
        int x, y;
        bool inside;
    } quads[] = {{counter, 5, 5, true},     {counter, 10, 5, true},  {counter, 0, 0, true},
                 {counter, 11, 5, false},   {counter, 5, -1, false}, {clockwise, 5, 5, true},
                 {clockwise, 12, 5, false}, {triangle, 8, 2, false}, {collapsed, 3, 3, false},
                 {collapsed, 0, 0, false}};
    for (const auto& c : quads)
        EXPECT_EQ(IsInsideQuad(c.x, c.y, c.quad), c.inside) << c.x << ", " << c.y;

    // The last argument is the radius squared. (2, 2) gives 4 + 4 = 8, below 9, and is inside; (3,
    // 0) gives exactly 9 and is not.
    EXPECT_TRUE(IsInsideCircle({2, 2}, {0, 0}, 9));
    EXPECT_FALSE(IsInsideCircle({3, 0}, {0, 0}, 9)) << "exactly on the radius is outside";
    // Here the last argument is the full side, so 4 reaches 2 each way from the centre: (2, 2) is
    // the corner and belongs, 2.5 does not.
    EXPECT_TRUE(IsInsideSquare({2, 2}, {0, 0}, 4)) << "edges belong to the square";
    EXPECT_FALSE(IsInsideSquare({2.5f, 0}, {0, 0}, 4));
    EXPECT_EQ(SquareAround({10, 20}, 4), QRectF(8, 18, 4, 4));

    const float quarter = float(M_PI / 2);
    // The arguments are the centre, the starting arm and the ending arm. Turning from x towards y
    // is positive, and swapping the arms changes the sign.
    EXPECT_NEAR(SignedAngle({0, 0}, {1, 0}, {0, 1}), quarter, 1e-6);
    EXPECT_NEAR(SignedAngle({0, 0}, {0, 1}, {1, 0}), -quarter, 1e-6);
    // An arm of no length has no direction; the answer is then 0 and not NaN.
    EXPECT_EQ(SignedAngle({0, 0}, {0, 0}, {1, 0}), 0.0f);
    // The arms lie just either side of the negative x axis, at about pi and -pi. The plain
    // difference is about -2 pi although they nearly coincide, so a caller adding up small turns
    // has to handle that jump.
    EXPECT_NEAR(SignedAngle({0, 0}, {-1, 0.001f}, {-1, -0.001f}), -2 * M_PI, 0.01) << "not wrapped";
    EXPECT_EQ(kcore::matl::Abs(-2.5f), 2.5f);
    EXPECT_EQ(kcore::matl::Abs(3.0f), 3.0f);
}

TEST(ControlHitTests, LinesAgainstRectanglesAndEachOther) {
    QPointF hit;
    // The segment crosses the rectangle at x = 5 and x = 15, but one point is reported, chosen by
    // the order in which the edges are tried and not by distance from the start.
    EXPECT_TRUE(IntersectLineRect(QLineF(0, 5, 20, 5), QRectF(5, 0, 10, 10), hit));
    EXPECT_EQ(hit, QPointF(15, 5)) << "the right edge comes before the left";
    EXPECT_FALSE(IntersectLineRect(QLineF(6, 5, 9, 5), QRectF(5, 0, 10, 10), hit)) << "wholly inside";
    // A miss resets the point to the origin, so a caller must go by the returned bool: (0, 0) can
    // also be a real crossing.
    EXPECT_EQ(hit, QPointF(0, 0));
    EXPECT_TRUE(IntersectLineRect(QLineF(7, -5, 7, 5), QRectF(5, 0, 10, 10), hit));
    EXPECT_EQ(hit, QPointF(7, 0));

    EXPECT_TRUE(IntersectLines(QLineF(0, 0, 10, 10), QLineF(0, 10, 10, 0), hit));
    EXPECT_EQ(hit, QPointF(5, 5));
    // The endless lines would cross at (5, 5), but the first segment stops at (1, 1).
    EXPECT_FALSE(IntersectLines(QLineF(0, 0, 1, 1), QLineF(0, 10, 10, 0), hit))
        << "would meet beyond the end";
    EXPECT_EQ(hit, QPointF(0, 0));
}

class DrawingKitTest : public ::testing::Test, public ShotFixture {
protected:
    DrawingKitTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        // Matches the 64 x 64 pane, so a vertex at (16, 16) lands on pixel (16, 16) and the tests
        // can give both in the same numbers.
        viewModel->SetViewportSize(64, 64);
    }

    struct Pixel {
        int r, g, b, a;
    };
    // The pane's pixels, bottom row first.
    std::vector<unsigned char> Read() {
        std::vector<unsigned char> bytes(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }
    // Rows start at the bottom, so y grows upwards as it does for the vertices. Pixel (32, 32)
    // starts at byte 4 * (32 * 64 + 32) = 8320.
    static Pixel At(const std::vector<unsigned char>& bytes, int x, int y) {
        const unsigned char* p = &bytes[std::size_t(4 * (y * 64 + x))];
        return {p[0], p[1], p[2], p[3]};
    }
    // Allows a difference of 2 in each channel for the renderer's rounding. The failure text gives
    // the pixel found.
    static ::testing::AssertionResult Near(const Pixel& got, const Pixel& want) {
        if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2 &&
            std::abs(got.a - want.a) <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ")";
    }
    // Has to come after the expectations, since it saves only if one has already failed. The image
    // is mirrored because QImage starts with the top row and the bytes start with the bottom one.
    void SaveOnFailure(const std::vector<unsigned char>& bytes, const char* name) {
        if (HasFailure())
            PaneHarness::Save(QImage(bytes.data(), 64, 64, QImage::Format_RGBA8888).mirrored(), name);
    }
    // Transparent black, so an untouched pixel reads (0, 0, 0, 0) and differs even from opaque
    // black.
    static void Clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // What every kit draw must leave as it found it.
    ::testing::AssertionResult StateIsClean() {
        // The starting values are ones that would be reported as wrong, so a query that fails to
        // write its result is not mistaken for a clean state.
        GLint program = -1, texture = -1;
        GLfloat width = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetFloatv(GL_LINE_WIDTH, &width);
        QStringList wrong;
        if (glIsEnabled(GL_BLEND))
            wrong << "blending on";
        if (glIsEnabled(GL_LINE_SMOOTH))
            wrong << "smoothing on";
        if (glIsEnabled(GL_TEXTURE_2D))
            wrong << "texturing on";
        if (program != 0)
            wrong << "a program current";
        if (texture != 0)
            wrong << "a texture bound";
        if (width != 1.0f)
            wrong << QStringLiteral("line width %1").arg(width);
        for (const GLuint attribute : {0u, 3u, 8u}) {
            GLint enabled = 0;
            glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled)
                wrong << QStringLiteral("attribute %1 enabled").arg(attribute);
        }
        // Comes last so that errors of the queries above are caught too. It also means that a draw
        // which leaves an error pending does not count as clean.
        if (glGetError() != GL_NO_ERROR)
            wrong << "a GL error";
        if (wrong.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong.join(QStringLiteral(", ")).toStdString();
    }

    std::shared_ptr<CompositionViewModel> viewModel;
    PaneHarness pane{64, 64};
};

TEST_F(DrawingKitTest, FillsAndLinesLandOnTheirPixelsAndLeaveTheStateClean) {
    // The callback only collects; the checks run after it. Converting the assertion result to bool
    // keeps the verdict and drops its list of what was wrong.
    std::vector<unsigned char> filled, lined;
    bool cleanAfterFill = false, cleanAfterLines = false;
    pane.Draw([&](unsigned) {
        Clear();
        LineBatch square(viewModel);
        for (const KtPoint2_32f& p :
             {KtPoint2_32f(16, 16), KtPoint2_32f(48, 16), KtPoint2_32f(48, 48), KtPoint2_32f(16, 48)})
            square.AddVertex(p);
        square.DrawFilled(AxisXFill(GL_POLYGON));
        cleanAfterFill = StateIsClean();
        filled = Read();

        Clear();
        LineBatch row(viewModel);
        row.AddSegment({8, 32}, {56, 32});
        LineStyle thin = WhiteLine(GL_LINES, false);
        // The presets have width 1.5. One pixel exactly makes it certain which row the line
        // covers.
        thin.width = 1.0f;
        row.DrawLines(thin);
        cleanAfterLines = StateIsClean();
        lined = Read();
    });
    EXPECT_TRUE(Near(At(filled, 32, 32), {255, 0, 0, 255}));
    // Near the square's upper left corner, so a fill that is smaller or flipped off its place
    // shows, which the centre alone would not tell.
    EXPECT_TRUE(Near(At(filled, 20, 44), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(filled, 8, 8), {0, 0, 0, 0}));
    EXPECT_TRUE(Near(At(filled, 52, 32), {0, 0, 0, 0}));
    EXPECT_TRUE(cleanAfterFill);
    // Unsmoothed lines sit on pixel centres: the row at y 32 and only that one.
    EXPECT_TRUE(Near(At(lined, 32, 32), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(At(lined, 32, 34), {0, 0, 0, 0}));
    EXPECT_TRUE(Near(At(lined, 32, 30), {0, 0, 0, 0}));
    EXPECT_TRUE(cleanAfterLines);
    SaveOnFailure(filled, "kit-filled");
    SaveOnFailure(lined, "kit-lined");
}

TEST_F(DrawingKitTest, AnEmptyBatchTouchesNothingAndASmoothLoopIsDrawn) {
    GLfloat width = 0;
    bool blending = false;
    std::vector<unsigned char> loop;
    bool clean = false;
    pane.Draw([&](unsigned) {
        Clear();
        // Deliberately not the clean values. A kit draw that ran would end with width 1 and
        // blending off, so finding 3 and blending still on proves that the empty batch returned
        // before touching anything.
        glLineWidth(3.0f);
        glEnable(GL_BLEND);
        LineBatch empty(viewModel);
        // Closing a batch without vertices has no first vertex to go back to and must leave it
        // empty.
        empty.CloseLoop();
        empty.DrawLines(WhiteLine(GL_LINE_LOOP, true));
        empty.DrawFilledOutlined(WhiteLine(GL_LINE_LOOP, true), WhiteFill(GL_POLYGON));
        glGetFloatv(GL_LINE_WIDTH, &width);
        blending = glIsEnabled(GL_BLEND);
        // Undoes the test's own settings, so that StateIsClean() further down judges the outline
        // draw alone.
        glDisable(GL_BLEND);
        glLineWidth(1.0f);

        LineBatch outline(viewModel);
        // No CloseLoop() here: with GL_LINE_LOOP, GL itself joins the last vertex (10, 54) to the
        // first (10, 10), and the pixel at (10, 32) lies on that edge.
        for (const KtPoint2_32f& p :
             {KtPoint2_32f(10, 10), KtPoint2_32f(54, 10), KtPoint2_32f(54, 54), KtPoint2_32f(10, 54)})
            outline.AddVertex(p);
        outline.DrawLines(AxisYLightLine(GL_LINE_LOOP, true));
        clean = StateIsClean();
        loop = Read();
    });
    EXPECT_EQ(width, 3.0f);
    EXPECT_TRUE(blending);
    EXPECT_TRUE(clean);
    // The loop's closing edge (54, 54) to (10, 54) is drawn; the inside stays clear.
    EXPECT_GT(At(loop, 32, 54).g, 100);
    EXPECT_GT(At(loop, 10, 32).g, 100) << "the closing edge";
    EXPECT_TRUE(Near(At(loop, 32, 32), {0, 0, 0, 0}));
    SaveOnFailure(loop, "kit-loop");
}

TEST_F(DrawingKitTest, IconsComeOutUpright) {
    // Uploaded as the control manager uploads its icons: ARGB32 as BGRA, top row first, no flip.
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so painting is finished before the
    // pixels are read for the upload.
    QPainter(&icon).fillRect(0, 0, 20, 10, Qt::red);
    std::vector<unsigned char> picture;
    bool clean = false;
    pane.Draw([&](unsigned) {
        // Made and destroyed inside the callback, as both need the GL context. GL_NEAREST keeps
        // the red and blue halves from mixing at their border.
        const kcore::gl::KtTexture texture(GL_TEXTURE_2D, GL_RGBA, 20, 20, GL_BGRA, GL_UNSIGNED_BYTE,
                                           GL_NEAREST, icon.constBits());
        Clear();
        SpriteBatch(20, 20, {32, 32}, viewModel).Draw(texture);
        clean = StateIsClean();
        picture = Read();
    });
    // Centred on (32, 32), the 20 x 20 sprite covers 22 to 42. So y = 38 is in its upper half, 26
    // in its lower half, and 45 is above it.
    EXPECT_TRUE(Near(At(picture, 32, 38), {255, 0, 0, 255})) << "the image's top half above";
    EXPECT_TRUE(Near(At(picture, 32, 26), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(picture, 32, 45), {0, 0, 0, 0}));
    EXPECT_TRUE(clean);
    SaveOnFailure(picture, "kit-icon");
}

TEST_F(DrawingKitTest, AGLErrorThrowsAndStillRestoresTheState) {
    bool thrown = false;
    bool clean = false;
    pane.Draw([&](unsigned) {
        LineBatch lines(viewModel);
        lines.AddSegment({0, 0}, {10, 10});
        // Caught inside the callback, so that the state is read in the same context right after
        // the throw. Width 1.5 and smoothing on give the draw something to restore.
        try {
            // Not a primitive: the draw call fails.
            lines.DrawLines(LineStyle(1.5f, ControlPalette::White, 0x1234, true));
        } catch (const kcore::gl::KtGLexception& e) {
            // The exception carries the GL error code. The code must also have been taken from GL
            // by then, since StateIsClean() fails on a pending error.
            thrown = e.ErrorCode() == GL_INVALID_ENUM;
        }
        clean = StateIsClean();
    });
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(clean);
}

TEST(LineBatches, VerticesLoopsAndRectangleCrossings) {
    // Vertices and crossings need no view model, so null is enough as long as nothing is drawn.
    LineBatch batch(nullptr);
    EXPECT_FALSE(batch.IntersectsRect(QRectF(0, 0, 10, 10)));
    batch.AddVertex({0, 5});
    EXPECT_FALSE(batch.IntersectsRect(QRectF(-10, -10, 100, 100))) << "one vertex makes no piece";
    batch.AddVertex({20, 5});
    // The piece from (0, 5) to (20, 5) passes through the rectangle's sides at x = 5 and x = 15.
    // Only crossing an edge counts, so a handle wholly inside a rectangle has to be found in
    // another way.
    EXPECT_TRUE(batch.IntersectsRect(QRectF(5, 0, 10, 10)));
    EXPECT_FALSE(batch.IntersectsRect(QRectF(-10, -10, 100, 100))) << "wholly inside crosses nothing";
    // Appends a copy of the first vertex, so two vertices become three and the last equals (0, 5).
    // The closing piece is then part of the batch itself, whatever primitive draws it.
    batch.CloseLoop();
    ASSERT_EQ(batch.VertexCount(), 3);
    EXPECT_EQ(batch.Vertex(2), KtPoint2_32f(0, 5));
}

} // namespace
