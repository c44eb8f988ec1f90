// A pane's GL drawing in a real pane widget on llvmpipe: the canvas placed in the view texture, the
// controls layer kept and restored, the present into the widget, the rubber band and the border,
// and the view buffers' life. Pictures of failed checks are saved beside the test's output.
// GLEW only here; the widget side is PaneHarness.

#include <GL/glew.h>

#include <viewer/CanvasDrawing.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/ViewBuffers.h>

#include "CompositionTestKit.h"
#include "PaneHarness.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <common/gl/OxelRenderContext.h>

#include <glaro/Glaro.h>
#include <glaro/gl/KtTexture.h>

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using PanelState = oxel::project::PanelRenderState;
using apptest::PaneHarness;

// Draws a canvas of known pixels through the pane's GL steps and compares the result by pixel
// value. MakeCanvas uploads the pixels in the view model's context; DrawCanvas, DrawControls and
// the present steps then run in the pane's context, which sees the same textures but has
// framebuffers of its own. The viewport size is set before a canvas is drawn, because the view
// texture takes its size from it. GL pictures count rows from the bottom while QImage counts from
// the top. The border is the exception: it is painted with QPainter into plain images.
struct Rgba {
    int r, g, b, a;
};

// Pixels bottom row first, four bytes each.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    // Whole rows of width pixels come first, at four bytes a pixel, so (5, 2) in a picture 1000
    // wide starts at byte 8020. Both coordinates must lie inside the picture.
    Rgba At(int x, int y) const {
        const unsigned char* p = &bytes[std::size_t(4 * (y * width + x))];
        return {p[0], p[1], p[2], p[3]};
    }
    // The first image only borrows the byte vector; mirrored() returns a new one with its own
    // pixels, so the result may outlive the Picture. It also puts the top row first, as QImage
    // expects.
    QImage Image() const {
        QImage image(bytes.data(), width, height, QImage::Format_RGBA8888);
        return image.mirrored();
    }
};

// A context that sees the texture must be current. Four-byte pixels fit GL's default row
// alignment, so the rows arrive without padding, whatever the width.
Picture ReadTexture(const kcore::gl::KtTexture& texture) {
    Picture p{texture.Width(), texture.Height(), {}};
    p.bytes.resize(std::size_t(4 * p.width * p.height));
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tolerance = 2) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") instead of (" << want.r
           << ", " << want.g << ", " << want.b << ", " << want.a << ")";
}

// A grey of 0.3 in bytes, rounded up from 76.5, with alpha 0: the view texture stays transparent
// outside the canvas, and only presenting it makes the grey opaque.
const Rgba kGreyClear{77, 77, 77, 0};
const Rgba kCanvasColour{200, 40, 10, 255};

class CanvasDrawingTest : public ::testing::Test, public ShotFixture {
protected:
    CanvasDrawingTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
    }

    // A view of that size whose canvas is filled with one colour, or with the pixels given.
    void MakeCanvas(int w, int h, const std::vector<unsigned char>& pixels = {}) {
        viewModel->CreateView(unsigned(w), unsigned(h), 2);
        std::vector<unsigned char> fill = pixels;
        if (fill.empty())
            for (int i = 0; i < w * h; ++i)
                fill.insert(fill.end(), {200, 40, 10, 255});
        // The raw GL calls below act on whichever context is current, so the view model's own is
        // chosen first.
        viewModel->RenderContext()->MakeCurrent();
        glBindTexture(GL_TEXTURE_2D, viewModel->View()->Canvas()->Texture()->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Waits for the upload to complete, since the pane reads the texture from another context
        // and GL does not order the commands of two contexts.
        glFinish();
    }
    const kcore::gl::KtShaderProgramTable& Shaders() const {
        return *viewModel->Document()->GetGlaro()->Shaders();
    }
    // The pane's view texture after DrawCanvas at the view state's placement.
    Picture CanvasInPane(int w, int h) {
        viewModel->SetViewportSize(w, h);
        Picture picture;
        pane.Draw([&](unsigned fbo) {
            ResetGLState(2);
            DrawCanvas(w, h, *viewModel->ViewBuffers(), *viewModel, fbo);
            picture = ReadTexture(*viewModel->ViewBuffers()->ViewTexture());
        });
        return picture;
    }

    // Members are destroyed in reverse order, so the pane goes before the view model, except where
    // a test resets the view model itself.
    std::shared_ptr<CompositionViewModel> viewModel;
    PaneHarness pane{1000, 600};
};

