// GLEW only: this file includes no Qt GL header.
#include <GL/glew.h>

#include <viewer/ControlDrawing.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/CanvasDrawing.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PaneShaders.h>

#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::KtColorRGBA_32f;
using kcore::gl::KtShaderProgramTable;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;

// The line builders differ only in colour; the width is fixed at 1.5. Passing false for smoothing
// also selects the half-pixel shift made in LineBatch::DrawLines.
LineStyle HighlightLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::Highlight, primitive, smoothing);
}
LineStyle TranslucentWhiteLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::TranslucentWhite, primitive, smoothing);
}
LineStyle WhiteLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::White, primitive, smoothing);
}
// AxisZLight is defined as Highlight in the palette, so this style equals HighlightLine and a
// change to that colour shows in both.
LineStyle AxisZLightLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::AxisZLight, primitive, smoothing);
}
LineStyle AxisYLightLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::AxisYLight, primitive, smoothing);
}
LineStyle AxisXLightLine(int primitive, bool smoothing) {
    return LineStyle(1.5f, ControlPalette::AxisXLight, primitive, smoothing);
}
// Borrows the Y axis style, so recolouring that axis recolours the search area too; the feature
// area depends on the X axis in the same way.
LineStyle SearchAreaLineStyle(int primitive, bool smoothing) {
    return AxisYLightLine(primitive, smoothing);
}
LineStyle FeatureAreaLineStyle(int primitive, bool smoothing) {
    return AxisXLightLine(primitive, smoothing);
}

FillStyle WhiteFill(int primitive) {
    return {ControlPalette::White, primitive};
}
FillStyle AxisZFill(int primitive) {
    return {ControlPalette::AxisZ, primitive};
}
FillStyle AxisXFill(int primitive) {
    return {ControlPalette::AxisX, primitive};
}
FillStyle AxisYFill(int primitive) {
    return {ControlPalette::AxisY, primitive};
}
FillStyle HighlightFill(int primitive) {
    return {ControlPalette::Highlight, primitive};
}
FillStyle TranslucentWhiteFill(int primitive) {
    return {ControlPalette::TranslucentWhite, primitive};
}
FillStyle AxisZLightFill(int primitive) {
    return {ControlPalette::AxisZLight, primitive};
}
FillStyle AxisXLightFill(int primitive) {
    return {ControlPalette::AxisXLight, primitive};
}
FillStyle AxisYLightFill(int primitive) {
    return {ControlPalette::AxisYLight, primitive};
}

namespace {

// Built afresh for each draw, so a resized pane needs no notification. In an 800 by 600 pane the
// point (400, 300) lands in the middle of clip space.
KtMatrix44_32f PaneProjection(const AbstractViewModel& model) {
    const int* size = const_cast<AbstractViewModel&>(model).ViewportSize();
    KtMatrix44_32f p;
    p.Ortho(0.0f, float(size[0]), 0.0f, float(size[1]), 0.0f, 1.0f);
    return p;
}

// Puts back what a kit draw changes, on every way out, so that neither Qt's painter nor the next
// control inherits it.
class KitStateGuard {
public:
    // Changes no GL state itself. It keeps a reference to the table, which must outlive the guard.
    KitStateGuard(const KtShaderProgramTable& shaders, int program)
        : m_shaders(shaders), m_program(program) {}
    // Sets fixed defaults and does not restore saved values: blending that was on before a draw is
    // off after it. GL errors are not checked here, because this also runs while a KtGLexception
    // unwinds and a second throw would end the program.
    ~KitStateGuard() {
        // Disabling an array that was not enabled is harmless, so one list serves both the
        // coloured and the textured draw.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(3);
        glDisableVertexAttribArray(8);
        m_shaders.Unuse(m_program);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glLineWidth(1.0f);
    }
    // A copy would run the clean-up twice, the first time possibly in the middle of a draw.
    KitStateGuard(const KitStateGuard&) = delete;
    KitStateGuard& operator=(const KitStateGuard&) = delete;

private:
    const KtShaderProgramTable& m_shaders;
    int m_program;
};

void UseProgram(const KtShaderProgramTable& shaders, int program, const KtMatrix44_32f& clipEye) {
    // The transposed matrix is a temporary that lives until the end of this statement, so its data
    // pointer is valid only during the call.
    shaders.Use(program, clipEye.Transposed().Data(), GL_TEXTURE0, 0.0f, 0.0f);
    kcore::gl::CheckGLError();
}

} // namespace

