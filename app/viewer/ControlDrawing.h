#pragma once
// The drawing kit of the viewer's controls: the palette, line and fill styles, and the two client
// array batches that draw a control's outlines and icons in GL pixels of the pane (origin at the
// bottom left) with the render engine's coloured and textured programs. A batch is built, drawn
// and dropped in one paint; drawing needs the pane's GL context current and leaves the GL state
// as it found it (no program or texture bound, blending, smoothing and texturing off, line width
// 1, the vertex arrays disabled), also when a GL error is thrown.

#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>
#include <kcore/matl/KtPoint.h>

#include <QRectF>

#include <memory>
#include <vector>

namespace kcore::gl {
class KtTexture;
}

namespace oxel::ui::viewer {

class AbstractViewModel;
class Control;

// The controls' colours.
struct ControlPalette {
    static constexpr kcore::KtColorRGBA_32f White{1, 1, 1, 1};
    static constexpr kcore::KtColorRGBA_32f AxisX{1, 0, 0, 1};
    static constexpr kcore::KtColorRGBA_32f AxisY{0, 1, 0, 1};
    static constexpr kcore::KtColorRGBA_32f AxisZ{0, 0, 1, 1};
    static constexpr kcore::KtColorRGBA_32f Highlight{0.25f, 0.5f, 1, 1};
    static constexpr kcore::KtColorRGBA_32f TranslucentWhite{1, 1, 1, 0.75f};
    static constexpr kcore::KtColorRGBA_32f AxisXLight{1, 0.5f, 0.5f, 1};
    static constexpr kcore::KtColorRGBA_32f AxisYLight{0.5f, 1, 0.5f, 1};
    static constexpr kcore::KtColorRGBA_32f AxisZLight = Highlight;
};

// primitive is a GL primitive: 1 lines, 2 line loop, 3 line strip, ...
struct LineStyle {
    LineStyle() = default;
    LineStyle(float width, const kcore::KtColorRGBA_32f& colour, int primitive, bool smoothing)
        : width(width), colour(colour), primitive(primitive), smoothing(smoothing) {}
    LineStyle(float width, float r, float g, float b, float a, int primitive, bool smoothing)
        : width(width), colour{r, g, b, a}, primitive(primitive), smoothing(smoothing) {}

    float width = 1.5f;
    kcore::KtColorRGBA_32f colour{0, 0, 0, 0};
    int primitive = 2;
    bool smoothing = true;
};

LORVEX_APP_API LineStyle HighlightLine(int primitive, bool smoothing);
LORVEX_APP_API LineStyle TranslucentWhiteLine(int primitive, bool smoothing);
LORVEX_APP_API LineStyle WhiteLine(int primitive, bool smoothing);
LORVEX_APP_API LineStyle AxisZLightLine(int primitive, bool smoothing);
LORVEX_APP_API LineStyle AxisYLightLine(int primitive, bool smoothing);
LORVEX_APP_API LineStyle AxisXLightLine(int primitive, bool smoothing);
// The tracking areas' outlines: light green for the search area, light red for the feature.
LORVEX_APP_API LineStyle SearchAreaLineStyle(int primitive, bool smoothing);
LORVEX_APP_API LineStyle FeatureAreaLineStyle(int primitive, bool smoothing);

struct FillStyle {
    kcore::KtColorRGBA_32f colour{0, 0, 0, 0};
    int primitive = 9;
};

LORVEX_APP_API FillStyle WhiteFill(int primitive);
LORVEX_APP_API FillStyle AxisZFill(int primitive);
LORVEX_APP_API FillStyle AxisXFill(int primitive);
LORVEX_APP_API FillStyle AxisYFill(int primitive);
LORVEX_APP_API FillStyle HighlightFill(int primitive);
LORVEX_APP_API FillStyle TranslucentWhiteFill(int primitive);
LORVEX_APP_API FillStyle AxisZLightFill(int primitive);
LORVEX_APP_API FillStyle AxisXLightFill(int primitive);
LORVEX_APP_API FillStyle AxisYLightFill(int primitive);

// Coloured 2D vertices in GL pixels; the colour is the style's, written at draw time.
class LineBatch {
public:
    LORVEX_APP_API explicit LineBatch(const std::shared_ptr<AbstractViewModel>& viewModel);

    LORVEX_APP_API void AddVertex(const kcore::matl::KtPoint2_32f& p);
    // A vertex drawn with the style's alpha times alphaFactor: a line that fades out.
    LORVEX_APP_API void AddVertex(const kcore::matl::KtPoint2_32f& p, float alphaFactor);
    LORVEX_APP_API void AddSegment(const kcore::matl::KtPoint2_32f& a, const kcore::matl::KtPoint2_32f& b);
    // Repeats the first vertex; nothing on an empty batch.
    LORVEX_APP_API void CloseLoop();
    int VertexCount() const { return int(m_vertices.size() / 6); }
    LORVEX_APP_API kcore::matl::KtPoint2_32f Vertex(int i) const;

    // An empty batch makes no GL call. A GL error throws kcore::gl::KtGLexception.
    LORVEX_APP_API void DrawLines(const LineStyle& style);
    LORVEX_APP_API void DrawFilled(const FillStyle& style);
    LORVEX_APP_API void DrawFilledOutlined(const LineStyle& line, const FillStyle& fill);
    // Some piece between consecutive vertices crosses an edge of rect; a piece wholly inside does
    // not count.
    LORVEX_APP_API bool IntersectsRect(const QRectF& rect) const;

private:
    void Draw(const kcore::KtColorRGBA_32f& colour, int primitive, float lineWidth, bool smoothing,
              bool halfPixel);

    std::shared_ptr<AbstractViewModel> m_viewModel;
    std::vector<float> m_vertices;
    std::vector<float> m_alphaFactors;
};

// A handle's square of side pixels around a pane position floored to whole pixels, in GL pixels,
// corners bottom-left, bottom-right, top-right, top-left; drawn with a white 1-pixel outline, over
// the highlight blue when filled.
LineBatch HandleSquare(const Control& control, const kcore::matl::KtPoint2_32f& widgetCentre, float side);
void DrawHandleSquare(LineBatch& square, bool filled);
// The manager's 20-pixel cross-hair icon on a pane position, its hover look while the control is
// hovered or grabbed.
void DrawCrossHair(const Control& control, const kcore::matl::KtPoint2_32f& widgetCentre);

// A textured square, for a control's icon; its bottom vertices take the texture's last row, so an
// image uploaded top row first comes out upright.
class SpriteBatch {
public:
    LORVEX_APP_API SpriteBatch(float width, float height, const kcore::matl::KtPoint2_32f& centre,
                               const std::shared_ptr<AbstractViewModel>& viewModel);

    LORVEX_APP_API void Draw(const kcore::gl::KtTexture& texture);

private:
    std::shared_ptr<AbstractViewModel> m_viewModel;
    std::vector<float> m_vertices;
};

} // namespace oxel::ui::viewer
