/*
 * Draws a magnified copy of the input inside a circle or polygon and combines it with the input.
 * ReadShape gathers the parameters, DrawShape sends the geometry, and the mask shader samples the
 * input around the centre. Render has two paths: the stencil mode works with GL blending straight
 * on the target, while the other modes draw the shape into a texture first and then blend it with
 * the input in a second program. Both paths share the mask program, and with it the uniform values
 * that it keeps between draws.
 */
#include "Magnify.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/Lens.h>
#include <framework/RenderTargets.h>
#include <framework/ShapeGeometry.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::modules::magnify {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// The module's single-precision constants.
constexpr float kDegreesToRadians = 0.017453132f;
constexpr float kTurn = 6.283128f;
// Selects RenderStencil in Render and never reaches the blend shader.
constexpr int kStencil = 101;
const std::int32_t kWrapValues[3] = {0, 1, 2};
const std::int32_t kShapeValues[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// In the order of the labels in QueryProperties, not by value: the third label, Stencil, is 101
// and the fourth, Add, is 2.
const std::int32_t kBlendValues[16] = {0, 1, 101, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12};

// ex_irisLoc.x / ex_irisLoc.y gives p, which moves the zoom towards 1 as it grows if bulge is
// positive: zoom 2, bulge 1 and p = 0.5 give 1.5, while bulge 0 gives 2 throughout. The wrap works
// in 0 to 1 coordinates; reflect turns 1.2 into 0.8. Going back to texture coordinates leaves half
// a texel at each side, so filtering doesn't reach past the image. The edge alpha rises over 4
// units of ex_irisLoc, and a shift of 1 moves that ramp 4 units inwards.
const std::string kMaskFragment =
    "uniform sampler2D textureMap;\n"
    "uniform int phase;\n"
    "uniform float shift;\n"
    "uniform float zoom;\n"
    "uniform float bulge;\n"
    "uniform vec2 center;\n"
    "uniform vec4 minMaxTexCoord;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform int wrap;\n"
    "varying vec2 ex_TexCoord;\n"
    "varying vec2 ex_irisLoc;\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = ex_TexCoord;\n"
    "\tfloat m = 1.0;\n"
    "\tif (zoom != 1.0)\n"
    "\t{\n"
    "\t\tfloat p = ex_irisLoc.x / ex_irisLoc.y;\n"
    "\t\tuv = center + (uv - center) / mix(zoom, zoom * (1.0 - p) + p, bulge);\n"
    "\t\tuv = uv / minMaxTexCoord.zw;\n"
    "\t\tif (wrap == 0)\n"
    "\t\t{\n"
    "\t\t\tif (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)\n"
    "\t\t\t\tm = 0.0;\n"
    "\t\t}\n"
    "\t\telse if (wrap == 1)\n"
    "\t\t\tuv = fract(uv);\n"
    "\t\telse if (wrap == 2)\n"
    "\t\t\tuv = vec2(1.0) - abs(fract(uv * 0.5) * 2.0 - 1.0);\n"
    "\t\tuv = uv * (minMaxTexCoord.zw - textureMapDim) + textureMapDim * 0.5;\n"
    "\t}\n"
    "\tfloat a = clamp((ex_irisLoc.y - ex_irisLoc.x) * 0.25 - shift, 0.0, 1.0);\n"
    "\tif (phase == 0)\n"
    "\t\tgl_FragColor = texture2D(textureMap, uv) * m * a;\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(a);\n"
    "}\n";

// Built on first use: the blend block is a string of the framework, made when its file is
// initialised.
const std::string& BlendFragment() {
    // The framework's block works on these local names, so tansferMode is copied to blendType.
    // outputColor starts as the second texture's colour and keeps it where the block assigns
    // nothing.
    static const std::string source =
        "uniform sampler2D textureMap;\n"
        "uniform sampler2D textureMap2;\n"
        "uniform vec2 texCoordScale;\n"
        "uniform int tansferMode;\n"
        "varying vec2 ex_TexCoord;\n"
        "void main()\n"
        "{\n"
        "\tint blendType = tansferMode;\n"
        "\tvec4 inputBaseColor = texture2D(textureMap, ex_TexCoord);\n"
        "\tvec4 inputBlendColor = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
        "\tvec3 inputBaseColorRGB = inputBaseColor.rgb;\n"
        "\tvec3 inputBlendColorRGB = inputBlendColor.rgb;\n"
        "\tvec4 outputColor = inputBlendColor;\n" +
        fw::BlendFunctionSource() +
        "\tgl_FragColor = outputColor;\n"
        "}\n";
    return source;
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup(u"Center");
    define.Float(u"Radius", "irisRadius", 1, 0.0f, 1000.0f, 100.0f, 0);
    define.Float(u"Magnification", "irisZoom", 1, 0.25f, 10.0f, 2.0f, 2);
    define.Float(u"Bulge", "irisBulge", 1, -1.0f, 1.0f, 0.0f, 2);
    define.Choice(u"Wrap", "wrap", 1, u"No|Tile|Reflect", kWrapValues, 2);
    define.Choice(u"Shape", "irisShape", 0,
                  u"Circle|Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon", kShapeValues,
                  0);
    define.BeginGroup(u"Shape");
    define.Angle(u"Rotation", "irisRotation", 3, true, 0.0f);
    define.Float(u"Curvature", "irisCurvature", 3, -8.0f, 50.0f, 0.0f, 2);
    define.Float(u"Pinch", "irisPinch", 3, 0.01f, 25.0f, 1.0f, 2);
    define.Float(u"Shift", "irisShift", 3, 0.01f, 0.99f, 0.5f, 2);
    define.EndGroup();
    define.Choice(
        u"Blend", "tansferMode", 1,
        u"None|Normal|Stencil|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|Lighten|"
        u"Multiply|Overlay|Screen|Softlight|Subtract",
        kBlendValues, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildLensPrograms(api, "Magnify Plugin", kMaskFragment, BlendFragment(), "magnify");
}

// The centre is held twice: cs and ct in texture coordinates for sampling, cx and cy in frame
// pixels for the geometry.
struct Shape {
    int sides = 3;
    fw::SideStyle style;
    float startAngle = 0, radius = 0, zoom = 1, bulge = 0;
    int wrap = 2;
    float cs = 0, ct = 0, cx = 0, cy = 0;
};

Shape ReadShape(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record) {
    const int t = record.time;
    Shape shape;
    const float rotation = api->getAngle(host, "irisRotation", t);
    const int kind = api->getChoice(host, "irisShape", t);
    shape.style = {api->getFloat(host, "irisCurvature", t), api->getFloat(host, "irisPinch", t),
                   api->getFloat(host, "irisShift", t)};
    shape.radius = api->getFloat(host, "irisRadius", t);
    shape.zoom = api->getFloat(host, "irisZoom", t);
    shape.bulge = api->getFloat(host, "irisBulge", t);
    shape.wrap = api->getChoice(host, "wrap", t);
    // Reverses the direction of the parameter: 90 degrees becomes 270, about 4.71 radians.
    shape.startAngle = (360.0f - rotation) * kDegreesToRadians;
    // Choice 1, the triangle, gives 3 sides and choice 8 gives 10.
    shape.sides = kind + 2;
    // The circle is a three-sided shape with a fixed side style, so the curvature, pinch and shift
    // parameters have no effect on it.
    if (kind == 0) {
        shape.sides = 3;
        shape.style = {1.0f, 1.0f, 0.5f};
    }
    const float w = float(record.width), h = float(record.height), k = fw::AspectFactor(record);
    float x = 0.0f, y = 0.0f;
    fw::PointWithLayer(host, api, t, "center", "centerUseLayer", x, y);
    // Must mark the same point as cx and cy, or the zoom would pivot off the shape's centre. With
    // w = 1920, k = 1 and x = 480 this is 0.75 * sMax, and cx is 1440.
    shape.cs = (w * k * 0.5f + x) / (w * k) * record.source->sMax;
    shape.ct = (h * 0.5f + y) / h * record.source->tMax;
    shape.cx = w * 0.5f + x / k;
    shape.cy = h * 0.5f + y;
    return shape;
}

void DrawShape(const Shape& shape, const tagOxelRenderContext& record) {
    // Sides times 256 / sides stays near 256: 3 * 85 or 10 * 25. The floor of 12 isn't reached
    // with up to 10 sides.
    fw::DrawShape(shape.sides + 1, kTurn / float(shape.sides), std::max(256 / shape.sides, 12), shape.style,
                  shape.startAngle, shape.radius, shape.cx, shape.cy, record.pixelAspect,
                  fw::ReferenceFrame(*record.source, float(record.width), float(record.height)));
}

// The mask program over the input: it reads the input inside the shape.
void SampleInputInMask(fw::EffectData& data, const tagOxelRenderContext& record, const Shape& shape) {
    data.SetSamplerUnit0("textureMap");
    fw::BindTextureUnit(0, record.source->name);
    fw::SetLensSampling(data, record, shape.wrap);
}

void RenderStencil(fw::EffectData& data, const tagOxelRenderContext& record, const Shape& shape) {
    const tagOxelTexture& source = *record.source;
    fw::UseLensMaskProgram(data, record);
    SampleInputInMask(data, record, shape);
    const float w = float(record.width), h = float(record.height);
    // The last two numbers of each vertex serve as ex_irisLoc in the mask shader; 0 and 1000 put
    // the edge ramp far beyond 1, so the whole frame is copied at full strength.
    const fw::TwoCoordQuad reference = {{{0.0f, 0.0f, source.sMin, source.tMin, 0.0f, 1000.0f},
                                         {w, 0.0f, source.sMax, source.tMin, 0.0f, 1000.0f},
                                         {0.0f, h, source.sMin, source.tMax, 0.0f, 1000.0f},
                                         {w, h, source.sMax, source.tMax, 0.0f, 1000.0f}}};
    // The copy adds onto the cleared target, whatever blend state the host left.
    Gl().Enable(GL_BLEND);
    Gl().BlendEquation(GL_FUNC_ADD);
    Gl().BlendFunc(GL_ONE, GL_ONE);
    data.SetUniform1i("phase", 0);
    data.SetUniform1f("shift", 0.0f);
    data.SetUniform2f("center", shape.cs, shape.ct);
    data.SetUniform1f("zoom", 1.0f);
    data.SetUniform1f("bulge", shape.bulge);
    fw::DrawTwoCoordVertices(reference.data(), 4, GL_TRIANGLE_STRIP);

    data.SetUniform1i("phase", 1);
    // Cuts the hole 4 units inside the edge, where the lens drawn next is already at full
    // strength. With equal ramps the edge would darken: at a = 0.5, 0.5 * 0.5 of the input plus
    // 0.5 of the lens make 0.75.
    data.SetUniform1f("shift", 1.0f);
    // Multiplies the target by 1 - a; the shader's colour itself isn't added.
    Gl().BlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    DrawShape(shape, record);

    Gl().BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    data.SetUniform1i("phase", 0);
    // Back to 0 also for later renders: the program keeps its uniforms, and the other path in
    // Render doesn't set shift.
    data.SetUniform1f("shift", 0.0f);
    data.SetUniform1f("zoom", shape.zoom);
    DrawShape(shape, record);

    Gl().BlendEquation(GL_FUNC_ADD);
    Gl().BlendFunc(GL_ONE, GL_ONE);
    Gl().Disable(GL_BLEND);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int mode = api->getChoice(host, "tansferMode", record.time);
    const Shape shape = ReadShape(host, api, record);
    if (mode == kStencil) {
        RenderStencil(data, record, shape);
        return OxelNotifySuccess;
    }
    const tagOxelTexture area = fw::BeginLensMask(host, api, false);
    SampleInputInMask(data, record, shape);
    data.SetUniform1i("phase", 0);
    data.SetUniform2f("center", shape.cs, shape.ct);
    data.SetUniform1f("zoom", shape.zoom);
    data.SetUniform1f("bulge", shape.bulge);
    DrawShape(shape, record);

    // From here uniforms go to the blend program, so tansferMode can't be set earlier.
    fw::BeginLensPass(data, record, area, "magnify");
    data.SetUniform1i("tansferMode", mode);
    fw::DrawInputFullFrame(record);
    return fw::EndRender(data);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xC09DABBF, 0x46BD97CC, 0xD4F70EA3, 0xBD1B4037},
         u"Magnify",
         u"Distort",
         {1, 0, 1, 0},
         OxelFeatureChangeNotices},
        {.queryProperties = QueryProperties,
         .propertyChanged = fw::ShowShapeControlsForPolygons,
         .renderSetup = RenderSetup,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::magnify

OXEL_MODULE_ENTRY_POINTS(oxel::modules::magnify::Definition())