TEST_F(CanvasDrawingTest, TheCanvasIsPlacedByZoomPixelAspectAndPan) {
    MakeCanvas(1920, 1080);
    PanelState::State& state = viewModel->ViewState();
    // At half size the canvas is 960 x 540 and is centred: (1000 - 960) / 2 = 20 and (600 - 540) /
    // 2 = 30. The points below lie just inside and just outside each edge.
    state.textureScale = 0.5;
    Picture p = CanvasInPane(1000, 600);
    // Covers x 20 to 980 and y 30 to 570; the grey around it is transparent.
    const struct {
        int x, y;
        bool inside;
    } halfSize[] = {{21, 300, true}, {18, 300, false}, {978, 300, true}, {982, 300, false},
                    {500, 31, true}, {500, 28, false}, {500, 568, true}, {500, 572, false}};
    for (const auto& c : halfSize)
        EXPECT_TRUE(Near(p.At(c.x, c.y), c.inside ? kCanvasColour : kGreyClear)) << c.x << ", " << c.y;

    // The width doubles to 1920 and spills over both sides of the pane; the height stays 540, so
    // the strip below y = 30 is still grey.
    shot->Settings().SetPixelAspectRatio(project::PAR_Anamorphic2to1);
    p = CanvasInPane(1000, 600);
    EXPECT_TRUE(Near(p.At(1, 300), kCanvasColour)) << "twice as wide: the whole pane width";
    EXPECT_TRUE(Near(p.At(998, 300), kCanvasColour));
    EXPECT_TRUE(Near(p.At(500, 28), kGreyClear));

    shot->Settings().SetPixelAspectRatio(project::PAR_Square);
    // The pan counts in pane pixels and moves the canvas to x 30 to 990 and y 50 to 590. Positive
    // y goes up, as in GL.
    state.texturePosition = {10, 20};
    p = CanvasInPane(1000, 600);
    EXPECT_TRUE(Near(p.At(988, 300), kCanvasColour)) << "ten pixels right";
    EXPECT_TRUE(Near(p.At(25, 300), kGreyClear));
    EXPECT_TRUE(Near(p.At(500, 588), kCanvasColour)) << "twenty pixels up";
    EXPECT_TRUE(Near(p.At(500, 45), kGreyClear));
    if (HasFailure())
        PaneHarness::Save(p.Image(), "canvas-placement");
}

