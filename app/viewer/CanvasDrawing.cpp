// GLEW only: this file includes no Qt GL header.
#include <GL/glew.h>

#include <viewer/CanvasDrawing.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/PaneShaders.h>
#include <viewer/ViewBuffers.h>
#include <viewer/ViewportMapping.h>

#include <glaro/Glaro.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <algorithm>

namespace oxel::ui::viewer {

using kcore::gl::KtShaderProgramTable;

namespace {

// Attribute slots for the vertex arrays below; the shader programs must read position, colour and
// texture coordinates from these same numbers.
constexpr int kPositionAttribute = 0;
constexpr int kColourAttribute = 3;
constexpr int kTexCoordAttribute = 8;
constexpr float kPaneGrey = 77.0f / 255.0f;

KtMatrix44_32f PaneProjection(int w, int h) {
    KtMatrix44_32f p;
    // Maps pane pixels, with the origin at the bottom left, to clip space: (0, 0) goes to (-1, -1)
    // and (w, h) to (1, 1), so in a pane 200 wide x = 100 lands on 0.
    p.Ortho(0.0f, float(w), 0.0f, float(h), 0.0f, 1.0f);
    return p;
}

// Row-major for column vectors in kcore; GL wants the columns first.
void UseProgram(const KtShaderProgramTable& shaders, int program, const KtMatrix44_32f& clipEye) {
    shaders.Use(program, clipEye.Transposed().Data(), GL_TEXTURE0, 0.0f, 0.0f);
}

// The pane's framebuffer is passed in by the caller and not assumed to be 0, the window's own;
// reading and drawing are both pointed at it.
void BindPane(unsigned paneFramebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, paneFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, paneFramebuffer);
}

void DrawWholePane(int w, int h, const KtShaderProgramTable& shaders, const kcore::gl::KtTexture& texture) {
    // Triangle-strip order: bottom left, bottom right, top left, top right. The texture
    // coordinates run from 0 to 1, so the texture is stretched over the pane whatever its size.
    const TexturedVertex2D quad[4] = {
        {0, 0, 0, 0}, {float(w), 0, 1, 0}, {0, float(h), 0, 1}, {float(w), float(h), 1, 1}};
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    UseProgram(shaders, KtShaderProgramTable::TextureRGBA, PaneProjection(w, h));
    DrawTexturedVertices2D(quad, 4, GL_TRIANGLE_STRIP);
    shaders.Unuse(KtShaderProgramTable::TextureRGBA);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The multisample buffer resolved into the view texture.
void Resolve(ViewBuffers& buffers, unsigned paneFramebuffer) {
    const int tw = buffers.ViewTexture()->Width();
    const int th = buffers.ViewTexture()->Height();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, buffers.MultisampleFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, buffers.ResolveFramebuffer());
    // GL requires equal source and target rectangles when it resolves samples, so both use the
    // texture's size and nothing is scaled.
    glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindPane(paneFramebuffer);
}

// Leaves the resolve framebuffer bound, so drawing that follows goes into the view texture.
void AttachViewTexture(ViewBuffers& buffers) {
    glBindFramebuffer(GL_FRAMEBUFFER, buffers.ResolveFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffers.ViewTexture()->Id(),
                           0);
}

void DetachViewTexture(ViewBuffers& buffers, unsigned paneFramebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, buffers.ResolveFramebuffer());
    // Once detached, the texture is no longer a render target and can be sampled by
    // DrawWholePane(); reading a texture while drawing into it is undefined in GL.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    BindPane(paneFramebuffer);
}

// Leaves the multisample framebuffer bound for both reading and drawing; callers must bind another
// target when they are done.
void AttachMultisampleBuffer(ViewBuffers& buffers) {
    glBindFramebuffer(GL_FRAMEBUFFER, buffers.MultisampleFramebuffer());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              buffers.MultisampleBuffer());
}

// Nearest filtering is for this draw only: the canvas texture is the engine's.
class CanvasBinding {
public:
    explicit CanvasBinding(const glaro::GlaroCanvas& canvas) : m_canvas(canvas) {
        glEnable(GL_TEXTURE_2D);
        m_canvas.Bind();
    }
    ~CanvasBinding() {
        // Has to happen before UnBind(): glTexParameteri acts on the texture that is bound at the
        // time.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_canvas.UnBind();
        glDisable(GL_TEXTURE_2D);
    }
    // A copy would restore the filters and unbind a second time.
    CanvasBinding(const CanvasBinding&) = delete;
    CanvasBinding& operator=(const CanvasBinding&) = delete;

private:
    // A reference, so the canvas must outlive the binding.
    const glaro::GlaroCanvas& m_canvas;
};

} // namespace

// Brings the fixed-function matrices, texture bindings and tests to a known state. It ends with
// unit 0 active and the modelview matrix selected, which later calls can build on.
void ResetGLState(int textureUnits) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int i = 0; i < textureUnits; ++i) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
}