LineBatch::LineBatch(const std::shared_ptr<AbstractViewModel>& viewModel) : m_viewModel(viewModel) {}

void LineBatch::AddVertex(const KtPoint2_32f& p) {
    AddVertex(p, 1.0f);
}

void LineBatch::AddVertex(const KtPoint2_32f& p, float alphaFactor) {
    // Six floats per vertex: x, y, then a placeholder colour that Draw overwrites. The third
    // vertex starts at index 12 and its fade factor is entry 2 of m_alphaFactors; the two vectors
    // must grow together.
    m_vertices.insert(m_vertices.end(), {p.x, p.y, 0.0f, 0.0f, 0.0f, 1.0f});
    m_alphaFactors.push_back(alphaFactor);
}

void LineBatch::AddSegment(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    AddVertex(a);
    AddVertex(b);
}

void LineBatch::CloseLoop() {
    if (m_vertices.empty())
        return;
    // Copied out first, because inserting a vector's own range into itself is undefined: the
    // insertion may reallocate and invalidate the source iterators.
    const std::vector<float> first(m_vertices.begin(), m_vertices.begin() + 6);
    m_vertices.insert(m_vertices.end(), first.begin(), first.end());
    m_alphaFactors.push_back(m_alphaFactors.front());
}

// No range check: i must lie between 0 and VertexCount() - 1.
KtPoint2_32f LineBatch::Vertex(int i) const {
    return KtPoint2_32f(m_vertices[std::size_t(6 * i)], m_vertices[std::size_t(6 * i + 1)]);
}

void LineBatch::DrawLines(const LineStyle& style) {
    Draw(style.colour, style.primitive, style.width, style.smoothing, !style.smoothing);
}

void LineBatch::DrawFilled(const FillStyle& style) {
    Draw(style.colour, style.primitive, 0.0f, false, false);
}

// The fill goes first so that the outline stays visible on top. Both passes use the same vertices,
// and each one writes its own colour into them.
void LineBatch::DrawFilledOutlined(const LineStyle& line, const FillStyle& fill) {
    DrawFilled(fill);
    DrawLines(line);
}

void LineBatch::Draw(const KtColorRGBA_32f& colour, int primitive, float lineWidth, bool smoothing,
                     bool halfPixel) {
    if (m_vertices.empty())
        return;
    KtMatrix44_32f projection = PaneProjection(*m_viewModel);
    // Unsmoothed lines on pixel centres, so that a one-pixel line covers one row of pixels.
    if (halfPixel)
        projection.Translate(0.5f, 0.5f, 0.0f);
    // Colours are computed from the style and the stored factor, never from the previous colour,
    // so repeated draws do not fade further. A style alpha of 0.75 with a factor of 0.5 gives
    // 0.375.
    for (std::size_t i = 0; i < m_vertices.size(); i += 6) {
        m_vertices[i + 2] = colour.R;
        m_vertices[i + 3] = colour.G;
        m_vertices[i + 4] = colour.B;
        m_vertices[i + 5] = colour.A * m_alphaFactors[i / 6];
    }
    const KtShaderProgramTable& shaders = PaneShaders();
    // Must exist before the first state change, so that an error thrown by any later check still
    // resets the state.
    KitStateGuard guard(shaders, KtShaderProgramTable::ColorRGBA);
    if (smoothing)
        glEnable(GL_LINE_SMOOTH);
    // Fills pass width 0, which glLineWidth would reject as an invalid value.
    if (lineWidth > 0.0f)
        glLineWidth(lineWidth);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    kcore::gl::CheckGLError();
    UseProgram(shaders, KtShaderProgramTable::ColorRGBA, projection);
    // The cast relies on ColouredVertex2D being exactly the six floats laid down by AddVertex, in
    // that order.
    DrawColouredVertices2D(reinterpret_cast<const ColouredVertex2D*>(m_vertices.data()), VertexCount(),
                           unsigned(primitive));
    kcore::gl::CheckGLError();
}