TEST_F(CanvasDrawingTest, ZoomedInPixelsStaySharpAndTheCanvasKeepsLinearFiltering) {
    // A 2 x 2 checker, zoomed ten times into a 40 x 40 pane: nearest filtering keeps each texel's
    // colour up to the texel boundary in the middle of the pane.
    const std::vector<unsigned char> checker = {255, 255, 255, 255, 0,   0,   0,   255,
                                                0,   0,   0,   255, 255, 255, 255, 255};
    MakeCanvas(2, 2, checker);
    viewModel->ViewState().textureScale = 10.0;
    Picture p = CanvasInPane(40, 40);
    // The canvas covers 10 to 30 both ways, so the texels meet at 20. Pixels 19 and 20 touch that
    // boundary, where linear filtering would blend black and white into grey.
    EXPECT_TRUE(Near(p.At(19, 10), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(p.At(20, 10), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(p.At(19, 29), {0, 0, 0, 255}));

    // Filter settings belong to the texture object, not to one draw, so the nearest filtering used
    // for the zoomed picture must not stay on the canvas.
    GLint mag = 0, min = 0;
    viewModel->RenderContext()->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, viewModel->View()->Canvas()->Texture()->Id());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_EQ(min, GL_LINEAR);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CanvasDrawingTest, TheControlsLayerIsRestoredAndPresentedOpaque) {
    MakeCanvas(1920, 1080);
    viewModel->ViewState().textureScale = 0.5;
    viewModel->SetViewportSize(1000, 600);
    ViewBuffers& buffers = *viewModel->ViewBuffers();
    Picture withControls;
    Picture restored;
    pane.Draw([&](unsigned fbo) {
        ResetGLState(2);
        DrawCanvas(1000, 600, buffers, *viewModel, fbo);
        // The controls: one green square in the middle of the pane.
        DrawControls(
            [] {
                // The scissor confines the clear to x 480 to 519 and y 280 to 319. It is switched
                // off again, or later drawing would be cut to the square.
                glEnable(GL_SCISSOR_TEST);
                glScissor(480, 280, 40, 40);
                glClearColor(0, 1, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            },
            1000, 600, buffers, Shaders(), fbo);
        withControls = ReadTexture(*buffers.ViewTexture());
        // A repaint with nothing changed draws the canvas again, then puts the finished picture back.
        DrawCanvas(1000, 600, buffers, *viewModel, fbo);
        // DrawCanvas has just painted over the green square in the view texture; only the kept
        // layer can bring it back.
        RestoreControlsLayer(1000, 600, buffers, fbo);
        restored = ReadTexture(*buffers.ViewTexture());
    });
    EXPECT_TRUE(Near(withControls.At(500, 300), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(withControls.At(300, 300), kCanvasColour));
    EXPECT_TRUE(withControls.bytes == restored.bytes) << "byte for byte";

    const QImage shown = pane.Present([&](unsigned fbo) {
        glViewport(0, 0, 1000, 600);
        // What the painter may have left on.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ResetGLState(2);
        RestoreControlsLayer(1000, 600, buffers, fbo);
        glViewport(0, 0, 1000, 600);
        PresentView(1000, 600, buffers, Shaders(), fbo);
    });
    ASSERT_EQ(shown.size(), QSize(1000, 600));
    // No row is turned over here, because each sample keeps its colour when mirrored: row 300
    // becomes row 299, still inside the same square.
    const auto rgba = [&](int x, int y) {
        const QRgb c = shown.pixel(x, y);
        return Rgba{qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
    };
    EXPECT_TRUE(Near(rgba(5, 5), {77, 77, 77, 255})) << "the grey stays opaque";
    EXPECT_TRUE(Near(rgba(300, 300), kCanvasColour));
    EXPECT_TRUE(Near(rgba(500, 300), {0, 255, 0, 255}));
    if (HasFailure())
        PaneHarness::Save(shown, "presented");
}

TEST_F(CanvasDrawingTest, TheCanvasDrawnStraightIntoThePaneShowsWhatTheViewTextureShows) {
    // Every byte differs from its neighbours, so a shifted, resampled or blended pixel shows; the
    // alpha is below 255 where it matters, so an unmasked alpha shows too.
    const auto pattern = [](int w, int h) {
        // The casts wrap at 256: pixel 7 has red 259 - 256 = 3, green 82, blue 716 - 512 = 204 and
        // alpha 71. Alpha stays within 64 to 191, so the canvas is never opaque by itself.
        std::vector<unsigned char> pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), {(unsigned char)(i * 37), (unsigned char)(i * 11 + 5),
                                         (unsigned char)(i * 101 + 9), (unsigned char)(64 + i % 128)});
        return pixels;
    };
    // On screen the cases give 960 x 540 inside 1000 x 600, 300 x 200 inside 400 x 300, a canvas
    // 1280 wide over a pane of 500, and one that overflows its pane both ways.
    const struct {
        const char* name;
        int canvasW, canvasH;
        double zoom;
        float panX, panY;
        project::PAR aspect;
        int paneW, paneH;
    } cases[] = {
        {"fit-half", 1920, 1080, 0.5, 0, 0, project::PAR_Square, 1000, 600},
        {"zoomed-in", 30, 20, 10.0, 0, 0, project::PAR_Square, 400, 300},
        {"panned-anamorphic", 640, 360, 1.0, 13, -7, project::PAR_Anamorphic2to1, 500, 400},
        {"odd-zoom-larger-than-pane", 800, 600, 0.77, -40, 25, project::PAR_PAL, 320, 240},
    };
    for (const auto& c : cases) {
        shot->Settings().SetPixelAspectRatio(c.aspect);
        MakeCanvas(c.canvasW, c.canvasH, pattern(c.canvasW, c.canvasH));
        viewModel->ViewState().textureScale = c.zoom;
        viewModel->ViewState().texturePosition = {c.panX, c.panY};
        viewModel->SetViewportSize(c.paneW, c.paneH);
        PaneHarness shownPane(c.paneW, c.paneH);
        const auto paint = [&](bool straight) {
            return shownPane.Present([&](unsigned fbo) {
                // What the painter may have left: blending on, another viewport.
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // A path that relied on the viewport it was given would draw into a 7 x 7 corner.
                glViewport(0, 0, 7, 7);
                ResetGLState(2);
                // Both paths start from the same disturbed state, so a difference between the
                // pictures comes from the path taken.
                if (straight) {
                    PresentCanvas(c.paneW, c.paneH, *viewModel, fbo);
                } else {
                    DrawCanvas(c.paneW, c.paneH, *viewModel->ViewBuffers(), *viewModel, fbo);
                    PresentView(c.paneW, c.paneH, *viewModel->ViewBuffers(), Shaders(), fbo);
                }
            });
        };
        const QImage throughTexture = paint(false);
        const QImage straight = paint(true);
        ASSERT_EQ(straight.size(), QSize(c.paneW, c.paneH)) << c.name;
        // The pane's centre lies on the canvas in each case, where the source alpha is below 255,
        // so 255 here shows that the canvas alpha did not reach the pane.
        EXPECT_EQ(qAlpha(straight.pixel(c.paneW / 2, c.paneH / 2)), 255) << c.name;
        EXPECT_TRUE(straight == throughTexture) << c.name << ": not pixel for pixel";
        if (straight != throughTexture) {
            PaneHarness::Save(throughTexture, (std::string(c.name) + "-through-texture").c_str());
            PaneHarness::Save(straight, (std::string(c.name) + "-straight").c_str());
        }
    }
}

TEST_F(CanvasDrawingTest, TheRubberBandIsBlendedOnPixelCentres) {
    PaneHarness band(200, 100);
    const QImage shown = band.Present([&](unsigned fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, 200, 100);
        glClearColor(77 / 255.0f, 77 / 255.0f, 77 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The rectangle is given from the top of the pane: y 10 to 30 becomes GL rows 90 down to
        // 70.
        DrawRubberBand(200, 100, Shaders(), QRectF(QPointF(10, 10), QPointF(50, 30)),
                       QColor(255, 255, 255, 255), QColor(255, 255, 255, 64));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    });
    // GL rows count from the bottom of the 100 rows.
    const auto grey = [&](int glX, int glY) { return qRed(shown.pixel(glX, 99 - glY)); };
    // Fill alpha 64 over 77 gives 77 + 178 * 64 / 255 = 121 in whole numbers.
    EXPECT_NEAR(grey(30, 80), 77 + (255 - 77) * 64 / 255, 2) << "the fill over grey";
    EXPECT_NEAR(grey(10, 80), 255, 2) << "the left outline runs through pixel centre 10.5";
    EXPECT_NEAR(grey(30, 90), 255, 2) << "the top outline through 90.5";
    EXPECT_NEAR(grey(30, 70), 255, 2);
    EXPECT_NEAR(grey(5, 80), 77, 2);
    if (HasFailure())
        PaneHarness::Save(shown, "rubber-band");
}

TEST_F(CanvasDrawingTest, TheBorderFramesThePaneEdgesExactly) {
    for (bool active : {true, false}) {
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        DrawPaneBorder(painter, QRectF(0, 0, 100, 50), active);
        painter.end();
        const QRgb edge = active ? qRgb(64, 128, 255) : qRgb(64, 64, 64);
        // The frame is one pixel wide and stays inside the rectangle: its last column is 99 and
        // its last row 49. The second list holds pixels just inside it, and one in the middle.
        for (const QPoint& p :
             {QPoint(0, 0), QPoint(50, 0), QPoint(50, 49), QPoint(0, 25), QPoint(99, 25), QPoint(99, 49)})
            EXPECT_EQ(image.pixel(p), edge) << p.x() << ", " << p.y();
        for (const QPoint& p : {QPoint(1, 1), QPoint(50, 48), QPoint(98, 25), QPoint(50, 25)})
            EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << ", " << p.y();
    }
    QImage untouched(10, 10, QImage::Format_RGB32);
    untouched.fill(Qt::black);
    QPainter painter(&untouched);
    DrawPaneBorder(painter, QRectF(), true);
    painter.end();
    EXPECT_EQ(untouched.pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(CanvasDrawingTest, ViewBuffersKeepTheirFramebuffersAcrossAResize) {
    ViewBuffers& buffers = *viewModel->ViewBuffers();
    EXPECT_EQ(buffers.Width(), 100);
    EXPECT_EQ(buffers.Height(), 100);
    unsigned resolve = 0, multisample = 0;
    pane.Draw([&](unsigned fbo) {
        DrawCanvas(100, 100, buffers, *viewModel, fbo);
        DrawControls(nullptr, 100, 100, buffers, Shaders(), fbo);
        resolve = buffers.ResolveFramebuffer();
        multisample = buffers.MultisampleFramebuffer();
    });
    EXPECT_NE(resolve, 0u);
    EXPECT_NE(multisample, resolve);
    const auto oldTexture = buffers.ViewTexture();

    // The resize has to give a new texture and a renderbuffer 300 wide, yet keep the framebuffer
    // objects themselves.
    viewModel->SetViewportSize(300, 200);
    EXPECT_EQ(buffers.ViewTexture()->Width(), 300);
    EXPECT_EQ(buffers.ViewTexture()->Height(), 200);
    EXPECT_NE(buffers.ViewTexture(), oldTexture);
    EXPECT_NE(buffers.MultisampleBuffer(), 0u);
    GLint samples = 0, width = 0, most = 0;
    // Renderbuffers, unlike framebuffers, can be shared between contexts, so the view model's
    // context can query this one.
    viewModel->RenderContext()->MakeCurrent();
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers.MultisampleBuffer());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // As many samples as the driver has, up to four (softpipe has fewer): a buffer the driver
    // refused would have no storage, and the pane would draw nothing.
    EXPECT_EQ(samples, std::min(ViewBuffers::kSamples, most));
    EXPECT_EQ(width, 300);
    // glIsFramebuffer answers for the current context, so the question is put inside the pane's.
    pane.Draw([&](unsigned) {
        EXPECT_EQ(buffers.ResolveFramebuffer(), resolve);
        EXPECT_EQ(buffers.MultisampleFramebuffer(), multisample);
        EXPECT_TRUE(glIsFramebuffer(resolve));
        EXPECT_TRUE(glIsFramebuffer(multisample));
    });

    // Gone with the view model, without a GL error in either context.
    while (glGetError() != GL_NO_ERROR) {
    }
    // resolve and multisample are plain numbers and remain usable for the query below; buffers
    // must not be used after this.
    viewModel.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    pane.Draw([&](unsigned) {
        EXPECT_FALSE(glIsFramebuffer(resolve)) << "deleted in the pane's context";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    });
}

TEST_F(CanvasDrawingTest, AClosedPaneTakesItsFramebuffersWithIt) {
    ViewBuffers& buffers = *viewModel->ViewBuffers();
    // Held by pointer so that the pane can end in the middle of the test, while the view model
    // lives on.
    auto shortLived = std::make_unique<PaneHarness>(64, 64);
    shortLived->Draw([&](unsigned fbo) { DrawCanvas(64, 64, buffers, *viewModel, fbo); });
    shortLived.reset();
    // The next pane gets framebuffers of its own, and the view model goes without a GL error.
    pane.Draw([&](unsigned fbo) {
        // The earlier framebuffers went with their context, so this draw needs new ones; the first
        // pane's names mean nothing here.
        DrawCanvas(64, 64, buffers, *viewModel, fbo);
        EXPECT_NE(buffers.ResolveFramebuffer(), 0u);
        EXPECT_TRUE(glIsFramebuffer(buffers.ResolveFramebuffer()));
    });
    // Empties the error queue, so that an error found after the reset comes from the reset.
    while (glGetError() != GL_NO_ERROR) {
    }
    viewModel.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