namespace {

// The canvas at the view state's placement into whatever framebuffer is bound, unblended.
void DrawPlacedCanvas(int w, int h, const AbstractViewModel& viewModel) {
    glViewport(0, 0, w, h);
    // Without a view or canvas nothing is drawn, and the pane keeps the grey its caller cleared it
    // to.
    const glaro::GlaroViewPtr& view = viewModel.ShownView();
    if (!view || !view->Canvas())
        return;
    const glaro::GlaroCanvas& canvas = *view->Canvas();
    const project::PanelRenderState::State& state = viewModel.ViewState();
    const float zoom = float(state.textureScale);
    const int cw = int(canvas.AssetWidth());
    const int ch = int(canvas.AssetHeight());
    // Read from right to left: the placement takes canvas pixels to pane pixels, and the
    // projection takes those to clip space.
    const KtMatrix44_32f m = PaneProjection(w, h) * CanvasPlacement(w, h, cw, ch, state.texturePosition, zoom,
                                                                    viewModel.PixelAspectRatio());
    KtPoint3_32f corners[4] = {{0, 0, 0}, {float(cw), 0, 0}, {0, float(ch), 0}, {float(cw), float(ch), 0}};
    for (KtPoint3_32f& corner : corners)
        TransformPointInPlace(m, corner);
    // The canvas supplies the texture coordinates of its far corner, so its image need not fill
    // the whole texture. If topRight.x were 0.75, the right-hand quarter would not be sampled.
    const kcore::matl::KtPoint2_32f topRight = canvas.TopRight();
    const TexturedVertex2D quad[4] = {{corners[0].x, corners[0].y, 0, 0},
                                      {corners[1].x, corners[1].y, topRight.x, 0},
                                      {corners[2].x, corners[2].y, 0, topRight.y},
                                      {corners[3].x, corners[3].y, topRight.x, topRight.y}};

    const KtShaderProgramTable& shaders = PaneShaders();
    // Lives to the end of the function, so the filters are restored after the quad has been drawn.
    const CanvasBinding binding(canvas);
    // Stops linear filtering at the border from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (zoom > 1.0f) {
        // Zoomed-in pixels stay sharp.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    // The corners are in clip space already.
    UseProgram(shaders, KtShaderProgramTable::TextureRGBA, KtMatrix44_32f());
    DrawTexturedVertices2D(quad, 4, GL_TRIANGLE_STRIP);
    shaders.Unuse(KtShaderProgramTable::TextureRGBA);
}

} // namespace

