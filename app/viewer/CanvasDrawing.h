#pragma once
// How a pane paints its background in GL: Glaro's canvas placed by pan, zoom and pixel aspect into
// the pane's view texture, the controls drawn over it with multisampling and resolved back into
// it, the result put into the pane's widget, then the rubber band. Each runs inside the pane's
// paint with the pane widget's context current; paneFramebuffer is that widget's own framebuffer
// (a QOpenGLWidget does not draw into framebuffer 0), bound again for reading and drawing wherever
// a drawing lets go of its own.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace kcore::gl {
class KtShaderProgramTable;
}

namespace oxel::ui::viewer {

class AbstractViewModel;
class ViewBuffers;

struct ColouredVertex2D {
    float x, y, r, g, b, a;
};
struct TexturedVertex2D {
    float x, y, u, v;
};

// Fixed-pipeline matrices to the identity and no texture on the first textureUnits units; also
// blending, scissor, stencil and depth tests off, which the painter may have left on.
LORVEX_APP_API void ResetGLState(int textureUnits);

// Clears the view texture to transparent grey (77, 77, 77) and draws the view model's canvas into
// it; only the grey without a view.
LORVEX_APP_API void DrawCanvas(int w, int h, ViewBuffers& buffers, const AbstractViewModel& viewModel,
                               unsigned paneFramebuffer);
// The view texture through the multisample buffer, renderControls drawing over it, resolved back.
LORVEX_APP_API void DrawControls(const std::function<void()>& renderControls, int w, int h,
                                 ViewBuffers& buffers, const kcore::gl::KtShaderProgramTable& shaders,
                                 unsigned paneFramebuffer);
// The last picture with its controls back into the view texture, from the multisample buffer.
LORVEX_APP_API void RestoreControlsLayer(int w, int h, ViewBuffers& buffers, unsigned paneFramebuffer);
// The view texture over the whole pane, opaque, into paneFramebuffer.
LORVEX_APP_API void PresentView(int w, int h, ViewBuffers& buffers,
                                const kcore::gl::KtShaderProgramTable& shaders, unsigned paneFramebuffer);
// What DrawCanvas then PresentView show, drawn straight into paneFramebuffer: for a pane with no
// controls, where the view texture would only be a copy of the pane.
LORVEX_APP_API void PresentCanvas(int w, int h, const AbstractViewModel& viewModel, unsigned paneFramebuffer);
// rect in scene pixels (y down), blended, on pixel centres.
LORVEX_APP_API void DrawRubberBand(int w, int h, const kcore::gl::KtShaderProgramTable& shaders,
                                   const QRectF& rect, const QColor& outline, const QColor& fill);
// A one-pixel frame on the edges of rect: blue for the active pane, dark grey for the others.
LORVEX_APP_API void DrawPaneBorder(QPainter& painter, const QRectF& rect, bool active);

// For a lane's own thread, through the engine's GL table so that the call takes the driver's turn
// (kcore::gl::GlTurn) and the wait for the rasteriser is made outside it: this context's commands
// carried out (a picture another context samples).
void FinishOnLane();

void DrawColouredVertices2D(const ColouredVertex2D* vertices, int count, unsigned mode);
void DrawTexturedVertices2D(const TexturedVertex2D* vertices, int count, unsigned mode);

} // namespace oxel::ui::viewer
