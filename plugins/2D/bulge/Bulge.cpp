/*
 * Draws a lens in two passes. Render first draws the circle or polygon into a mask, with the
 * relative distance from the centre in red and the coverage in green, then redraws the layer over
 * the full frame, moving each texture coordinate towards or away from the centre by a zoom the
 * mask eases. RenderSetup builds both programs beforehand, the second under the name Render asks
 * for. The centre is worked out in two spaces, texture coordinates and frame pixels, which must
 * agree.
 */
#include "Bulge.h"

#include <framework/LayerAlignment.h>
#include <framework/Lens.h>
#include <framework/RenderTargets.h>
#include <framework/ShapeGeometry.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::modules::bulge {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// The module's single-precision constants.
constexpr float kDegreesToRadians = 0.017453132f;
constexpr float kTurn = 6.283128f;
const std::int32_t kWrapValues[3] = {0, 1, 2};
// Circle is 0; from 1 on, Render adds 2 to get the number of sides, so Triangle (1) has 3 and
// Decagon (8) has 10.
const std::int32_t kShapeValues[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// Green climbs from 0 to 1 while the difference of the two varyings grows by 4, which softens the
// rim; shift moves that ramp.
const std::string kMaskFragment =
    "uniform sampler2D textureMap;\n"
    "uniform float shift;\n"
    "varying vec2 ex_TexCoord;\n"
    "varying vec2 ex_irisLoc;\n"
    "void main()\n"
    "{\n"
    "\tfloat p = ex_irisLoc.x / ex_irisLoc.y;\n"
    "\tfloat a = clamp((ex_irisLoc.y - ex_irisLoc.x) * 0.25 - shift, 0.0, 1.0);\n"
    "\tgl_FragColor = vec4(p, a, 0.0, 1.0);\n"
    "}\n";

// Red 0 in the mask gives the full zoom and red 1 none, along a half cosine: with zoom 2, no
// plateau, red 0.5 and full coverage, f is 1.5. Wrapping works on coordinates divided by
// minMaxTexCoord.zw: Reflect turns 1.25 into 0.75, and No fades to nothing over half a
// textureMapDim at the borders. At zoom 1 the whole block is skipped, wrapping included.
const std::string kBulgeFragment =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 center;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform float zoom;\n"
    "uniform float taperRadius;\n"
    "uniform int wrap;\n"
    "uniform vec4 minMaxTexCoord;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 m = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
    "\tvec2 uv = ex_TexCoord;\n"
    "\tfloat w = 1.0;\n"
    "\tif (zoom != 1.0)\n"
    "\t{\n"
    "\t\tfloat P = max(m.r - (1.0 - taperRadius), 0.0) / taperRadius;\n"
    "\t\tfloat S = cos(P * 3.14156392) * -0.5 + 0.5;\n"
    "\t\tfloat f = mix(1.0, zoom * (1.0 - S) + S, m.g);\n"
    "\t\tuv = center + (uv - center) / f;\n"
    "\t\tuv = uv / minMaxTexCoord.zw;\n"
    "\t\tif (wrap == 0)\n"
    "\t\t{\n"
    "\t\t\tvec2 h = (textureMapDim / minMaxTexCoord.zw) * 0.5;\n"
    "\t\t\tif (uv.x < h.x)\n"
    "\t\t\t\tw *= max(uv.x / h.x, 0.0);\n"
    "\t\t\telse if (uv.x > 1.0 - h.x)\n"
    "\t\t\t\tw *= max((1.0 - uv.x) / h.x, 0.0);\n"
    "\t\t\tif (uv.y < h.y)\n"
    "\t\t\t\tw *= max(uv.y / h.y, 0.0);\n"
    "\t\t\telse if (uv.y > 1.0 - h.y)\n"
    "\t\t\t\tw *= max((1.0 - uv.y) / h.y, 0.0);\n"
    "\t\t}\n"
    "\t\telse if (wrap == 1)\n"
    "\t\t\tuv = fract(uv);\n"
    "\t\telse if (wrap == 2)\n"
    "\t\t\tuv = vec2(1.0) - abs(fract(uv * 0.5) * 2.0 - 1.0);\n"
    "\t\tuv = uv * (minMaxTexCoord.zw - textureMapDim) + textureMapDim * 0.5;\n"
    "\t}\n"
    "\tgl_FragColor = texture2D(textureMap, uv) * w;\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup();
    define.Float(u"Bulge", "bulge", 1, -10.0f, 10.0f, 1.0f, 2);
    define.Float(u"Radius", "irisRadius", 1, 0.0f, 1000.0f, 200.0f, 0, u"px");
    define.Float(u"Plateau", "taperRadius", 1, 0.0f, 99.9f, 0.0f, 0, u"%");
    define.Choice(u"Wrap", "wrap", 1, u"No|Tile|Reflect", kWrapValues, 0);
    define.Choice(u"Shape", "irisShape", 0,
                  u"Circle|Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon", kShapeValues,
                  0);
    // Curvature, Pinch and Shift act on polygons only, since Render puts fixed values in their
    // place for the circle.
    define.BeginGroup(u"Shape");
    define.Angle(u"Rotation", "irisRotation", 3, true, 0.0f);
    define.Float(u"Curvature", "irisCurvature", 3, -8.0f, 50.0f, 0.0f, 2);
    define.Float(u"Pinch", "irisPinch", 3, 0.01f, 25.0f, 1.0f, 2);
    define.Float(u"Shift", "irisShift", 3, 0.01f, 0.99f, 0.5f, 2);
    define.EndGroup();
    define.BeginGroup(u"Scale");
    define.Float(u"X", "scaleX", 1, 0.2f, 5.0f, 1.0f, 2);
    define.Float(u"Y", "scaleY", 1, 0.2f, 5.0f, 1.0f, 2);
    define.EndGroup();
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildLensPrograms(api, "Bulge Plugin", kMaskFragment, kBulgeFragment, "bulge");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int t = record.time;
    const float rotation = api->getAngle(host, "irisRotation", t);
    const int shape = api->getChoice(host, "irisShape", t);
    fw::SideStyle style{api->getFloat(host, "irisCurvature", t), api->getFloat(host, "irisPinch", t),
                        api->getFloat(host, "irisShift", t)};
    const float radius = api->getFloat(host, "irisRadius", t);
    const float bulge = api->getFloat(host, "bulge", t);
    const int wrap = api->getChoice(host, "wrap", t);
    const float plateau = api->getFloat(host, "taperRadius", t);
    const float sy = api->getFloat(host, "scaleY", t), sx = api->getFloat(host, "scaleX", t);

    const float startAngle = (360.0f - rotation) * kDegreesToRadians;
    // A taper of no width would divide by zero at the edge.
    const float taper = std::max(1.0f - plateau * 0.01f, 0.001f);
    const float zoom = ZoomOf(bulge);
    int sides = shape + 2;
    // The circle is built from three sides too, bent by a fixed style that replaces the one read
    // from the controls.
    if (shape == 0) {
        sides = 3;
        style = {1.0f, 1.0f, 0.5f};
    }
    const float w = float(record.width), h = float(record.height);
    const float k = fw::AspectFactor(record);
    const tagOxelTexture& source = *record.source;

    float x = 0.0f, y = 0.0f;
    fw::PointWithLayer(host, api, t, "center", "centerUseLayer", x, y);
    // x and y are offsets from the middle of the frame, x in pixels of the aspect. With w 1920, k
    // 1 and x 480, cs is 0.75 of sMax and cx is 1440: the same point for the lens and for the
    // mask.
    const float cs = (w * k * 0.5f + x) / (w * k) * source.sMax, ct = (h * 0.5f + y) / h * source.tMax;
    const float cx = w * 0.5f + x / k, cy = h * 0.5f + y;

    const tagOxelTexture mask = fw::BeginLensMask(host, api, false);
    // The vertical scale goes into the radius below, so the horizontal one enters only through
    // this ratio: X 2 and Y 1 give half the pixel aspect.
    const float aspect = (sy / sx) * record.pixelAspect;
    fw::DrawShape(sides, kTurn / float(sides), std::max(256 / sides, 12), style, startAngle, radius * sy, cx,
                  cy, aspect, fw::ReferenceFrame(source, w, h));

    fw::BeginLensPass(data, record, mask, "bulge");
    fw::SetLensSampling(data, record, wrap);
    data.SetUniform2f("center", cs, ct);
    data.SetUniform1f("zoom", zoom);
    data.SetUniform1f("taperRadius", taper);
    fw::DrawInputFullFrame(record);
    return fw::EndRender(data);
}

} // namespace

// The two branches mirror each other: 3 gives 4 and -3 gives 1/4. Both divisors and results stay
// above 0, which the shader needs because it divides by the zoom.
float ZoomOf(float bulge) {
    return bulge >= 0.0f ? bulge + 1.0f : 1.0f / (1.0f - bulge);
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xE33C2635, 0x4F34D03B, 0xCB669BA9, 0xE7A414A3},
         u"Bulge",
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

} // namespace oxel::modules::bulge

OXEL_MODULE_ENTRY_POINTS(oxel::modules::bulge::Definition())