// Tests the vertices as one open strip, whatever primitive they are drawn with: the closing edge
// of a loop counts only after CloseLoop, and the gap between two added segments counts as a piece.
// The rectangle must be in the vertices' GL pixels, with y up.
bool LineBatch::IntersectsRect(const QRectF& rect) const {
    const int count = VertexCount();
    if (count < 2)
        return false;
    for (int i = 0; i + 1 < count; ++i) {
        const KtPoint2_32f a = Vertex(i);
        const KtPoint2_32f b = Vertex(i + 1);
        QPointF hit;
        if (IntersectLineRect(QLineF(a.x, a.y, b.x, b.y), rect, hit))
            return true;
    }
    return false;
}

SpriteBatch::SpriteBatch(float width, float height, const KtPoint2_32f& centre,
                         const std::shared_ptr<AbstractViewModel>& viewModel)
    : m_viewModel(viewModel) {
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    // Four floats per vertex, x, y, u, v, in triangle strip order: bottom left, bottom right, top
    // left, top right. A 20 by 20 sprite around (100, 50) spans x 90 to 110 and y 40 to 60.
    m_vertices = {centre.x - hw, centre.y - hh, 0, 1, centre.x + hw, centre.y - hh, 1, 1,
                  centre.x - hw, centre.y + hh, 0, 0, centre.x + hw, centre.y + hh, 1, 0};
}

void SpriteBatch::Draw(const kcore::gl::KtTexture& texture) {
    if (m_vertices.empty())
        return;
    const KtShaderProgramTable& shaders = PaneShaders();
    KitStateGuard guard(shaders, KtShaderProgramTable::TextureRGBA);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The unit is selected before binding, since UseProgram hands the same GL_TEXTURE0 to the
    // program.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    // Filters belong to the texture object and stay set after the draw. The nearest minifying
    // filter also lets a texture without mipmaps be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    kcore::gl::CheckGLError();
    UseProgram(shaders, KtShaderProgramTable::TextureRGBA, PaneProjection(*m_viewModel));
    DrawTexturedVertices2D(reinterpret_cast<const TexturedVertex2D*>(m_vertices.data()), 4,
                           GL_TRIANGLE_STRIP);
    kcore::gl::CheckGLError();
}

LineBatch HandleSquare(const Control& control, const kcore::matl::KtPoint2_32f& widgetCentre, float side) {
    // Floored before the flip, while y still points down; flooring afterwards would round
    // fractional heights the other way.
    const kcore::matl::KtPoint2_32f centre =
        control.FlipY(kcore::matl::KtPoint2_32f(std::floor(widgetCentre.x), std::floor(widgetCentre.y)));
    const float h = side / 2.0f;
    LineBatch square(control.ViewModel());
    // The corners run around the perimeter, so the same four vertices serve as a line loop and as
    // a polygon.
    square.AddVertex(kcore::matl::KtPoint2_32f(centre.x - h, centre.y - h));
    square.AddVertex(kcore::matl::KtPoint2_32f(centre.x + h, centre.y - h));
    square.AddVertex(kcore::matl::KtPoint2_32f(centre.x + h, centre.y + h));
    square.AddVertex(kcore::matl::KtPoint2_32f(centre.x - h, centre.y + h));
    return square;
}

void DrawHandleSquare(LineBatch& square, bool filled) {
    // The loop primitive supplies the fourth edge, so the square needs no CloseLoop. Being
    // unsmoothed, the outline gets the half-pixel shift while the fill does not.
    const LineStyle outline(1.0f, ControlPalette::White, GL_LINE_LOOP, false);
    if (filled)
        square.DrawFilledOutlined(outline, HighlightFill(GL_POLYGON));
    else
        square.DrawLines(outline);
}

void DrawCrossHair(const Control& control, const kcore::matl::KtPoint2_32f& widgetCentre) {
    // Testing the pressed flag as well keeps the hover look during a drag even if the hovered flag
    // is cleared.
    const auto icon =
        control.Manager()->Asset(control.IsPressed() || control.IsHovered() ? CrossHairHover : CrossHair);
    // Without an icon nothing is drawn. Unlike HandleSquare, the position is not floored to whole
    // pixels.
    if (icon)
        SpriteBatch(20.0f, 20.0f, control.FlipY(widgetCentre), control.ViewModel()).Draw(*icon);
}

} // namespace oxel::ui::viewer