// First step of the buffered path: the canvas goes into the view texture, DrawControls() adds the
// handles to it, and PresentView() copies it to the pane. Attaching comes before the clear, so
// that the texture is cleared and not the pane.
void DrawCanvas(int w, int h, ViewBuffers& buffers, const AbstractViewModel& viewModel,
                unsigned paneFramebuffer) {
    AttachViewTexture(buffers);
    glClearColor(kPaneGrey, kPaneGrey, kPaneGrey, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPlacedCanvas(w, h, viewModel);
    DetachViewTexture(buffers, paneFramebuffer);
}

// The direct path: the canvas is drawn straight into the pane, without the view buffers and so
// without controls.
void PresentCanvas(int w, int h, const AbstractViewModel& viewModel, unsigned paneFramebuffer) {
    BindPane(paneFramebuffer);
    glDisable(GL_BLEND);
    glClearColor(kPaneGrey, kPaneGrey, kPaneGrey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // As PresentView: the canvas's colour only, the pane stays opaque.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    DrawPlacedCanvas(w, h, viewModel);
    // The mask must be put back, as glClear obeys it too and a later clear would leave alpha
    // untouched.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Copies the view texture into the multisample buffer as a background, lets the callback draw over
// it, and resolves the result back into the same texture. DrawCanvas() should run before each
// call: a second call alone would draw over the controls already in the texture.
void DrawControls(const std::function<void()>& renderControls, int w, int h, ViewBuffers& buffers,
                  const KtShaderProgramTable& shaders, unsigned paneFramebuffer) {
    AttachMultisampleBuffer(buffers);
    glViewport(0, 0, w, h);
    DrawWholePane(w, h, shaders, *buffers.ViewTexture());
    // An empty callback is allowed; the canvas then passes through unchanged by controls.
    if (renderControls)
        renderControls();
    BindPane(paneFramebuffer);
    // Attached only now, since the texture was being sampled as the background until this point.
    AttachViewTexture(buffers);
    Resolve(buffers, paneFramebuffer);
    DetachViewTexture(buffers, paneFramebuffer);
}

// Resolves what the multisample buffer still holds from the last DrawControls() into the view
// texture again, without calling the controls. The pane size is not needed because Resolve() takes
// the size from the texture.
void RestoreControlsLayer(int, int, ViewBuffers& buffers, unsigned paneFramebuffer) {
    AttachMultisampleBuffer(buffers);
    AttachViewTexture(buffers);
    Resolve(buffers, paneFramebuffer);
    DetachViewTexture(buffers, paneFramebuffer);
}

void PresentView(int w, int h, ViewBuffers& buffers, const KtShaderProgramTable& shaders,
                 unsigned paneFramebuffer) {
    BindPane(paneFramebuffer);
    glViewport(0, 0, w, h);
    // The view texture's grey has alpha 0: the pane is made opaque and only the colour is drawn
    // over it, unblended, or the pane would show whatever lies beneath it.
    glDisable(GL_BLEND);
    // With the colour channels masked, the clear writes alpha 1 and nothing else; the next mask is
    // the reverse, so the texture's alpha cannot overwrite it.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    DrawWholePane(w, h, shaders, *buffers.ViewTexture());
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void DrawRubberBand(int w, int h, const KtShaderProgramTable& shaders, const QRectF& rect,
                    const QColor& outline, const QColor& fill) {
    KtMatrix44_32f m = PaneProjection(w, h);
    // Half a pixel moves the coordinates from pixel edges to pixel centres, where one-pixel lines
    // are drawn evenly.
    m.Translate(0.5f, 0.5f, 0.0f);
    const float left = float(rect.left());
    const float right = float(rect.right());
    // Qt counts y downwards and GL upwards: in a pane 100 high, a top of 10 becomes 90.
    const float top = float(h) - float(rect.top());
    const float bottom = float(h) - float(rect.bottom());
    const auto vertex = [](float x, float y, const QColor& c) {
        return ColouredVertex2D{
            x, y, float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
    };
    // GL_LINES takes separate pairs, so each corner appears twice, once for each side that meets
    // there.
    const ColouredVertex2D lines[8] = {vertex(left, top, outline),     vertex(right, top, outline),
                                       vertex(right, top, outline),    vertex(right, bottom, outline),
                                       vertex(right, bottom, outline), vertex(left, bottom, outline),
                                       vertex(left, bottom, outline),  vertex(left, top, outline)};
    const ColouredVertex2D area[4] = {vertex(left, top, fill), vertex(left, bottom, fill),
                                      vertex(right, top, fill), vertex(right, bottom, fill)};
    glEnable(GL_BLEND);
    // The fill is drawn after the outline and blended by its alpha, so an opaque fill would hide
    // the inner part of the outline.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    UseProgram(shaders, KtShaderProgramTable::ColorRGBA, m);
    DrawColouredVertices2D(lines, 8, GL_LINES);
    DrawColouredVertices2D(area, 4, GL_TRIANGLE_STRIP);
    shaders.Unuse(KtShaderProgramTable::ColorRGBA);
    glDisable(GL_BLEND);
}

namespace {
// Client-memory vertices: a 2D position and one more attribute, interleaved.
void DrawInterleaved2D(const float* position, int second, int secondSize, const float* secondData,
                       GLsizei stride, int count, unsigned mode) {
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(GLuint(second));
    // These are addresses in client memory, which GL accepts while no buffer is bound to
    // GL_ARRAY_BUFFER; with one bound they would be read as offsets into it. The array needs to
    // live only until glDrawArrays returns, so callers can pass local arrays.
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, stride, position);
    glVertexAttribPointer(GLuint(second), secondSize, GL_FLOAT, GL_FALSE, stride, secondData);
    glDrawArrays(mode, 0, count);
    glDisableVertexAttribArray(GLuint(second));
    glDisableVertexAttribArray(kPositionAttribute);
}
} // namespace

void DrawColouredVertices2D(const ColouredVertex2D* vertices, int count, unsigned mode) {
    // The addresses of the first vertex's x and r, together with the struct's size as stride, lead
    // GL to the same fields in each later vertex.
    DrawInterleaved2D(&vertices->x, kColourAttribute, 4, &vertices->r, sizeof(ColouredVertex2D), count, mode);
}

void DrawTexturedVertices2D(const TexturedVertex2D* vertices, int count, unsigned mode) {
    DrawInterleaved2D(&vertices->x, kTexCoordAttribute, 2, &vertices->u, sizeof(TexturedVertex2D), count,
                      mode);
}

// The view buffers' raw GL objects.

void ViewBuffers::GenerateFramebuffers(unsigned (&names)[2]) {
    glGenFramebuffers(2, names);
}

void ViewBuffers::DeleteFramebuffers(unsigned (&names)[2]) {
    glDeleteFramebuffers(2, names);
}

unsigned ViewBuffers::NewMultisampleBuffer(int width, int height) {
    GLuint name = 0;
    // The caller owns the new name and gives it back through DeleteMultisampleBuffer().
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // A driver that has fewer samples (Mesa's softpipe among them) refuses the storage, and the pane
    // would draw nothing; with what it has the controls are drawn, only less smooth.
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, std::min<GLint>(kSamples, most), GL_RGBA, width,
                                     height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void ViewBuffers::DeleteMultisampleBuffer(unsigned name) {
    // A zero name means no buffer, and then no GL call is made.
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
}

std::shared_ptr<kcore::gl::KtTexture> ViewBuffers::NewViewTexture(int width, int height) {
    // Eight bits per channel with alpha, which DrawCanvas() clears to 0; it serves both as colour
    // attachment and as source for the copy to the pane.
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, GL_LINEAR);
}

void FinishOnLane() {
    kcore::gl::Gl().Finish();
}

} // namespace oxel::ui::viewer
